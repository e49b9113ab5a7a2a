// Reading the product catalogue into the window and finding a product in it.
#include "wndFendra.h"

#include "wndFendraTexts.h"

#include "app/QtText.h"

#include "catalogue/Catalogue.h"
#include "foundation/Exceptions.h"
#include "foundation/MessageBoxes.h"
#include "platform/RegularFile.h"
#include "texts/Commonlangstr.h"

#include <QComboBox>

#include <exception>

bool TfrmFendra::loadHwConfig(const KELMO::Str& path) {
    const KELMO::Str failure = KELMO::STR_MSG_ERROR_READING_CONFIGURATION_FILE;
    catalogueFailure.clear();
    const auto fail = [this](const KELMO::Str& message) {
        catalogueFailure = message;
        KELMO::showError(message.toUnicodeString());
        return false;
    };
    try {
        // A file that cannot be read (a FIFO in its place, no right to read it) is named with the
        // reason.
        std::string text;
        if (std::error_code error; !platform::readRegularFile(path, text, error))
            return fail(failure + ": " + path + ": " + KELMO::Str(error.message()));
        KELMO::XMLDoc doc;
        KELMO::XMLNode root =
            doc.loadXML(text) ? KELMO::XMLNode(doc.documentElement()) : KELMO::XMLNode();
        // A root without a product list is as unusable as no root at all.
        if (!root.node || !root.selectSingleNode("PRODUCTS").node) return fail(failure);
        loadData(root);
        return true;
    } catch (const std::exception& e) {
        return fail(failure + ": " + e.what());
    } catch (...) {
        return fail(failure + "(?)");
    }
}

void TfrmFendra::loadData(const KELMO::XMLNode& root) {
    readCatalogue(root, [this](const Product& product) {
        products.push_back(product);
        if (!product.enableSw) return;
        cmbProductType->addItem(toQ(product.korvalName));
        // Qt selects the first item added; the list selects none until all products are in.
        cmbProductType->setCurrentIndex(-1);
    });
    if (cmbProductType->count() == 0) return;
    cmbProductType->setCurrentIndex(0);
    cmbProductTypeChange(this);
}

Product TfrmFendra::findProduct(const KELMO::Str& name) {
    if (name.empty()) THROW_EXCPT(STR_MSG_SELECT_A_PRODUCT + "!", false);
    const Product* found = findProductByName(products, name);
    if (!found) THROW_EXCPT(STR_MSG_PRODUCT_NOT_FOUND + "!", false);
    return *found;
}

Product TfrmFendra::getSelectedProduct() {
    return findProduct(fromQ(cmbProductType->currentText()));
}

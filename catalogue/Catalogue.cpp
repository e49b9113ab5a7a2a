/*
 * Turns a parsed catalogue into products and finds one by name. The version gate runs first, so a
 * catalogue of the wrong version hands over no product. Each product is then built and passed on
 * before the next element is looked at.
 */
#include "Catalogue.h"

#include "foundation/Exceptions.h"
#include "texts/Commonlangstr.h"

#include <charconv>

double catalogueVersion(const KELMO::Str& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && (*first == ' ' || (*first >= '\t' && *first <= '\r')))
        ++first;
    bool negative = false;
    // from_chars takes no leading plus, so the sign is consumed here. A second sign must then be
    // refused by hand: "+-1" would otherwise read as -1.
    if (first < last && (*first == '+' || *first == '-')) negative = *first++ == '-';
    if (first == last || *first == '+' || *first == '-') return 0.0;
    double value = 0.0;
    // from_chars reads no hexadecimal, infinity or NaN in this format: those begin with no number.
    if (first < last && (*first == 'i' || *first == 'I' || *first == 'n' || *first == 'N'))
        return 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) return 0.0;
    return negative ? -value : value;
}

void readCatalogue(const KELMO::XMLNode& root, const std::function<void(const Product&)>& add) {
    const KELMO::Str versionText = root.selectSingleNode("CURRENTVERSION").text();
    if (versionText.empty()) THROW_EXCPT(KELMO::STR_MSG_HW_FILE_VERSION_NOT_FOUND + "!", true);
    const double version = catalogueVersion(versionText);
    // Text without a number reads as 0.0 and ends here as incompatible; only empty text counts as
    // not found.
    if (!(version >= 10.0 && version < 11.0))
        THROW_EXCPT(KELMO::STR_MSG_HW_FILE_INCOMPATIBLE_WITH_THIS_SW_VERSION + "!", true);

    KELMO::XMLNode products = root.selectSingleNode("PRODUCTS");
    if (!products.node) return;
    for (KELMO::XMLNode child = products.firstChild(); child.node; child = products.nextChild()) {
        if (child.isElement()) add(Product(child));
    }
}

const Product* findProductByName(const std::vector<Product>& products, const KELMO::Str& name) {
    for (const Product& product : products)
        if (product.korvalName == name) return &product;
    return nullptr;
}

/*
 * Runs the window against hardware catalogues written into an application tree and checks what it
 * reads, offers and reports. The window reads Config/hwconfig.xml while it is constructed, so a
 * test first writes the tree, then sets up the recorder of message boxes, and creates the window
 * last. The results are looked at in the box texts, in the window's product list and in the
 * controls filled from it.
 */
#include "WindowFixture.h"

#include "foundation/Exceptions.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>

#include <sys/stat.h>

using namespace window_testing;

class CatalogueWindow : public QObject {
    Q_OBJECT

    UserSettings settings;
    // The members are built once with the test object and outlive the windows of its slots; the
    // trees and box recorders are local to a slot, so no catalogue carries over from one test to
    // the next.
    TemporaryLog log;

private slots:
    // productCount is what the window holds in its products, offered what the combo box lists.
    // Both are 0 when the failure comes before a product has been read.
    void failuresAreShownAndKeepWhatWasReadBefore_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("productCount");
        QTest::addColumn<int>("offered");

        const QString reading = QStringLiteral("Error reading configuration file");
        // A valid product, so that the rows using it fail for what surrounds it: no version, an
        // unaccepted version, or a faulty second product.
        const QString one = QString::fromStdString(product("One", 0, "<DESC>the one</DESC>"));
        // A file that cannot be read is named, with the reason; "@" stands for the tree.
        QTest::newRow("missing file")
            << false << QString() << reading + ": @Config/hwconfig.xml: No such file or directory"
            << 0 << 0;
        // present stays false, so no regular file is written; the text is only a marker that makes
        // the test create a FIFO. Reading a FIFO without a writer would block, so the window has
        // to report it instead of waiting on it.
        QTest::newRow("a FIFO as the file")
            << false << QStringLiteral("FIFO")
            << reading + ": @Config/hwconfig.xml: a FIFO, not a regular file" << 0 << 0;
        QTest::newRow("not well-formed")
            << true << QStringLiteral("<HW><PRODUCTS>") << reading << 0 << 0;
        QTest::newRow("no product list")
            << true << QStringLiteral("<HW><CURRENTVERSION>10</CURRENTVERSION></HW>") << reading
            << 0 << 0;
        QTest::newRow("no version") << true << "<HW><PRODUCTS>" + one + "</PRODUCTS></HW>"
                                    << reading + ": Hardware file version not found!" << 0 << 0;
        QTest::newRow("version 9.9")
            << true
            << "<HW><CURRENTVERSION>9.9</CURRENTVERSION><PRODUCTS>" + one + "</PRODUCTS></HW>"
            << reading + ": Hardware file is incompatible with this Software version!" << 0 << 0;
        // Reading stops at the second product, but the first is kept: one product held and one
        // offered, beside the error box.
        QTest::newRow("second product without processor")
            << true
            << "<HW><CURRENTVERSION>10</CURRENTVERSION><PRODUCTS>" + one +
                   "<P><KORVAL_NAME>Two</KORVAL_NAME></P></PRODUCTS></HW>"
            << reading + ": Processor not found!" << 1 << 1;
    }

    void failuresAreShownAndKeepWhatWasReadBefore() {
        QFETCH(bool, present);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, productCount);
        QFETCH(int, offered);

        AppTree tree;
        if (present) tree.write("Config/hwconfig.xml", text.toStdString());
        // The rows without a written file need the folder too: mkfifo fails when it is absent, and
        // the missing file row is meant to lack the file alone. An existing folder is left as it
        // is.
        fs::create_directories(tree.path("Config"));
        if (text == "FIFO") QCOMPARE(::mkfifo(tree.path("Config/hwconfig.xml").c_str(), 0600), 0);
        // The expected text can only be completed here, as the tree's place is not known when the
        // rows are made. A message without "@" stays unchanged.
        message.replace("@", q(tree.at("")));
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());

        QCOMPARE(boxes.boxes.size(), size_t{1});
        QCOMPARE(boxes.boxes[0].kind, platform::MessageKind::Error);
        QCOMPARE(boxes.boxes[0].text, message);
        // Kept for a production line, which ends with it.
        QCOMPARE(q(form.catalogueFailure), message);
        QCOMPARE(static_cast<int>(form.products.size()), productCount);
        QCOMPARE(form.cmbProductType->count(), offered);
        // The catalogue selects nothing after a failure; the settings then select
        // their product (the first, without a settings file) when one is offered.
        QCOMPARE(form.cmbProductType->currentIndex(), offered > 0 ? 0 : -1);
        // Two truth values are compared: the description is empty exactly when no product is
        // offered, and otherwise shows the selected one's text.
        QCOMPARE(form.memoDescription->toPlainText().isEmpty(), offered == 0);
    }

    // The XML comment and the processing instruction stand among the products and must not count
    // as such. Of three products read, the disabled one is left out of the combo box, which lists
    // two; a position in the box is therefore no index into products.
    void onlyEnabledProductsAreOfferedAndTheFirstIsShown() {
        AppTree tree;
        tree.catalogue("<!-- retired products below --><?editor fold?>" +
                           product("Old", 0, "<ENABLE_SW>0</ENABLE_SW><DESC>old one</DESC>") +
                           product("New", 1, "<DESC>the new one</DESC>") + product("Other", 2),
                       "10.5");
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());

        QVERIFY(boxes.boxes.empty());
        QVERIFY(form.catalogueFailure.empty());
        QCOMPARE(form.products.size(), size_t{3});
        QCOMPARE(form.cmbProductType->count(), 2);
        QCOMPARE(form.cmbProductType->itemText(0), QStringLiteral("New"));
        QCOMPARE(form.cmbProductType->currentIndex(), 0);
        QCOMPARE(form.memoDescription->toPlainText(), QStringLiteral("the new one"));
        QCOMPARE(q(form.findProduct("Old").korvalName),
                 QStringLiteral("Old")); // disabled products are found too
    }

    void findProductNamesWhatIsWrong() {
        AppTree tree;
        tree.catalogue(product("ABC", 0) + product("spare", 0));
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        // The name is changed after the reading, since a trailing blank would not survive the
        // catalogue. The names are now "ABC" and "abc ", which differ in case and in the blank.
        form.products[1].korvalName =
            "abc "; // the catalogue's texts lose their blanks at both ends

        // Gives the exception's text, or an empty string when the product is found, so that
        // success and failure can be compared in the same way.
        const auto failure = [&](const KELMO::Str& name) {
            try {
                form.findProduct(name);
            } catch (const KELMO::Excpt& e) {
                return QString::fromUtf8(e.what());
            }
            return QString();
        };
        // Without a translation database the window's texts are their ids.
        QCOMPARE(failure("abc"), QStringLiteral("STR_MSG_PRODUCT_NOT_FOUND!"));
        // Names are compared exactly: "abc" matches neither case nor blank, and "ABC " is not
        // trimmed to "ABC". An empty name is reported as no selection instead of an unknown
        // product.
        QCOMPARE(failure("ABC "), QStringLiteral("STR_MSG_PRODUCT_NOT_FOUND!"));
        QCOMPARE(failure(""), QStringLiteral("STR_MSG_SELECT_A_PRODUCT!"));
        QCOMPARE(failure("abc "), QString());
        // The first product is still the selected one; neither the failed searches nor the renamed
        // second product changes that.
        QCOMPARE(q(form.getSelectedProduct().korvalName), QStringLiteral("ABC"));
    }
};

// QTEST_MAIN supplies a main with the QApplication that widgets need. The .moc file is included
// after the class because Q_OBJECT is used in a source file here, not in a header.
QTEST_MAIN(CatalogueWindow)
#include "CatalogueWindowTest.moc"

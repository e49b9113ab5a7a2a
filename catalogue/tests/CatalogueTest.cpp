/*
 * Runs the catalogue reader on small XML texts built in memory. The helper functions wrap products
 * and a version element into a root, and the fixture's read() collects the products and turns an
 * exception into its message, so that one comparison covers success and failure. Further tests
 * call the version parser, Processor::load and the name look-up directly. The translation test
 * opens the shared language database and must close it again.
 */
#include "catalogue/Catalogue.h"
#include "foundation/Exceptions.h"
#include "foundation/Language.h"
#include "foundation/tests/LogFixture.h"
#include "foundation/tests/TranslationDb.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using KELMO::Str;

namespace {

// A catalogue root element parsed from text; the document lives as long as its nodes.
KELMO::XMLNode parse(const Str& text) {
    KELMO::XMLDoc doc;
    // An expectation rather than an assertion: gtest's fatal assertions return without a value,
    // which a function with a result does not allow.
    EXPECT_TRUE(doc.loadXML(text)) << text;
    return doc.documentElement();
}

// The least a product needs: without text inside PROCESSOR the read throws.
const char* const minimalProcessor = "<PROCESSOR><Name>CPU</Name></PROCESSOR>";

// The version is passed as a whole element, not as a number, so that a test can leave the element
// out.
Str catalogue(const Str& version, const Str& products) {
    return "<HW>" + version + "<PRODUCTS>" + products + "</PRODUCTS></HW>";
}

Str product(const Str& displayName, const Str& extra = "") {
    return "<P><KORVAL_NAME>" + displayName + "</KORVAL_NAME>" + extra + minimalProcessor + "</P>";
}

// Keeps the products of the latest read() so that a test can see how far a stopped read came.
class CatalogueTest : public LogFixture {
protected:
    // Reads the root into a list; the message of the exception that stopped it, if any.
    std::optional<Str> read(const Str& text) {
        // Cleared here because tests call read() more than once; products left from an earlier
        // call would spoil the counts.
        products.clear();
        try {
            readCatalogue(parse(text), [this](const Product& p) { products.push_back(p); });
        } catch (const KELMO::Excpt& e) {
            return Str(e.what());
        }
        return std::nullopt;
    }

    std::vector<Product> products;
};

} // namespace

// The cases cover leading blanks, trailing letters, both signs, an exponent and a fraction without
// a leading digit. A doubled sign, "nan" and "inf" must give 0, although a number parser could
// accept the last two.
TEST(CatalogueVersion, ReadsLikeTheRunTimesAtof) {
    const std::pair<const char*, double> cases[] = {
        {"10", 10.0}, {"10.0", 10.0}, {"10.99", 10.99}, {"  10.5abc", 10.5}, {"+10.2", 10.2},
        {"-3", -3.0}, {"1e1", 10.0},  {".5", 0.5},      {"x", 0.0},          {"", 0.0},
        {"+-1", 0.0}, {"nan", 0.0},   {"inf", 0.0},     {"\t\n9.9", 9.9},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(catalogueVersion(text), value) << text;
}

// Both ends of the range are tried: 10 is accepted and 11 is not. Text that is no number counts as
// version 0 and is incompatible, whereas an empty or missing element is reported as not found.
TEST_F(CatalogueTest, VersionMustBeAtLeastTenAndBelowEleven) {
    const std::optional<Str> incompatible =
        Str("Hardware file is incompatible with this Software version!");
    const std::optional<Str> notFound = Str("Hardware file version not found!");
    const std::pair<const char*, std::optional<Str>> cases[] = {
        {"<CURRENTVERSION>10</CURRENTVERSION>", std::nullopt},
        {"<CURRENTVERSION>10.0</CURRENTVERSION>", std::nullopt},
        {"<CURRENTVERSION>10.99</CURRENTVERSION>", std::nullopt},
        {"<CURRENTVERSION>9.9</CURRENTVERSION>", incompatible},
        {"<CURRENTVERSION>11</CURRENTVERSION>", incompatible},
        {"<CURRENTVERSION>x</CURRENTVERSION>", incompatible},
        {"<CURRENTVERSION>nan</CURRENTVERSION>", incompatible},
        {"<CURRENTVERSION></CURRENTVERSION>", notFound},
        {"", notFound},
    };
    for (const auto& [version, failure] : cases) {
        EXPECT_EQ(read(catalogue(version, product("A"))), failure) << version;
        // A refused version must hand over no product at all, even though the catalogue holds a
        // valid one.
        EXPECT_EQ(products.size(), failure ? 0u : 1u) << version;
    }
    // The exceptions were caught in read(), so these lines can only come from the throwing side.
    EXPECT_NE(readLog().find("Hardware file version not found!"), Str::npos)
        << "written to the trace log at once";
    EXPECT_NE(readLog().find("incompatible with this Software version!"), Str::npos);
}

// The two products take opposite paths through the flags. The first switches off a flag that is on
// by default, and the second gives that flag unusable text and must keep it on.
TEST_F(CatalogueTest, ProductsInDocumentOrderWithCommentsAndInstructionsSkipped) {
    const Str text = catalogue(
        "<CURRENTVERSION>10.5</CURRENTVERSION>",
        product("First", "<ENABLE_SW>0</ENABLE_SW><ETHERNET>x</ETHERNET>") +
            "<!-- a note --><?editor keep?>" +
            product("Second", "<ENABLE_SW>x</ENABLE_SW><BMS_COPLA>1</BMS_COPLA>"
                              "<ETHERNET> 2 </ETHERNET><NAME>n2</NAME>"
                              "<FW_DIR_NAME>Fam\\V2</FW_DIR_NAME><IMG_FILE>pics\\a.jpg</IMG_FILE>"
                              "<HW_FAMILY>F7</HW_FAMILY><DESC>Line one</DESC>"));
    ASSERT_EQ(read(text), std::nullopt);
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].korvalName, "First");
    EXPECT_FALSE(products[0].enableSw);
    EXPECT_FALSE(products[0].ethernet) << "no whole number: the default";
    EXPECT_FALSE(products[0].bmsCopla) << "missing: false";

    const Product& second = products[1];
    EXPECT_EQ(second.name, "n2");
    EXPECT_TRUE(second.enableSw) << "no whole number: enabled";
    EXPECT_TRUE(second.bmsCopla);
    // The blanks around the 2 do not stop it from being read as a number, and a number other than
    // 1 still means true.
    EXPECT_TRUE(second.ethernet);
    // The doubled backslashes in the literals are single ones in the XML; each must arrive as a
    // slash.
    EXPECT_EQ(second.fwDirName, "Fam/V2");
    EXPECT_EQ(second.imgFile, "pics/a.jpg");
    EXPECT_EQ(second.hwFamily, "F7");
    EXPECT_EQ(second.description, "Line one");
}

// A valid version without a PRODUCTS element is an empty catalogue, not an error.
TEST_F(CatalogueTest, RootWithoutProductsGivesNone) {
    EXPECT_EQ(read("<HW><CURRENTVERSION>10</CURRENTVERSION></HW>"), std::nullopt);
    EXPECT_TRUE(products.empty());
}

// The middle product's PROCESSOR holds only a blank, which counts as no text. "One" was handed
// over before the exception and stays; "Three" is never reached.
TEST_F(CatalogueTest, ProductWithoutProcessorTextStopsTheReadAfterTheEarlierOnes) {
    const Str text =
        catalogue("<CURRENTVERSION>10</CURRENTVERSION>",
                  product("One") + "<P><KORVAL_NAME>Two</KORVAL_NAME><PROCESSOR> </PROCESSOR></P>" +
                      product("Three"));
    EXPECT_EQ(read(text), Str("Processor not found!"));
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].korvalName, "One");
    // A product with no PROCESSOR element at all fails with the same message as one whose element
    // is blank.
    EXPECT_EQ(read(catalogue("<CURRENTVERSION>10</CURRENTVERSION>",
                             "<P><KORVAL_NAME>A</KORVAL_NAME></P>")),
              Str("Processor not found!"));
    // The log entry names the function that threw.
    EXPECT_NE(readLog().find("Processor::load"), Str::npos);
}

// Nearly every member gets a value different from its default, so that one left unread shows up.
// TimeActiveReset and Name are left out on purpose, to show how each treats a missing element.
TEST_F(CatalogueTest, ProcessorMembersFromTheirElements) {
    Processor fresh;
    EXPECT_EQ(fresh.Name, "CPU_Unknown");
    EXPECT_EQ(fresh.TimeActiveReset, 2000);
    EXPECT_EQ(fresh.GeneralTimeOut, 5000);

    Processor p;
    p.load(parse("<PROCESSOR><InitRam>0x2000</InitRam><DownloadMode>1</"
                 "DownloadMode><PrgModeNumLine>2</PrgModeNumLine>"
                 "<DimRam>3</DimRam><DimFlash>4</DimFlash><DimFlashZAVI>5</"
                 "DimFlashZAVI><InitStack>S</InitStack>"
                 "<InitRomMirroring>M</InitRomMirroring><InitIntVect>V</"
                 "InitIntVect><UseEraseChip>1</UseEraseChip>"
                 "<EraseChipTimeout>20000</EraseChipTimeout><BIROMRate>9600</"
                 "BIROMRate><KernelRate>115200</KernelRate>"
                 "<MinFLASH>6</MinFLASH><MaxFLASH>7</MaxFLASH><MinFLASH1>8</"
                 "MinFLASH1><MaxFLASH1>9</MaxFLASH1>"
                 "<MinFLASH2>10</MinFLASH2><MaxFLASH2>0X0B</MaxFLASH2><FlashBaseAddr>0x080000</"
                 "FlashBaseAddr>"
                 "<GeneralTimeOut></GeneralTimeOut><Kernel>..\\Kernel\\k0.bin</Kernel>"
                 "<Blocks><Block><Id>2</Id><From>0x8000</From><Length>0x2000</Length></Block>"
                 "<!-- spare --><Block><Id>0</Id><From>0</From><Length>4096</Length></Block>"
                 "<Block><Id>1</Id><From>0x4000</From></Block></Blocks></PROCESSOR>"));
    EXPECT_EQ(p.Name, "") << "a missing Name is empty";
    // Numbers may be hexadecimal: 0x2000 is 8192, and 0X0B further down, with a capital prefix, is
    // 11.
    EXPECT_EQ(p.InitRam, 8192);
    EXPECT_EQ(p.DownloadMode, 1);
    EXPECT_EQ(p.PrgModeNumLine, 2);
    // 3 + 4 + 5, the values of the three elements.
    EXPECT_EQ(p.DimRam + p.DimFlash + p.DimFlashZAVI, 12);
    EXPECT_EQ(p.InitStack + p.InitRomMirroring + p.InitIntVect, "SMV");
    EXPECT_EQ(p.UseEraseChip, 1);
    EXPECT_EQ(p.EraseChipTimeout, 20000);
    EXPECT_EQ(p.BIROMRate, 9600);
    EXPECT_EQ(p.KernelRate, 115200);
    EXPECT_EQ((std::vector<int>{p.MinFLASH, p.MaxFLASH, p.MinFLASH1, p.MaxFLASH1, p.MinFLASH2,
                                p.MaxFLASH2}),
              (std::vector<int>{6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(p.FlashBaseAddr, 0x080000);
    EXPECT_EQ(p.TimeActiveReset, 2000) << "missing: the default";
    // The element is present, so the default of 5000 does not apply.
    EXPECT_EQ(p.GeneralTimeOut, 0) << "empty text reads 0";
    EXPECT_EQ(p.Kernel, "../Kernel/k0.bin");

    ASSERT_EQ(p.Blocks.size(), 3u);
    std::vector<std::vector<int>> blocks;
    for (const auto& b : p.Blocks)
        blocks.push_back({b.Id, b.From, b.Length});
    // The blocks stand in the text as 2, 0, 1 and must come out by Id. Block 1 has no Length
    // element, which reads as 0.
    EXPECT_EQ(blocks,
              (std::vector<std::vector<int>>{{0, 0, 4096}, {1, 0x4000, 0}, {2, 0x8000, 0x2000}}));
    const Str log = readLog();
    const std::size_t first = log.find("Unknown node in Block file configuration!");
    EXPECT_NE(first, Str::npos);
    // Searching on from just past the first hit proves that the three real blocks added no such
    // line.
    EXPECT_EQ(log.find("Unknown node in Block file configuration!", first + 1), Str::npos)
        << "one line for one comment";

    // The same object is loaded again with almost nothing: the three blocks must go, and InitStack
    // must return from "S" to its default instead of keeping the earlier value.
    p.load(parse("<PROCESSOR><Name>again</Name></PROCESSOR>"));
    EXPECT_TRUE(p.Blocks.empty()) << "a second load starts from no blocks";
    EXPECT_EQ(p.InitStack, "SSTACK");
}

// Product A's id has an English text, B's id is not in the database, and C names no id. Only A may
// lose its DESC text.
TEST_F(CatalogueTest, DescriptionTakesATranslationOnlyWhenThereIsOne) {
    testing_support::writeTranslationDb(dir.file("Language.db"), {"IdString", "Eng", "Ita"},
                                        {{"STR_DESC_A", "Translated A", ""}});
    KELMO::createLanguageDB(1, dir.file("Language.db"), "Eng");
    const Str text = catalogue(
        "<CURRENTVERSION>10</CURRENTVERSION>",
        product("A", "<DESC>plain A</DESC><DESC_LANG_ID>STR_DESC_A</DESC_LANG_ID>") +
            product("B", "<DESC>plain B</DESC><DESC_LANG_ID>STR_DESC_NONE</DESC_LANG_ID>") +
            product("C", "<DESC>plain C</DESC>"));
    const std::optional<Str> failure = read(text);
    // Closed before the first assertion, because a failing ASSERT leaves the test at once and the
    // database would stay open for later tests.
    KELMO::deleteLanguageDB();
    ASSERT_EQ(failure, std::nullopt);
    ASSERT_EQ(products.size(), 3u);
    EXPECT_EQ(products[0].description, "Translated A");
    EXPECT_EQ(products[1].description, "plain B") << "the id itself comes back: no translation";
    EXPECT_EQ(products[2].description, "plain C");
}

// Neither letter case nor a trailing blank is forgiven: "abc " at index 1 is passed over for "abc"
// at index 2. The equal entry at index 3 is never returned, and being disabled does not exclude a
// product.
TEST(FindProduct, MatchesTheDisplayNameByteForByte) {
    std::vector<Product> products(4);
    products[0].korvalName = "ABC";
    products[1].korvalName = "abc ";
    products[2].korvalName = "abc";
    products[2].enableSw = false;
    products[3].korvalName = "abc";
    EXPECT_EQ(findProductByName(products, "abc"), &products[2])
        << "the first, disabled ones included";
    EXPECT_EQ(findProductByName(products, "ABC"), &products[0]);
    EXPECT_EQ(findProductByName(products, "Abc"), nullptr);
    EXPECT_EQ(findProductByName(products, "ab"), nullptr);
    EXPECT_EQ(findProductByName(products, ""), nullptr);
}

/*
 * Pins down how INI text is parsed, looked up, changed and written back. Most tests build a
 * document from text, read values or write some, and compare the whole output, so order, spelling
 * and line ends are checked along with the values. Output has CRLF line ends whatever the input
 * used, and a section that appears twice comes out as one. Quoting gets its own round-trip tests,
 * since blanks around an unquoted value are lost on reading.
 */
#include "platform/IniDocument.h"

#include <gtest/gtest.h>

using platform::IniDocument;

TEST(IniDocument, ReadsNamesIgnoringCaseAndBlanksAroundThem) {
    // Mixes CRLF and LF on purpose; a carriage return left on the first line's value would make it
    // differ from "COM3".
    const IniDocument ini("[Settings]\r\n  comNum = COM3 \r\nAction=1\nEmpty=\n");
    EXPECT_EQ(ini.value("SETTINGS", "COMNUM"), "COM3");
    EXPECT_EQ(ini.value("settings", "action"), "1");
    EXPECT_EQ(ini.value("SETTINGS", "Empty"), "");
    EXPECT_EQ(ini.value("SETTINGS", "Missing"), std::nullopt);
    EXPECT_EQ(ini.value("Other", "Action"), std::nullopt);
    EXPECT_EQ(ini.readString("SETTINGS", "Missing", "x"), "x");
}

TEST(IniDocument, KeepsWhatItDoesNotKnowInItsOrder) {
    // The line before the first section and the empty line are dropped, the note stays in place,
    // and c=3 from the second [first] joins the end of [First], whose spelling is kept.
    IniDocument ini("junk before any section\n[First]\nb=2\n; a note\na=1\n\n[SETTINGS]\nAction=0\n"
                    "Extra=keep\n[first]\nc=3\n");
    // A key that exists is changed where it stands and keeps its own spelling, Action; a new key
    // goes to the end of its section, and a new section to the end of the text.
    ini.writeString("settings", "ACTION", "3");
    ini.writeString("SETTINGS", "COMnum", "COM7");
    ini.writeString("New", "k", "v");
    EXPECT_EQ(ini.text(), "[First]\r\nb=2\r\n; a note\r\na=1\r\nc=3\r\n"
                          "[SETTINGS]\r\nAction=3\r\nExtra=keep\r\nCOMnum=COM7\r\n"
                          "[New]\r\nk=v\r\n");
}

TEST(IniDocument, TheFirstOfTwoEqualKeysCounts) {
    IniDocument ini("[S]\nk=1\nK=2\n");
    EXPECT_EQ(ini.value("S", "k"), "1");
    // Writing must change the same line that reading finds, or the new value would stay hidden
    // behind the old one.
    ini.writeString("S", "k", "9");
    EXPECT_EQ(ini.text(), "[S]\r\nk=9\r\nK=2\r\n");
}

TEST(IniDocument, TextWithoutSectionsGivesAnEmptyDocument) {
    for (const std::string& text : {std::string(), std::string("KQYV\x01\x02garbage=1\n"),
                                   std::string("no=section\n")}) {
        const IniDocument ini(text);
        EXPECT_EQ(ini.text(), "");
    }
}

TEST(IniDocument, OnlyAsciiLettersIgnoreTheirCase) {
    IniDocument ini("[Ä]\nÖl=1\n[ä]\nöl=2\nKEY=3\n");
    EXPECT_EQ(ini.value("Ä", "Öl"), "1");
    EXPECT_EQ(ini.value("ä", "öl"), "2");
    EXPECT_EQ(ini.value("Ä", "öl"), std::nullopt);
    EXPECT_EQ(ini.value("ä", "key"), "3");
    ini.writeString("ä", "Key", "4");
    // "öl" does not match "Öl", so this adds a second key to the section instead of changing the
    // first.
    ini.writeString("Ä", "öl", "5");
    EXPECT_EQ(ini.text(), "[Ä]\r\nÖl=1\r\nöl=5\r\n[ä]\r\nöl=2\r\nKEY=4\r\n");
}

TEST(IniDocument, ManySectionsKeepTheirOrderNamesAndKeys) {
    // A damaged or planted file may hold very many sections; each is found by its
    // name. (How the time grows with their number: foundation_bench.)
    constexpr int count = 10000;
    std::string text;
    for (int i = 0; i < count; ++i) text += "[Sec" + std::to_string(i) + "]\nKey=" + std::to_string(i) + "\n";
    // Must land in section Sec5 right after its Key line, not at the end of the text where it was
    // read.
    text += "[SEC5]\nother=x\n"; // the same section again, in other letters
    IniDocument ini(text);
    EXPECT_EQ(ini.value("sec9999", "KEY"), "9999");
    EXPECT_EQ(ini.value("Sec5", "OTHER"), "x");
    EXPECT_EQ(ini.value("Sec10000", "Key"), std::nullopt);

    // Writing to the copy must leave the source alone: an index shared or still pointing into the
    // source would change the wrong document.
    IniDocument copy = ini; // a copy keeps its own index
    copy.writeString("sec0", "key", "changed");
    EXPECT_EQ(ini.value("Sec0", "Key"), "0");

    ini.writeString("sec0", "KEY", "zero");
    ini.writeString("New", "k", "v");
    const std::string out = ini.text();
    EXPECT_EQ(out.rfind("[Sec0]\r\nKey=zero\r\n[Sec1]\r\nKey=1\r\n", 0), 0u);
    EXPECT_NE(out.find("[Sec4]\r\nKey=4\r\n[Sec5]\r\nKey=5\r\nother=x\r\n[Sec6]\r\n"), std::string::npos);
    EXPECT_TRUE(out.ends_with("[Sec9999]\r\nKey=9999\r\n[New]\r\nk=v\r\n"));
}

TEST(IniDocument, AValueReadsBackAsItWasWritten) {
    struct Case {
        std::string value;
        std::string line; // as the text holds it
    };
    // Quotes are added when a value starts or ends with a blank, or is itself enclosed in a pair
    // of quotes; in the latter case reading would otherwise take the value's own quotes for added
    // ones. A lone quote, or one at only one end, needs none.
    const Case cases[] = {
        {"site ", "k=\"site \""},
        {" site", "k=\" site\""},
        {"\tboth\t", "k=\"\tboth\t\""},
        {" ", "k=\" \""},
        {"\"quoted\"", "k=\"\"quoted\"\""},
        {"\" \"", "k=\"\" \"\""},
        {"\"\"", "k=\"\"\"\""},
        {"plain", "k=plain"},
        {"", "k="},
        {"\"", "k=\""},
        {"a \"b\" c", "k=a \"b\" c"},
        {"\"open", "k=\"open"},
    };
    for (const Case& c : cases) {
        IniDocument ini;
        ini.writeString("S", "k", c.value);
        EXPECT_EQ(ini.text(), "[S]\r\n" + c.line + "\r\n") << c.value;
        EXPECT_EQ(ini.value("S", "k"), c.value) << c.value;
        // Parses the written text afresh; the check before it only asks the document that still
        // holds the value.
        EXPECT_EQ(IniDocument(ini.text()).value("S", "k"), c.value) << c.value;
    }
}

TEST(IniDocument, ValuesOfEarlierFilesReadAsTheyAlwaysDid) {
    // Written before any value was quoted: the blanks around a value go, and
    // quotes that no value needed stay.
    const IniDocument ini("[S]\nblanks=  site  \nquoted=\"site\"\nempty=\"\"\nhalf=\"site\n");
    // Outer quotes are taken off only where the text inside needs them: "site" and the empty text
    // do not, so both keep their quotes.
    EXPECT_EQ(ini.value("S", "blanks"), "site");
    EXPECT_EQ(ini.value("S", "quoted"), "\"site\"");
    EXPECT_EQ(ini.value("S", "empty"), "\"\"");
    EXPECT_EQ(ini.value("S", "half"), "\"site");
    // A key nobody writes keeps its line as it was.
    IniDocument saved = ini;
    saved.writeString("S", "new", "x ");
    EXPECT_EQ(saved.text(), "[S]\r\nblanks=site\r\nquoted=\"site\"\r\nempty=\"\"\r\nhalf=\"site\r\nnew=\"x \"\r\n");
}

TEST(IniDocument, AByteOrderMarkAtTheStartIsSkipped) {
    const std::string mark = "\xEF\xBB\xBF";
    IniDocument ini(mark + "[SETTINGS]\r\nCOMnum=COM3\r\n");
    EXPECT_EQ(ini.value("SETTINGS", "COMnum"), "COM3");
    ini.writeString("SETTINGS", "Action", "1");
    EXPECT_EQ(ini.text(), "[SETTINGS]\r\nCOMnum=COM3\r\nAction=1\r\n");
    // Anywhere else it is part of the text.
    EXPECT_EQ(IniDocument("[S]\nk=" + mark + "x\n").value("S", "k"), mark + "x");
    // Only one mark is skipped. The second stands in front of [S], so that line is no section
    // header and k=1 belongs to no section and is dropped.
    EXPECT_EQ(IniDocument(mark + mark + "[S]\nk=1\n").text(), "");
}

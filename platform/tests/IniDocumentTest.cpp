#include "platform/IniDocument.h"

#include <gtest/gtest.h>

using platform::IniDocument;

TEST(IniDocument, ReadsNamesIgnoringCaseAndBlanksAroundThem) {
    const IniDocument ini("[Settings]\r\n  comNum = COM3 \r\nAction=1\nEmpty=\n");
    EXPECT_EQ(ini.value("SETTINGS", "COMNUM"), "COM3");
    EXPECT_EQ(ini.value("settings", "action"), "1");
    EXPECT_EQ(ini.value("SETTINGS", "Empty"), "");
    EXPECT_EQ(ini.value("SETTINGS", "Missing"), std::nullopt);
    EXPECT_EQ(ini.value("Other", "Action"), std::nullopt);
    EXPECT_EQ(ini.readString("SETTINGS", "Missing", "x"), "x");
}

TEST(IniDocument, KeepsWhatItDoesNotKnowInItsOrder) {
    IniDocument ini("junk before any section\n[First]\nb=2\n; a note\na=1\n\n[SETTINGS]\nAction=0\n"
                    "Extra=keep\n[first]\nc=3\n");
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

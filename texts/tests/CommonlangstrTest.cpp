/*
 * Checks the common texts after translateCommonTexts, once without a translation database and once
 * with a small one written to a temporary folder. The entry list comes from the same
 * CommonTexts.def as the globals, so a new text is covered without touching the tests.
 */
#include "texts/Commonlangstr.h"

#include "foundation/Language.h"
#include "foundation/tests/TranslationDb.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KELMO::Str;

namespace {

enum class Kind { keyed, label, noId };

struct Entry {
    // A reference, not a copy: the list is built once, yet each check sees the text as the latest
    // translation left it.
    const Str& text;
    const char* name;
    const char* english;
    Kind kind;
};

const std::vector<Entry>& allEntries() {
    static const std::vector<Entry> entries = {
#define COMMON_TEXT(id, english) {KELMO::id, #id, english, Kind::keyed},
#define COMMON_TEXT_LABEL(id, english, from) {KELMO::id, #id, english, Kind::label},
#define COMMON_TEXT_NO_ID(name, english) {KELMO::name, #name, english, Kind::noId},
#include "texts/CommonTexts.def"
#undef COMMON_TEXT
#undef COMMON_TEXT_LABEL
#undef COMMON_TEXT_NO_ID
    };
    return entries;
}

// Texts without id must keep their English through every translation run, so both tests end up
// checking this.
void expectTextsWithoutIdUnchanged() {
    for (const auto& e : allEntries()) {
        if (e.kind == Kind::noId) {
            EXPECT_EQ(e.text, e.english) << e.name;
        }
    }
}

} // namespace

TEST(Commonlangstr, WithoutDatabaseEveryKeyedTextIsItsOwnId) {
    KELMO::translateCommonTexts();
    for (const auto& e : allEntries()) {
        if (e.kind == Kind::keyed) {
            EXPECT_EQ(e.text, e.name);
        }
    }
    // The label is built from the translated source, not from its English text, hence the id
    // followed by ": ".
    EXPECT_EQ(KELMO::STR_ORDER_LABEL, "STR_ORDER: ");
    EXPECT_EQ(KELMO::STR_OFFSET_LABEL, "STR_OFFSET: ");
    expectTextsWithoutIdUnchanged();
    EXPECT_EQ(KELMO::NO_ID_RESERVED, "(RESERVED)");
}

TEST(Commonlangstr, TakesTranslationsFallbacksAndIdsFromTheDatabase) {
    testing_support::TempDir dir;
    const std::string path = dir.file("Language.db");
    testing_support::writeTranslationDb(path, {"IdString", "Eng", "Ita"},
                                        {
                                            {"STR_MSG_FINISHED", "Finished", "Finito"},
                                            {"STR_ORDER", "Order", "  Ordine "},
                                            {"STR_OFFSET", "Offset", "Scostamento"},
                                            {"STR_ABORT", "Abort", std::nullopt},
                                            {"STR_PROP_LIBSINGLEISTANCE", "Single instance", "Istanza singola"},
                                            {"STR_MSG_HW_CONTROLLER_UNKNOWN_RESELECT_VALID_HW",
                                             "Two\nlines", "Due\nrighe\n"},
                                        });
    KELMO::createLanguageDB(1, path, "Ita");
    KELMO::translateCommonTexts();
    // Closed before the checks, which shows that the texts hold their own characters and do not
    // need the database afterwards.
    KELMO::deleteLanguageDB();

    EXPECT_EQ(KELMO::STR_MSG_FINISHED, "Finito");
    EXPECT_EQ(KELMO::STR_ABORT, "Abort"); // blank cell: the English text
    EXPECT_EQ(KELMO::STR_PROP_LIBSINGLEISTANCE, "Istanza singola");
    // The line end at the close of the cell is cut off, the one between the words stays.
    EXPECT_EQ(KELMO::STR_MSG_HW_CONTROLLER_UNKNOWN_RESELECT_VALID_HW, "Due\nrighe");
    EXPECT_EQ(KELMO::STR_MSG_CONNECTING, "STR_MSG_CONNECTING"); // no row for it
    // The cell holds "  Ordine "; the outer blanks are gone before the label adds its ": ".
    EXPECT_EQ(KELMO::STR_ORDER, "Ordine");
    EXPECT_EQ(KELMO::STR_ORDER_LABEL, "Ordine: ");
    EXPECT_EQ(KELMO::STR_OFFSET_LABEL, "Scostamento: ");
    expectTextsWithoutIdUnchanged();
}

/*
 * Writes small translation databases and checks how ids become text, through the global object and
 * through separate `LanguageDB` instances. `createLanguageDB` opens a file and loads the table for
 * one language; `translate` then searches that table, trims what it finds and falls back by mode
 * when the text is blank. Whether a file is open and whether a table is loaded are separate
 * states, and several tests depend on one without the other. The global object outlives a single
 * test, so the fixture deletes it each time.
 */
#include "foundation/Language.h"
#include "foundation/tests/TranslationDb.h"
#include "platform/PlatformError.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <type_traits>

using KELMO::Str;
using KELMO::translate;
using testing_support::Cell;

namespace {

// Built as (mode, path, code); with the code before the path a call must not compile.
using CreateLanguageDB = decltype(&KELMO::createLanguageDB);
static_assert(std::is_invocable_v<CreateLanguageDB, int, Str, KELMO::LanguageCode>);
static_assert(std::is_invocable_v<CreateLanguageDB, int, std::string, const char*>);
// The third parameter accepts a C string but neither `Str` nor `std::string`, which is what makes
// a call with path and code swapped fail to compile in these forms.
static_assert(!std::is_invocable_v<CreateLanguageDB, int, Str, Str>);
static_assert(!std::is_invocable_v<CreateLanguageDB, int, KELMO::LanguageCode, Str>);
static_assert(!std::is_invocable_v<CreateLanguageDB, int, const char*, std::string>);

// The id comes first, then the seven languages; the cells of every row written with these columns
// must follow the same order.
const std::vector<std::string> allColumns = {"IdString", "Eng", "Ita", "Ger", "Fre", "Rus", "Spa", "Por"};

// Only English and Italian vary between the rows, so the other five get fixed text. A cell of
// `std::nullopt` is a missing value, which is not the same as an empty text.
std::vector<Cell> row(const char* id, Cell eng, Cell ita) {
    return {id, eng, ita, "ger", "fre", "rus", "spa", "por"};
}

class Language : public ::testing::Test {
protected:
    Language() {
        testing_support::writeTranslationDb(
            dbPath, allColumns,
            {
                {"STR_HELLO", "Hello", "  Ciao\t", "Hallo", "Bonjour", "Privet", "Hola", "Ola"},
                row("STR_UTF8", "Why", "Perch\xC3\xA9 \xE2\x82\xAC"),
                row("STR_CONTROL", "x", "\x01\x1F" "Ciao\x7F\x1F\n"),
                row("STR_NULL", "English for null", std::nullopt),
                row("STR_EMPTY", "English for empty", ""),
                row("STR_BLANK", "English for blank", " \t\r\n"),
                row("STR_BOTH_BLANK", " ", std::nullopt),
                row("STR_MULTI", "Line one\nLine two", "Riga uno\nRiga due"),
            });
    }
    // Runs before the members are destroyed, so the global object goes before the temporary folder
    // that holds its file, and the next test starts without one.
    ~Language() override { KELMO::deleteLanguageDB(); }

    // Must stay declared before `dbPath`, whose initialiser uses it. Both are ready when the
    // constructor body writes the database.
    testing_support::TempDir dir;
    std::string dbPath = dir.file("Language.db");
};

} // namespace

// Uses no fixture because it needs the state before any object exists. Without an object the id
// comes back with its spaces; an object that is merely closed trims it. After the deletion the
// untrimmed form must return, which shows that no state is left over.
TEST(LanguageWithoutObject, ReturnsTheIdUnchanged) {
    ASSERT_EQ(KELMO::languageDB, nullptr);
    EXPECT_EQ(translate(" STR_HELLO "), " STR_HELLO ");
    EXPECT_EQ(translate(nullptr), "");
    testing_support::TempDir dir;
    KELMO::createLanguageDB(1, dir.file("missing.db"), "Ita");
    KELMO::deleteLanguageDB();
    EXPECT_EQ(KELMO::languageDB, nullptr);
    EXPECT_EQ(translate(" STR_HELLO "), " STR_HELLO ");
}

TEST_F(Language, MissingFileLeavesTheObjectClosedAndReturnsTrimmedIds) {
    KELMO::createLanguageDB(1, dir.file("missing.db"), "Ita");
    ASSERT_NE(KELMO::languageDB, nullptr);
    EXPECT_FALSE(KELMO::languageDB->isOpen());
    EXPECT_EQ(translate(" STR_HELLO\t"), "STR_HELLO");
    EXPECT_EQ(translate("  "), "");

    // A folder of that name is no database file either.
    KELMO::createLanguageDB(1, dir.path().string(), "Ita");
    EXPECT_FALSE(KELMO::languageDB->isOpen());
    EXPECT_EQ(translate("STR_HELLO"), "STR_HELLO");
}

TEST_F(Language, ChoosesTheLanguageByCodeWithoutRegardToCase) {
    struct Case {
        const char* code;
        const char* expected;
    };
    // The whole code has to match apart from letter case. "Xyz", the empty code, the shortened
    // "It" and "Ita " with its trailing space all match no language and fall back to English,
    // without an error.
    const Case cases[] = {{"Eng", "Hello"},  {"ita", "Ciao"},  {"GER", "Hallo"},
                          {"Fre", "Bonjour"}, {"rUS", "Privet"}, {"Spa", "Hola"},
                          {"por", "Ola"},     {"Xyz", "Hello"}, {"", "Hello"},
                          {"It", "Hello"},    {"Ita ", "Hello"}};
    for (const auto& c : cases) {
        KELMO::createLanguageDB(1, dbPath, c.code);
        EXPECT_TRUE(KELMO::languageDB->isOpen());
        EXPECT_EQ(translate("STR_HELLO"), c.expected) << c.code;
    }
}

TEST_F(Language, LooksUpIdsAsTheyAreAndTrimsTheResult) {
    KELMO::createLanguageDB(1, dbPath, "Ita");
    struct Case {
        const char* id;
        const char* expected;
    };
    // Trimming touches only the ends: the line break inside STR_MULTI stays, while the control
    // characters before "Ciao" go. An id that is not found is trimmed in the same way before it is
    // returned.
    const Case cases[] = {
        {"STR_HELLO", "Ciao"},
        {"STR_UTF8", "Perch\xC3\xA9 \xE2\x82\xAC"},
        {"STR_CONTROL", "Ciao\x7F"}, // every character up to U+0020 goes, DEL stays
        {"STR_MULTI", "Riga uno\nRiga due"},
        {"STR_ABSENT", "STR_ABSENT"},
        {"str_hello", "str_hello"},   // ids keep their letter case
        {" STR_HELLO", "STR_HELLO"},  // searched untrimmed, so not found
        {"STR_HELLO ", "STR_HELLO"},
        {"", ""},
        {" \t ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(translate(c.id), c.expected) << c.id;
}

TEST_F(Language, BlankTranslationsFollowTheFallbackMode) {
    struct Case {
        int mode;
        const char* code;
        const char* id;
        const char* expected;
    };
    // For a blank translation mode 0 gives the id, mode 1 the English text, and 2, 7 and -1 the
    // blank text itself. Blank covers a missing value, an empty text and one that trimming would
    // empty. STR_BOTH_BLANK shows that mode 1 stops at English: that text is a single space, so
    // the answer is empty and not the id.
    const Case cases[] = {
        {1, "Ita", "STR_NULL", "English for null"},
        {1, "Ita", "STR_EMPTY", "English for empty"},
        {1, "Ita", "STR_BLANK", "English for blank"},
        {1, "Ita", "STR_BOTH_BLANK", ""},
        {1, "Eng", "STR_BOTH_BLANK", ""},
        {0, "Ita", "STR_NULL", "STR_NULL"},
        {0, "Ita", "STR_BLANK", "STR_BLANK"},
        {2, "Ita", "STR_EMPTY", ""},
        {2, "Ita", "STR_BLANK", ""},
        {7, "Ita", "STR_BLANK", ""}, // the blank text stays, then is trimmed
        {-1, "Ita", "STR_NULL", ""},
        {0, "Ita", "STR_HELLO", "Ciao"}, // non-blank texts ignore the mode
        {2, "Ita", "STR_ABSENT", "STR_ABSENT"},
    };
    for (const auto& c : cases) {
        KELMO::createLanguageDB(c.mode, dbPath, c.code);
        EXPECT_EQ(translate(c.id), c.expected) << c.mode << " " << c.code << " " << c.id;
    }
}

TEST_F(Language, EmptyTableAndDuplicateIds) {
    const std::string emptyPath = dir.file("empty.db");
    // A table without rows still loads, so the object is open and every lookup simply misses.
    testing_support::writeTranslationDb(emptyPath, allColumns, {});
    KELMO::createLanguageDB(1, emptyPath, "Ita");
    EXPECT_TRUE(KELMO::languageDB->isOpen());
    EXPECT_EQ(translate("STR_HELLO"), "STR_HELLO");

    const std::string twicePath = dir.file("twice.db");
    testing_support::writeTranslationDb(twicePath, allColumns,
                                        {row("STR_A", "a", "uno"), row("STR_B", "b", "due"),
                                         row("STR_B", "b", "tre"), row("STR_C", "c", "quattro")});
    KELMO::createLanguageDB(1, twicePath, "Ita");
    // Sorted by id, STR_A is row 0, STR_B rows 1 and 2, and STR_C row 3. The search must give the
    // first of equal ids, hence 1, and -1 for an id that is absent.
    EXPECT_EQ(KELMO::languageDB->findRow("STR_B"), 1);
    const Str text = translate("STR_B");
    // Sorting by id leaves the order of the two equal rows open, so either text is right.
    EXPECT_TRUE(text == "due" || text == "tre") << text;
    EXPECT_EQ(translate("STR_C"), "quattro");
    EXPECT_EQ(KELMO::languageDB->findRow("STR_D"), -1);
}

TEST_F(Language, IdsAreFoundInByteOrderWhateverTheColumnsCollation) {
    // Without regard to case "STR_A_B" sorts before "STR_AB" ('_' < 'b'); by bytes after it ('B' < '_').
    const std::string noCase = dir.file("noCase.db");
    testing_support::execOnDb(noCase, "CREATE TABLE Translation (IdString TEXT COLLATE NOCASE, Eng TEXT, Ita TEXT,"
                                      " Ger TEXT, Fre TEXT, Rus TEXT, Spa TEXT, Por TEXT)");
    testing_support::execOnDb(noCase, "INSERT INTO Translation (IdString, Eng) VALUES ('STR_AB', 'ab'),"
                                      " ('STR_A_B', 'a b'), ('STR_A', 'a'), ('STR_B', 'b'), ('str_c', 'c')");
    KELMO::createLanguageDB(1, noCase, "Eng");
    // The column's own collation would deliver STR_A, STR_A_B, STR_AB; a search relying on byte
    // order expects STR_AB before STR_A_B and could miss one of them. A miss returns the id
    // itself, so any other text proves that the row was found.
    for (const char* id : {"STR_AB", "STR_A_B", "STR_A", "STR_B", "str_c"}) {
        EXPECT_NE(translate(id), id) << id;
    }
    EXPECT_EQ(translate("STR_AB"), "ab");
    EXPECT_EQ(translate("STR_A_B"), "a b");
    EXPECT_EQ(translate("STR_C"), "STR_C"); // ids still keep their letter case
}

TEST_F(Language, SQLiteFailuresRaiseThePlatformError) {
    // The requested column is missing.
    const std::string noItalian = dir.file("noItalian.db");
    // This table has no column but the id and English, so asking for Italian fails in SQLite,
    // after the file itself has been opened.
    testing_support::writeTranslationDb(noItalian, {"IdString", "Eng"}, {{"STR_HELLO", "Hello"}});
    try {
        KELMO::createLanguageDB(1, noItalian, "Ita");
        FAIL() << "no error raised";
    } catch (const platform::PlatformError& e) {
        EXPECT_NE(e.message().find("no such column"), std::string::npos) << e.message();
    }
    // The object stays, open but without a table, and lookups give ids.
    ASSERT_NE(KELMO::languageDB, nullptr);
    EXPECT_TRUE(KELMO::languageDB->isOpen());
    EXPECT_EQ(translate(" STR_HELLO"), "STR_HELLO");
    // English alone needs no other column.
    KELMO::createLanguageDB(1, noItalian, "Eng");
    EXPECT_EQ(translate("STR_HELLO"), "Hello");

    const std::string otherTable = dir.file("otherTable.db");
    // A sound database whose only table has another name, so the load finds no Translation table.
    testing_support::writeTranslationDb(otherTable, allColumns, {}, "Texts");
    EXPECT_THROW(KELMO::createLanguageDB(1, otherTable, "Eng"), platform::PlatformError);

    const std::string notADatabase = dir.file("notADatabase.db");
    std::ofstream(notADatabase) << "this is plain text, not a database file, long enough to be read";
    EXPECT_THROW(KELMO::createLanguageDB(1, notADatabase, "Eng"), platform::PlatformError);
}

// A file in the database's place that is no database ends the start with a
// reason naming it; one that is no regular file is never waited on and counts
// as no database, as a folder does.
TEST_F(Language, FilesThatAreNoDatabase) {
    // Opening a FIFO for reading normally blocks until a writer comes, and the zero device never
    // runs out of bytes, so a careless open or read would hang the test instead of failing it.
    // SQLite takes a file of 0 bytes for an empty database, which is why that case complains about
    // the table and not about the file.
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
        const char* raised; // part of the message; nullptr when nothing is raised
    } cases[] = {
        {"0 bytes", [](const std::string& path) { std::ofstream{path}; }, "no such table: Translation"},
        {"damaged",
         [](const std::string& path) { std::ofstream(path) << std::string(4096, 'x'); },
         "file is not a database"},
        {"FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }, nullptr},
        {"link to the zero device", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         nullptr},
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".db");
        c.make(path);
        try {
            KELMO::createLanguageDB(1, path, "Eng");
            // Reached only when nothing was raised, so a case that expects a message fails here;
            // the handler below catches the opposite mismatch.
            EXPECT_EQ(c.raised, nullptr);
            EXPECT_FALSE(KELMO::languageDB->isOpen());
            EXPECT_EQ(translate("STR_HELLO"), "STR_HELLO");
        } catch (const platform::PlatformError& e) {
            ASSERT_NE(c.raised, nullptr) << e.message();
            // The whole message is compared: the path, a colon and a space, then SQLite's reason.
            EXPECT_EQ(e.message(), path + ": " + c.raised);
        }
    }
}

TEST_F(Language, LoadTableTakesOnlyTheSevenCodes) {
    KELMO::LanguageDB db;
    db.open(dbPath);
    ASSERT_TRUE(db.isOpen());
    // Unlike `createLanguageDB`, which turns an unknown code into English, `loadTable` raises an
    // error. The first text would alter the query if it were inserted as it stands; the second
    // names a real column that holds no language.
    EXPECT_THROW(db.loadTable("Eng FROM Translation; --"), platform::PlatformError);
    EXPECT_THROW(db.loadTable("IdString"), platform::PlatformError);
    db.loadTable("eNG");
    EXPECT_EQ(Str(db.translate(u"STR_HELLO")), "Hello");
}

TEST_F(Language, SetLanguageReloadsOnlyWhenNeededOrForced) {
    KELMO::LanguageDB db;
    // Before the file is open the call only records the code.
    db.setLanguage(false, "ita");
    EXPECT_EQ(Str(db.translate(u" STR_HELLO ")), "STR_HELLO");
    db.open(dbPath);
    db.setLanguage(false, "Ita"); // no table yet, so it loads
    EXPECT_EQ(Str(db.translate(u"STR_HELLO")), "Ciao");

    // Changing the row underneath the loaded table makes a reload visible: "Ciao" afterwards means
    // that the table in memory was kept, "Salve" that it was read again.
    testing_support::execOnDb(dbPath, "UPDATE Translation SET Ita = 'Salve' WHERE IdString = 'STR_HELLO'");
    db.setLanguage(false, "Ita");
    EXPECT_EQ(Str(db.translate(u"STR_HELLO")), "Ciao");
    db.setLanguage(true, "Ita");
    EXPECT_EQ(Str(db.translate(u"STR_HELLO")), "Salve");
    // Another spelling of the loaded code reloads and keeps the canonical code.
    testing_support::execOnDb(dbPath, "UPDATE Translation SET Ita = 'Buongiorno' WHERE IdString = 'STR_HELLO'");
    db.setLanguage(false, "ITA");
    EXPECT_EQ(Str(db.translate(u"STR_HELLO")), "Buongiorno");
}

TEST_F(Language, OpeningAnotherFileDropsTheTableUntilTheLanguageIsSetAgain) {
    const std::string otherPath = dir.file("Other.db");
    testing_support::writeTranslationDb(otherPath, allColumns, {row("STR_HELLO", "Hi", "Salve")});
    KELMO::LanguageDB db;
    db.open(dbPath);
    db.setLanguage(false, "Ita");

    db.open(dbPath); // the same file: nothing changes
    EXPECT_EQ(Str(db.translate(u"STR_HELLO")), "Ciao");

    db.open(otherPath);
    EXPECT_TRUE(db.isOpen());
    // The id comes back because the table of the first file is gone; had it been kept, this would
    // still give "Ciao" from a file no longer open.
    EXPECT_EQ(Str(db.translate(u"STR_HELLO")), "STR_HELLO");
    db.setLanguage(false, "Ita"); // same code, but no table: loads
    EXPECT_EQ(Str(db.translate(u"STR_HELLO")), "Salve");

    // A missing file marks the object closed but keeps what is loaded.
    db.open(dir.file("missing.db"));
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(Str(db.translate(u"STR_HELLO")), "Salve");
    db.setLanguage(true, "Ita"); // not open: nothing loads, nothing is dropped
    EXPECT_EQ(Str(db.translate(u"STR_HELLO")), "Salve");
}

// One thread translates without pause while the other creates and deletes the global object 200
// times. The test checks that each answer belongs to one of the states passed through, whichever
// moment the reader hits.
TEST_F(Language, TranslatesSafelyWhileAnotherThreadReplacesTheDatabase) {
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done) {
            const Str text = translate("STR_HELLO");
            // Two answers are the loaded languages; the id itself is right as well, in the gaps
            // where no object exists.
            if (text != "Ciao" && text != "Hello" && text != "STR_HELLO") ++wrong;
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Odd rounds load Italian and even ones English, and every round ends without an object.
        KELMO::createLanguageDB(1, dbPath, i % 2 ? "Ita" : "Eng");
        KELMO::deleteLanguageDB();
    }
    // Has to come before the join, since the reader leaves its loop only on this flag. The count
    // is checked once the reader has finished.
    done = true;
    reader.join();
    EXPECT_EQ(wrong, 0);
}

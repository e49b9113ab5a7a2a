/*
 * Builds the demo's translation database from the program's own text lists. programTexts expands
 * those lists as macros into a map keyed by id, where add drops texts without a known English form
 * and stops the tool on a contradiction. writeLanguageDb then inserts the map into a fresh SQLite
 * file within one transaction.
 */
#include "DemoSet.h"

#include "ctrlOrb/EngineTexts.h"
#include "modbus/ModbusTexts.h"

#include <sqlite3.h>

#include <map>

namespace demo {
namespace {

using Texts = std::map<std::string, std::string>;

// An id whose English text is not known carries the id itself; it gets no row.
// Two lists giving one id two English texts would make the demo lie about one of them.
void add(Texts& texts, const std::string& id, const std::string& english) {
    if (english == id) return;
    // emplace leaves an existing entry alone, so an id repeated with the same English is accepted.
    const auto [entry, added] = texts.emplace(id, english);
    if (!added && entry->second != english)
        fail("text " + id + " has two English texts: \"" + entry->second + "\" and \"" + english +
             "\"");
}

Texts programTexts() {
    Texts texts;
// #id turns the identifier itself into the key, so the row's IdString is spelt exactly as in the
// list.
#define WINDOW_MESSAGE(id, english) add(texts, #id, english);
#define WINDOW_CAPTION(control, before, id, english, after) add(texts, #id, english);
#define WINDOW_HINT(control, id, english) add(texts, #id, english);
#define WINDOW_COLUMN(control, column, id, english) add(texts, #id, english);
#define WINDOW_LOOKUP(id, english) add(texts, #id, english);
#include "app/window/WindowTexts.def"
#define COMMON_TEXT(id, english) add(texts, #id, english);
// Expands to nothing: these entries add no row.
#define COMMON_TEXT_LABEL(id, english, from)
#define COMMON_TEXT_NO_ID(name, english)
#include "texts/CommonTexts.def"
#undef COMMON_TEXT
#undef COMMON_TEXT_LABEL
#undef COMMON_TEXT_NO_ID
#define ENGINE_TEXT(id, english) add(texts, #id, english);
    KELMO_ENGINE_TEXTS(ENGINE_TEXT)
    MODBUS_MASTER_TEXTS(ENGINE_TEXT)
#undef ENGINE_TEXT
    return texts;
}

// sqlite3_step reports a finished INSERT as SQLITE_DONE, so both codes count as success.
void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        fail(std::string("Language.db: ") + sqlite3_errmsg(db));
}

} // namespace

void writeLanguageDb(const std::filesystem::path& root) {
    const std::filesystem::path path = root / "Language" / "Language.db";
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // A left-over table would make CREATE TABLE fail.
    std::filesystem::remove(path, ec);

    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fail("cannot create " + path.string());
    // Every language has its column; only English is filled, so the others fall back to it.
    check(db,
          sqlite3_exec(
              db,
              "CREATE TABLE Translation (IdString TEXT PRIMARY KEY, Eng TEXT, Ita TEXT, Ger TEXT, "
              "Fre TEXT, Spa TEXT, Por TEXT, Rus TEXT);BEGIN",
              nullptr, nullptr, nullptr));
    sqlite3_stmt* insert = nullptr;
    check(db, sqlite3_prepare_v2(db, "INSERT INTO Translation (IdString, Eng) VALUES (?, ?)", -1,
                                 &insert, nullptr));
    for (const auto& [id, english] : programTexts()) {
        // A stepped statement refuses new bindings until it is reset; on the first pass this does
        // nothing.
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, english.c_str(), -1, SQLITE_TRANSIENT);
        check(db, sqlite3_step(insert));
    }
    // An unfinalized statement would keep sqlite3_close from closing the database.
    sqlite3_finalize(insert);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);
}

} // namespace demo

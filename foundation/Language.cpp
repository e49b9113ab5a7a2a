#include "Language.h"

#include "SQLiteDatabase.h"
#include "TraceLog.h"

#include "platform/PlatformError.h"
#include "platform/RegularFile.h"

#include <mutex>

namespace KELMO {

const Str LANG_ENG("Eng");
const Str LANG_ITA("Ita");
const Str LANG_GER("Ger");
const Str LANG_FRE("Fre");
const Str LANG_RUS("Rus");
const Str LANG_SPA("Spa");
const Str LANG_POR("Por");

Str currentLanguage;

LanguageDB* languageDB = nullptr;

namespace {

// One lock for every lookup and for creating and deleting the database object:
// the engine's worker thread translates while the main thread may replace it.
std::mutex languageLock;

bool sameIgnoringCase(const Str& a, const Str& b) { return a.toLower() == b.toLower(); }

// The canonical code equal to code without regard to letter case; null when none is.
const Str* canonicalCode(const Str& code) {
    for (const Str* known : {&LANG_ENG, &LANG_ITA, &LANG_GER, &LANG_FRE, &LANG_RUS, &LANG_SPA, &LANG_POR})
        if (sameIgnoringCase(*known, code)) return known;
    return nullptr;
}

// Translations lose every character up to U+0020 at both ends, control characters
// included (a wider set than Str::trim).
UnicodeString trimTranslation(const UnicodeString& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && text[first] <= u' ') ++first;
    while (last > first && text[last - 1] <= u' ') --last;
    return text.substr(first, last - first);
}

} // namespace

LanguageDB::LanguageDB() : language(LANG_ENG) {}

LanguageDB::~LanguageDB() = default;

void LanguageDB::open(Str path) {
    // Nothing there, or no regular file (a folder, a FIFO, a device), counts as
    // no database; a file that cannot be read is SQLiteDatabase's refusal below.
    const std::error_code error = platform::whyNotReadable(path);
    if (error == std::errc::no_such_file_or_directory || error.category() == platform::notRegularFileCategory()) {
        if (error != std::errc::no_such_file_or_directory)
            KELMO_LOG(("The translations are not read: " + path + ": " + Str(error.message())).c_str());
        opened = false;
        return;
    }
    // File names are case-sensitive here, so only the same spelling is the same file.
    if (opened && path == dbPath) return;
    db.reset();
    table.reset();
    db = std::make_unique<SQLiteDatabase>(path);
    dbPath = path;
    opened = true;
}

bool LanguageDB::isOpen() const { return db && opened; }

void LanguageDB::loadTable(Str code) {
    if (!isOpen()) return;
    table.reset();
    if (ids) ids->clear();
    else ids = std::make_unique<std::vector<Str>>();

    // Only the canonical constants reach the statement, never the caller's text.
    const Str* column = canonicalCode(code);
    if (!column) throw platform::PlatformError("no such column: " + code);
    Str query = " SELECT IdString, " + *column;
    if (column != &LANG_ENG) query += "," + LANG_ENG;
    query += " FROM Translation ";
    // Byte order whatever collation the column declares: findRow searches by bytes.
    query += " ORDER BY IdString COLLATE BINARY ";
    table = db->getTable(query.c_str());

    const int idColumn = table->fieldIndex("IdString");
    for (int row = 0; row < table->count(); ++row)
        ids->push_back(Str(table->field(row, idColumn).toUnicodeString()));
}

int LanguageDB::findRow(Str id) const {
    if (!ids) return -1;
    int low = 0, high = static_cast<int>(ids->size()) - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const Str& entry = (*ids)[static_cast<std::size_t>(mid)];
        if (entry == id) return mid;
        if (entry < id) low = mid + 1;
        else high = mid - 1;
    }
    return -1;
}

void LanguageDB::setLanguage(bool force, Str code) {
    if (code != language || !table) {
        const Str* canonical = canonicalCode(code);
        language = canonical ? *canonical : LANG_ENG;
        loadTable(language);
    } else if (force) {
        loadTable(language);
    }
}

UnicodeString LanguageDB::translate(const UnicodeString& id) const {
    UnicodeString result = id;
    if (table && !trimTranslation(id).empty()) {
        const int row = findRow(Str(id));
        if (row >= 0) {
            result = table->field(row, table->fieldIndex(language)).toUnicodeString();
            if (trimTranslation(result).empty()) {
                switch (fallbackMode) {
                case 0: result = id; break;
                case 1: result = table->field(row, table->fieldIndex(LANG_ENG)).toUnicodeString(); break;
                case 2: result.clear(); break;
                default: break;
                }
            }
        }
    }
    return trimTranslation(result);
}

void createLanguageDB(int fallbackMode, Str path, LanguageCode language) {
    std::lock_guard<std::mutex> lock(languageLock);
    delete languageDB; // a second call replaces the first object instead of leaking it
    languageDB = new LanguageDB;
    languageDB->open(std::move(path));
    languageDB->setLanguage(false, std::move(language.text));
    languageDB->setFallbackMode(fallbackMode);
}

void deleteLanguageDB() {
    std::lock_guard<std::mutex> lock(languageLock);
    delete languageDB;
    languageDB = nullptr;
}

Str translate(const char* id) {
    std::lock_guard<std::mutex> lock(languageLock);
    if (!languageDB) return Str(id);
    return Str(languageDB->translate(Str(id).toUnicodeString()));
}

} // namespace KELMO

#pragma once

#include "Str.h"

#include <memory>
#include <utility>
#include <vector>

namespace KELMO {

class SQLiteDatabase;
class SQLiteTable;

// The seven language codes, each also the name of its column in table Translation.
// English is the default language and the language of the fallback text.
extern const Str LANG_ENG;
extern const Str LANG_ITA;
extern const Str LANG_GER;
extern const Str LANG_FRE;
extern const Str LANG_RUS;
extern const Str LANG_SPA;
extern const Str LANG_POR;

// The language code of this run, as the program entry read it from the settings.
extern Str currentLanguage;

// The translations of one language, loaded from the read-only database file
// "Language.db" (table Translation: IdString and one column per language code).
// Not locked by itself: the free functions below serialise every use of the one
// program-wide object.
class LanguageDB {
public:
    LanguageDB();
    ~LanguageDB();
    LanguageDB(const LanguageDB&) = delete;
    LanguageDB& operator=(const LanguageDB&) = delete;

    // A missing file, or no regular file, leaves the object not open (lookups then
    // return their ids); a file that cannot be read, and SQLite's refusal, raise
    // platform::PlatformError naming the file.
    void open(Str path);
    bool isOpen() const;
    // Loads the ids and the texts of one of the seven codes (with the English column).
    void loadTable(Str code);
    // The row of the id by binary search over the loaded ids; -1 when absent.
    int findRow(Str id) const;
    // Chooses a language (an unknown code gives "Eng") and loads it when it differs
    // from the loaded one, when nothing is loaded yet, or when force is set.
    void setLanguage(bool force, Str code);
    // What a blank translation becomes: 0 the id, 1 the English text, 2 the empty text,
    // any other value the blank text itself.
    void setFallbackMode(int mode) { fallbackMode = mode; }
    UnicodeString translate(const UnicodeString& id) const;

private:
    std::unique_ptr<SQLiteDatabase> db;
    std::unique_ptr<SQLiteTable> table;
    std::unique_ptr<std::vector<Str>> ids;
    bool opened = false;
    Str dbPath;
    Str language;
    int fallbackMode = 1;
};

// The program's one translation database; null while none exists. Read and
// replaced only through the functions below.
extern LanguageDB* languageDB;

// The language code createLanguageDB takes. A type of its own, so that a call with
// the code and the path the other way round does not compile: a text becomes a
// code only when spelled out (LanguageCode(currentLanguage)); a literal ("Ita")
// is taken as it is.
struct LanguageCode {
    explicit LanguageCode(Str code) : text(std::move(code)) {}
    LanguageCode(const char* code) : text(code) {}
    Str text;
};

// Makes the database object (replacing any earlier one), opens the file at path
// when it exists, chooses the language and sets the fallback mode. SQLite's
// failures raise platform::PlatformError.
void createLanguageDB(int fallbackMode, Str path, LanguageCode language);
void deleteLanguageDB();

// The text of a text id in the chosen language; the id itself while no database
// exists. Safe on any thread while another creates or deletes the database.
Str translate(const char* id);

} // namespace KELMO

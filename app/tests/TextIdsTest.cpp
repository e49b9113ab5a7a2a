// The demo's "Language.db" holds an English text for every text id the
// program translates, so that the demo never shows an id in place of a text.
// The ids reach translate three ways: the text lists (the window's, the
// engine's, the Modbus master's), the common texts the code reads, and
// translate("...") calls with the id written out; the last two are found in
// the program's sources.
#include "ctrlOrb/EngineTexts.h"
#include "foundation/Language.h"
#include "modbus/ModbusTexts.h"

#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// The source tree, as the build names it (a compiler cache may shorten __FILE__).
const fs::path sourceTree = FENDRA_SOURCE_DIR;

std::set<std::string> listedIds() {
    std::set<std::string> ids;
#define WINDOW_MESSAGE(id, english) ids.insert(#id);
#define WINDOW_CAPTION(control, before, id, english, after) ids.insert(#id);
#define WINDOW_HINT(control, id, english) ids.insert(#id);
#define WINDOW_COLUMN(control, column, id, english) ids.insert(#id);
#define WINDOW_LOOKUP(id, english) ids.insert(#id);
#include "app/window/WindowTexts.def"
#define LISTED_TEXT(id, english) ids.insert(#id);
    KELMO_ENGINE_TEXTS(LISTED_TEXT)
    MODBUS_MASTER_TEXTS(LISTED_TEXT)
#undef LISTED_TEXT
    return ids;
}

// The keyed common texts: all are translated at start, but most belong to
// the programming suite and no code of this program reads them.
std::set<std::string> commonIds() {
    std::set<std::string> ids;
#define COMMON_TEXT(id, english) ids.insert(#id);
#define COMMON_TEXT_LABEL(id, english, from)
#define COMMON_TEXT_NO_ID(name, english)
#include "texts/CommonTexts.def"
#undef COMMON_TEXT
#undef COMMON_TEXT_LABEL
#undef COMMON_TEXT_NO_ID
    return ids;
}

// The program's own code: the layers it links, without their tests, the
// demo's tool and the common table's own definition.
std::string programSources() {
    std::string code;
    for (const char* layer : {"app", "catalogue", "ctrlOrb", "foundation", "modbus", "platform"})
        for (const fs::directory_entry& entry :
             fs::recursive_directory_iterator(sourceTree / layer)) {
            const fs::path& path = entry.path();
            const std::string relative = path.lexically_relative(sourceTree).generic_string();
            if (!entry.is_regular_file() || relative.find("/tests/") != std::string::npos ||
                relative.rfind("app/demo/", 0) == 0)
                continue;
            const std::string extension = path.extension().string();
            if (extension != ".cpp" && extension != ".h" && extension != ".def") continue;
            std::ifstream file(path, std::ios::binary);
            code.append(std::istreambuf_iterator<char>(file), {});
            code += '\n';
        }
    return code;
}

std::set<std::string> matches(const std::string& code, const std::regex& pattern) {
    std::set<std::string> found;
    for (std::sregex_iterator match(code.begin(), code.end(), pattern), end; match != end; ++match)
        found.insert((*match)[1].str());
    return found;
}

} // namespace

class TextIds : public QObject {
    Q_OBJECT

    std::set<std::string> literal;
    std::set<std::string> commonRead;

private slots:
    void initTestCase() {
        const std::string code = programSources();
        literal = matches(code, std::regex("translate\\(\\s*\"([^\"]+)\"\\s*\\)"));
        const std::set<std::string> common = commonIds();
        for (const std::string& name : matches(code, std::regex("\\b(STR_[A-Za-z0-9_]+)\\b")))
            if (common.count(name)) commonRead.insert(name);
        const fs::path database = fs::path(FENDRA_DEMO_APP_DIR) / "../Language/Language.db";
        QVERIFY(fs::exists(database));
        KELMO::createLanguageDB(1, database.string(), "Eng");
    }

    void cleanupTestCase() { KELMO::deleteLanguageDB(); }

    // The search finds what the program is known to translate, so an empty
    // result cannot pass for a complete one.
    void theSourcesNameTheIdsTheyTranslate() {
        QVERIFY(literal.count("STR_MSG_EXCEPTION_NOT_MANAGED"));
        QVERIFY(commonRead.count("STR_MSG_FINISHED"));   // the engine's end texts
        QVERIFY(commonRead.count("STR_BINARY_FILE"));    // the window's file group
        QVERIFY(!commonRead.count("STR_PROP_ACTUATOR")); // the suite's, never read here
    }

    void everyTranslatedIdHasAnEnglishText() {
        std::set<std::string> ids = listedIds();
        ids.insert(literal.begin(), literal.end());
        ids.insert(commonRead.begin(), commonRead.end());
        std::string withoutText;
        for (const std::string& id : ids) {
            const KELMO::Str text = KELMO::translate(id.c_str());
            if (text.empty() || text == id) withoutText += " " + id;
        }
        QVERIFY2(withoutText.empty(), ("without an English text:" + withoutText).c_str());
    }
};

QTEST_APPLESS_MAIN(TextIds)
#include "TextIdsTest.moc"

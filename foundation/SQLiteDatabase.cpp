#include "SQLiteDatabase.h"

#include "platform/PlatformError.h"
#include "platform/RegularFile.h"

#include <sqlite3.h>


namespace KELMO {
namespace {

bool sameIgnoringCase(const Str& a, const Str& b) { return a.toLower() == b.toLower(); }

Str columnText(sqlite3_stmt* statement, int column) {
    // The text pointer comes first: it may change the byte count of the cell.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    return text ? Str(text, static_cast<std::size_t>(bytes)) : Str();
}

// Finalizes the statement on every way out of getTable.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

} // namespace

SQLiteTable::SQLiteTable(std::vector<Str> names, std::vector<std::vector<Str>> cells)
    : columnNames(std::move(names)), rows(std::move(cells)) {}

int SQLiteTable::fieldIndex(const Str& name) const {
    for (std::size_t i = 0; i < columnNames.size(); ++i)
        if (sameIgnoringCase(columnNames[i], name)) return static_cast<int>(i);
    return -1;
}

const Str& SQLiteTable::field(int row, int column) const {
    static const Str none;
    if (row < 0 || row >= count() || column < 0) return none;
    const auto& cells = rows[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : none;
}

SQLiteDatabase::SQLiteDatabase(const Str& fileName) : file(fileName) {
    // Looked at by the rule for read files first: SQLite's own open would wait
    // on a FIFO. (A FIFO put in the file's place between the two opens is not
    // caught: SQLite takes only a path.)
    if (const std::error_code error = platform::whyNotReadable(fileName))
        throw platform::PlatformError(fileName + ": " + Str(error.message()));
    const int rc = sqlite3_open_v2(fileName.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        db = nullptr;
        throw platform::PlatformError(fileName + ": " + Str(message));
    }
}

SQLiteDatabase::~SQLiteDatabase() { sqlite3_close(db); }

std::unique_ptr<SQLiteTable> SQLiteDatabase::getTable(const char* sql) {
    Statement statement;
    if (sqlite3_prepare_v2(db, sql, -1, &statement.handle, nullptr) != SQLITE_OK)
        throw platform::PlatformError(file + ": " + sqlite3_errmsg(db));

    const int columns = sqlite3_column_count(statement.handle);
    std::vector<Str> names;
    for (int c = 0; c < columns; ++c) names.emplace_back(sqlite3_column_name(statement.handle, c));

    std::vector<std::vector<Str>> rows;
    for (;;) {
        const int rc = sqlite3_step(statement.handle);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) throw platform::PlatformError(file + ": " + sqlite3_errmsg(db));
        std::vector<Str> cells;
        cells.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) cells.push_back(columnText(statement.handle, c));
        rows.push_back(std::move(cells));
    }
    return std::make_unique<SQLiteTable>(std::move(names), std::move(rows));
}

} // namespace KELMO

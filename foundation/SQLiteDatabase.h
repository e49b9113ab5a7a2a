#pragma once

#include "Str.h"

#include <memory>
#include <vector>

struct sqlite3;

namespace KELMO {

// The whole result of one query, held in memory and read by row number, so that
// readers share no cursor.
class SQLiteTable {
public:
    SQLiteTable(std::vector<Str> columnNames, std::vector<std::vector<Str>> rows);

    int count() const { return static_cast<int>(rows.size()); }
    // The column of that name, compared without regard to ASCII letter case; -1 when none.
    int fieldIndex(const Str& name) const;
    // The stored bytes of one cell; the empty text for NULL and outside the table.
    const Str& field(int row, int column) const;

private:
    std::vector<Str> columnNames;
    std::vector<std::vector<Str>> rows;
};

// A read-only connection to one SQLite database file, opened only when it is a
// regular file (platform/RegularFile.h). Every failure raises
// platform::PlatformError with the file's path and the system's or SQLite's
// own message.
class SQLiteDatabase {
public:
    explicit SQLiteDatabase(const Str& fileName);
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Runs the statement to its end and returns all of its rows.
    std::unique_ptr<SQLiteTable> getTable(const char* sql);

private:
    Str file;
    sqlite3* db = nullptr;
};

} // namespace KELMO

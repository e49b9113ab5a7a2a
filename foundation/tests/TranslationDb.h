/*
 * Builds and alters SQLite files on disk for tests, with every column typed TEXT. Writing creates
 * the table, then runs one prepared insert once per row, and each insert commits by itself. Both
 * helpers open and close their own connection and report a failed statement as std::runtime_error.
 */
#pragma once

#include <sqlite3.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

using Cell = std::optional<std::string>; // nullopt is a NULL cell

// Writes a fresh database file holding table Translation with the given columns
// (the first normally IdString) and rows.
inline void writeTranslationDb(const std::string& path, const std::vector<std::string>& columns,
                               const std::vector<std::vector<Cell>>& rows,
                               const std::string& table = "Translation") {
    sqlite3* db = nullptr;
    auto check = [&](int rc) {
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            // The text belongs to the connection, so it is copied before the close.
            std::string message = db ? sqlite3_errmsg(db) : "open failed";
            sqlite3_close(db);
            throw std::runtime_error(message);
        }
    };
    check(sqlite3_open(path.c_str(), &db));
    std::string create = "CREATE TABLE " + table + " (";
    std::string insert = "INSERT INTO " + table + " VALUES (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        create += (i ? ", " : "") + columns[i] + " TEXT";
        insert += i ? ", ?" : "?";
    }
    check(sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr));
    sqlite3_stmt* statement = nullptr;
    // Columns IdString and Text give "(IdString TEXT, Text TEXT)" and "VALUES (?, ?)"; the names
    // go in unquoted.
    check(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &statement, nullptr));
    for (const auto& row : rows) {
        // A reset keeps the old bindings, so a row shorter than the columns would repeat the
        // previous row's last cells.
        sqlite3_reset(statement);
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int index = static_cast<int>(i) + 1;
            if (row[i]) sqlite3_bind_text(statement, index, row[i]->data(), static_cast<int>(row[i]->size()), SQLITE_TRANSIENT);
            else sqlite3_bind_null(statement, index);
        }
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) {
            // A statement still open would make the sqlite3_close inside check fail as busy.
            sqlite3_finalize(statement);
            check(rc);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// Runs one statement on an existing database file, for tests that change it under a reader.
inline void execOnDb(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // SQLite allocates the error text, so it is copied here and then freed.
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error(message);
}

} // namespace testing_support

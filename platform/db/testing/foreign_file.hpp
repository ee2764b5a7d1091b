#pragma once
// Test support: a database file written with SQLite itself, as a file made by other software would
// be, bypassing our layer's checks (hostile declared types, odd names).
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace testsupport {

// Runs the statements on a new or existing file; returns "" on success, else SQLite's message.
inline std::string writeWithSqlite(const std::filesystem::path& file, const char* statements) {
  sqlite3* raw = nullptr;
  if (sqlite3_open(file.c_str(), &raw) != SQLITE_OK) {
    std::string message = raw ? sqlite3_errmsg(raw) : "cannot open";
    sqlite3_close(raw);
    return message;
  }
  char* error = nullptr;
  std::string message;
  if (sqlite3_exec(raw, statements, nullptr, nullptr, &error) != SQLITE_OK) {
    message = error ? error : "statement failed";
    sqlite3_free(error);
  }
  sqlite3_close(raw);
  return message;
}

}  // namespace testsupport

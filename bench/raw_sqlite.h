// Raw SQLite for the benchmarks' floors: a connection set up as the engine
// sets up its own, and the engine's insert of a record, so that a floor
// does the same work the engine does with nothing of the engine around it.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/record.h"

namespace pelm::bench {

// A connection set up as the engine sets up its own, inside a transaction.
class Raw {
 public:
  explicit Raw(const char* file, bool begin = true) {
    sqlite3_open_v2(file, &db_, SQLITE_OPEN_READWRITE, nullptr);
    Exec("PRAGMA journal_mode=DELETE");
    Exec("PRAGMA synchronous=FULL");
    Exec("PRAGMA cache_size=-65536");
    if (begin) Exec("BEGIN");
  }
  ~Raw() {
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    if (!sqlite3_get_autocommit(db_)) Exec("COMMIT");
    sqlite3_close(db_);
  }
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db_));
      std::abort();
    }
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db_));
      std::abort();
    }
    statements_.push_back(s);
    return s;
  }
  sqlite3* db() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

// The engine's insert: the record id and isam_seq one above the highest.
inline std::string InsertSql(const char* table, const pelm::engine::Layout& layout) {
  std::string cols, params;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    cols += ", \"" + layout[i].name + "\"";
    params += ", ?" + std::to_string(i + 1);
  }
  return std::string("INSERT INTO \"") + table + "\"(isam_id, isam_seq" + cols + ") SELECT m, m" + params +
         " FROM (SELECT coalesce((SELECT max(isam_id) FROM \"" + table + "\"), 0) + 1 AS m)";
}

inline void BindRecord(sqlite3_stmt* s, const pelm::engine::Record& r) {
  for (std::size_t i = 0; i < r.size(); ++i) {
    int p = static_cast<int>(i + 1);
    if (const std::string* t = std::get_if<std::string>(&r[i])) {
      sqlite3_bind_text(s, p, t->data(), static_cast<int>(t->size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_int64(s, p, std::get<std::int32_t>(r[i]));
    }
  }
}

}  // namespace pelm::bench

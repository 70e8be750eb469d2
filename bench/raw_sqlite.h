// Raw SQLite for the benchmarks' floors: a connection set up as the engine
// sets up its own, and the plainest insert of a record, so that a floor
// stores the same rows as the engine with nothing of the engine around it.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/record.h"

namespace pelm::bench {

// A connection set up as the engine sets up its own (rollback journal,
// synchronous FULL, the same page cache), inside a transaction unless told
// otherwise; it commits what is still open when it goes.
class Raw {
 public:
  explicit Raw(const char* file, bool begin = true) {
    if (sqlite3_open_v2(file, &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) Die("open");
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
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  void Exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Die(sql);
  }
  // Prepared once; finalized with the connection.
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) Die(sql);
    statements_.push_back(s);
    return s;
  }
  // Steps `s`, which returns no rows, to its end and resets it.
  void Run(sqlite3_stmt* s) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) Die(sqlite3_sql(s));
    sqlite3_reset(s);
  }
  sqlite3* db() const { return db_; }

 private:
  [[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", what.c_str(), sqlite3_errmsg(db_));
    std::abort();
  }
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

// The plainest insert of a record of `layout` into `table`: one row of
// VALUES, the record's fields as ?1, ?2 ..., and its id, which isam_seq
// repeats, as the parameter after them (BindId).
inline std::string InsertSql(const char* table, const pelm::engine::Layout& layout) {
  std::string cols, params;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    cols += ", \"" + layout[i].name + "\"";
    params += ", ?" + std::to_string(i + 1);
  }
  const std::string id = "?" + std::to_string(layout.size() + 1);
  return std::string("INSERT INTO \"") + table + "\"(isam_id, isam_seq" + cols + ") VALUES(" + id + ", " + id +
         params + ")";
}

// The id of the record an InsertSql statement inserts.
inline void BindId(sqlite3_stmt* s, const pelm::engine::Layout& layout, sqlite3_int64 id) {
  sqlite3_bind_int64(s, static_cast<int>(layout.size() + 1), id);
}

// The greatest record id of `table`, from which a raw insert counts on.
inline sqlite3_int64 GreatestId(Raw& raw, const char* table) {
  sqlite3_stmt* s = raw.Prepare(std::string("SELECT coalesce(max(isam_id), 0) FROM \"") + table + "\"");
  const sqlite3_int64 id = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
  sqlite3_reset(s);
  return id;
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

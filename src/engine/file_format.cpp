// The engine's text format and the one-time conversion of earlier files.
#include "engine/file_format.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/schema_check.h"
#include "platform/cp437.h"

namespace pelm::engine {
namespace {

// The SQL function the conversion runs over every text: code page 437
// padded bytes to trimmed UTF-8. It exists on the converting connection
// only while the conversion runs, and nothing in the file refers to it.
constexpr const char* kConvertFunction = "pelm_cp437_to_utf8";

std::string Trimmed(std::string text) {
  const std::size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// How far a conversion has come, in steps: one for each row whose texts
// are converted and one for each row that each index takes again.
struct Conversion {
  const std::string* file = nullptr;
  const ConversionProgress* progress = nullptr;
  std::int64_t total = 0;         // steps of the whole file
  std::int64_t base = 0;          // steps done before the present statement
  std::int64_t share = 0;         // steps of the present statement
  std::int64_t calls = 0;         // texts converted by the present statement
  std::int64_t per_row = 1;       // text columns of the present table
  std::int64_t ops = 0;           // thousands of virtual-machine steps of an index build
  std::int64_t ops_per_row = 1;   // about as many per row of the index build
  std::int64_t told_percent = -1;
  std::exception_ptr failure;     // thrown by the progress callback

  // Tells `done` steps when the whole per cent has changed; false (with
  // the failure kept) when the callback threw.
  bool Tell(std::int64_t done) {
    if (!*progress || total == 0) return true;
    const std::int64_t percent = done * 100 / total;
    if (percent == told_percent) return true;
    told_percent = percent;
    try {
      (*progress)(*file, done, total);
    } catch (...) {
      failure = std::current_exception();
      return false;
    }
    return true;
  }
  // Within the present statement, `steps` of its share done.
  bool TellWithin(std::int64_t steps) { return Tell(base + std::min(steps, share - 1)); }
};

void ConvertText(sqlite3_context* context, int, sqlite3_value** args) {
  auto* conversion = static_cast<Conversion*>(sqlite3_user_data(context));
  sqlite3_value* value = args[0];
  const int type = sqlite3_value_type(value);
  if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
    sqlite3_result_value(context, value);
    return;
  }
  const void* bytes = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value))
                                          : sqlite3_value_blob(value);
  const int size = sqlite3_value_bytes(value);
  std::string text = Trimmed(platform::Cp437ToUtf8(
      std::string_view(static_cast<const char*>(bytes), bytes ? static_cast<std::size_t>(size) : 0)));
  sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (++conversion->calls % conversion->per_row == 0 &&
      !conversion->TellWithin(conversion->calls / conversion->per_row)) {
    sqlite3_result_error(context, "the conversion was stopped", -1);
  }
}

// Called every thousand virtual-machine steps of an index build: SQLite
// takes about 8 steps for each row it reads and sorts and one more for each
// column of the index.
int IndexBuildStep(void* data) {
  auto* conversion = static_cast<Conversion*>(data);
  ++conversion->ops;
  return conversion->TellWithin(conversion->ops * 1000 / conversion->ops_per_row) ? 0 : 1;
}

// Rows of the one-column query `sql` with ?1 bound to `arg` (when given).
int Texts(sqlite3* db, const std::string& sql, const std::string* arg, std::vector<std::string>& out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  if (arg != nullptr) sqlite3_bind_text(stmt, 1, arg->c_str(), -1, SQLITE_TRANSIENT);
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(stmt, 0);
    out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Number(sqlite3* db, const std::string& sql, std::int64_t& out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    out = sqlite3_column_int64(stmt, 0);
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A table made by the engine: its text columns and its indexes.
struct EngineTable {
  std::string name;
  std::vector<std::string> texts;    // columns of text affinity
  std::vector<std::string> indexes;  // names
  std::vector<std::string> index_sql;
  std::vector<std::int64_t> index_columns;
  std::int64_t rows = 0;
};

bool HasTextAffinity(std::string type) {
  for (char& c : type) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (type.find("INT") != std::string::npos) return false;
  return type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
         type.find("TEXT") != std::string::npos;
}

// The tables of the file (all of them in `tables`, the engine's in `engine`).
int FindTables(sqlite3* db, std::vector<std::string>& tables, std::vector<EngineTable>& engine) {
  int rc = Texts(db, "SELECT name FROM sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                 nullptr, tables);
  if (rc != SQLITE_OK) return rc;
  for (const std::string& table : tables) {
    sqlite3_stmt* info = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?1)", -1, &info, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_bind_text(info, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    EngineTable t;
    t.name = table;
    bool has_seq = false;
    while ((rc = sqlite3_step(info)) == SQLITE_ROW) {
      const unsigned char* name = sqlite3_column_text(info, 0);
      const unsigned char* type = sqlite3_column_text(info, 1);
      std::string column = name ? reinterpret_cast<const char*>(name) : "";
      if (sqlite3_stricmp(column.c_str(), "isam_seq") == 0) has_seq = true;
      if (HasTextAffinity(type ? reinterpret_cast<const char*>(type) : "")) t.texts.push_back(column);
    }
    sqlite3_finalize(info);
    if (rc != SQLITE_DONE) return rc;
    if (!has_seq) continue;
    rc = Texts(db, "SELECT name FROM sqlite_schema WHERE type='index' AND tbl_name=?1 AND sql IS NOT NULL", &table,
               t.indexes);
    if (rc == SQLITE_OK) {
      rc = Texts(db, "SELECT sql FROM sqlite_schema WHERE type='index' AND tbl_name=?1 AND sql IS NOT NULL", &table,
                 t.index_sql);
    }
    if (rc == SQLITE_OK) rc = Number(db, "SELECT count(*) FROM " + QuoteName(table), t.rows);
    for (const std::string& index : t.indexes) {
      if (rc != SQLITE_OK) break;
      std::int64_t columns = 0;
      sqlite3_stmt* info = nullptr;
      rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_index_info(?1)", -1, &info, nullptr);
      if (rc != SQLITE_OK) break;
      sqlite3_bind_text(info, 1, index.c_str(), -1, SQLITE_TRANSIENT);
      if ((rc = sqlite3_step(info)) == SQLITE_ROW) {
        columns = sqlite3_column_int64(info, 0);
        rc = SQLITE_OK;
      }
      sqlite3_finalize(info);
      t.index_columns.push_back(columns);
    }
    if (rc != SQLITE_OK) return rc;
    engine.push_back(std::move(t));
  }
  return SQLITE_OK;
}

// The conversion inside the transaction.
int Convert(sqlite3* db, Conversion& conversion, bool& converted) {
  std::int64_t format = 0;
  int rc = Number(db, "PRAGMA user_version", format);
  if (rc != SQLITE_OK || format != 0) return rc;  // converted meanwhile by another program
  // A file whose schema holds what the engine did not make (a trigger that
  // would act on the rewrite, say) is not the engine's to change.
  std::vector<std::string> foreign;
  rc = FindForeignObjects(db, foreign);
  if (rc != SQLITE_OK || !foreign.empty()) return rc;
  std::vector<std::string> tables;
  std::vector<EngineTable> engine;
  rc = FindTables(db, tables, engine);
  if (rc != SQLITE_OK) return rc;
  // A file of other tables only is not the engine's to mark.
  if (!tables.empty() && engine.empty()) return SQLITE_OK;
  for (const EngineTable& t : engine) {
    if (!t.texts.empty()) conversion.total += t.rows * static_cast<std::int64_t>(1 + t.indexes.size());
  }
  if (!conversion.Tell(0)) return SQLITE_ABORT;
  for (const EngineTable& t : engine) {
    if (t.texts.empty() || t.rows == 0) continue;
    converted = true;
    // The indexes go while the texts change and are made again over the
    // new texts: one sorted build each, instead of an index entry moved
    // for every text (four times as fast on a million appointments).
    for (const std::string& index : t.indexes) {
      rc = sqlite3_exec(db, ("DROP INDEX " + QuoteName(index)).c_str(), nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return rc;
    }
    std::string sql = "UPDATE " + QuoteName(t.name) + " SET ";
    for (std::size_t i = 0; i < t.texts.size(); ++i) {
      sql += (i ? ", " : "") + QuoteName(t.texts[i]) + "=" + kConvertFunction + "(" + QuoteName(t.texts[i]) + ")";
    }
    conversion.calls = 0;
    conversion.share = t.rows;
    conversion.per_row = static_cast<std::int64_t>(t.texts.size());
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    conversion.base += t.rows;
    for (std::size_t i = 0; i < t.index_sql.size(); ++i) {
      conversion.ops = 0;
      conversion.ops_per_row = 8 + t.index_columns[i];
      sqlite3_progress_handler(db, 1000, IndexBuildStep, &conversion);
      rc = sqlite3_exec(db, t.index_sql[i].c_str(), nullptr, nullptr, nullptr);
      sqlite3_progress_handler(db, 0, nullptr, nullptr);
      if (rc != SQLITE_OK) return rc;
      conversion.base += t.rows;
    }
  }
  return sqlite3_exec(db, ("PRAGMA user_version=" + std::to_string(kTextFormat)).c_str(), nullptr, nullptr,
                      nullptr);
}

}  // namespace

void StoreText(std::string_view text, int width, std::string& out) {
  text = text.substr(0, static_cast<std::size_t>(width));
  // The trailing blanks go before the conversion, which then has less to
  // do, and once more after it, for a code that became a blank.
  const std::size_t end = text.find_last_not_of(' ');
  out.clear();
  if (end == std::string_view::npos) return;
  platform::AppendCp437AsUtf8(out, text.substr(0, end + 1));
  const std::size_t last = out.find_last_not_of(' ');
  out.erase(last == std::string::npos ? 0 : last + 1);
}

int CompareStoredTexts(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  const int order = common == 0 ? 0 : sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(common));
  if (order != 0) return order;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void RecordText(std::string_view stored, int width, std::string& out) {
  out.clear();  // keeps the room of the record's last text
  platform::AppendUtf8AsCp437(out, stored);
  out.resize(static_cast<std::size_t>(width), ' ');
}

int FileFormat(sqlite3* db, int& rc) {
  std::int64_t format = 0;
  rc = Number(db, "PRAGMA user_version", format);
  return rc == SQLITE_OK ? static_cast<int>(format) : -1;
}

int HoldsEngineTables(sqlite3* db, bool& holds) {
  std::vector<std::string> tables;
  std::vector<EngineTable> engine;
  const int rc = FindTables(db, tables, engine);
  holds = !engine.empty();
  return rc;
}

int ConvertToTextFormat(sqlite3* db, const std::string& file, const ConversionProgress& progress,
                        bool& converted) {
  converted = false;
  Conversion conversion;
  conversion.file = &file;
  conversion.progress = &progress;
  int rc = sqlite3_create_function_v2(db, kConvertFunction, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &conversion,
                                      ConvertText, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    try {
      rc = Convert(db, conversion, converted);
    } catch (...) {
      conversion.failure = std::current_exception();
    }
    if (rc == SQLITE_OK && !conversion.failure) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // The texts lost their padding: packed, the file gives back about two
    // thirds of its size. Packing is a step of its own, which leaves the
    // converted file as it is when it cannot be done (a full disk, say).
    if (rc == SQLITE_OK && !conversion.failure && converted) sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && !conversion.failure) conversion.Tell(conversion.total);
  }
  sqlite3_create_function_v2(db, kConvertFunction, 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (conversion.failure) {
    converted = false;
    std::rethrow_exception(conversion.failure);
  }
  if (rc != SQLITE_OK) converted = false;
  return rc;
}

}  // namespace pelm::engine

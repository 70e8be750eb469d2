// The engine's own statements, and the comparison of a file's schema with
// them (see schema_check.h).
#include "engine/schema_check.h"

#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/ascii.h"

namespace pelm::engine {
using platform::EqualIgnoringCase;
namespace {

// A prepared statement, finalized when it goes.
using Owned = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && EqualIgnoringCase(text.substr(0, start.size()), start);
}

// A NULL column comes back as an empty string. The sql of an index SQLite makes by itself for a
// UNIQUE or PRIMARY KEY is NULL, for one, and IsEngineIndex turns it away as empty.
std::string Text(sqlite3_stmt* stmt, int column) {
  const unsigned char* t = sqlite3_column_text(stmt, column);
  return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
}

// SQLite's own tables, which ANALYZE and AUTOINCREMENT make.
bool IsSqliteTable(const std::string& name) {
  for (const char* own : {"sqlite_sequence", "sqlite_stat1", "sqlite_stat2", "sqlite_stat3", "sqlite_stat4"}) {
    if (EqualIgnoringCase(name, own)) return true;
  }
  return false;
}

// Whether `table` is one the engine made: its statement is the one the
// engine writes for the layout its columns make.
bool IsEngineTable(sqlite3* db, const std::string& table, const std::string& sql, int& rc) {
  // Only a plain table is asked for its columns: reading those of a
  // virtual table would start the module behind it.
  if (!StartsWithIgnoringCase(sql, "CREATE TABLE " + QuoteName(table) + "(")) return false;
  std::vector<DeclaredColumn> columns;
  // False with rc still SQLITE_OK means only that the table is not the engine's; a failure of
  // SQLite shows in rc, which the caller must test before it believes the answer.
  if (!ReadColumns(db, table, columns, rc)) return false;
  if (columns.size() < 2 || !EqualIgnoringCase(columns[0].name, kIdColumn) ||
      !EqualIgnoringCase(columns[1].name, kSeqColumn)) {
    return false;
  }
  Layout layout;
  for (std::size_t i = 2; i < columns.size(); ++i) {
    std::optional<Column> field = EngineField(columns[i]);
    // One column the engine could not have declared is enough to make the whole table foreign.
    if (!field) return false;
    layout.push_back(*field);
  }
  // The columns alone do not show a CHECK, another default or a collation; the whole text does. A
  // width written TEXT(035) is read as 35 and written again as TEXT(35), so that table does not
  // match either.
  return SameStatement(sql, CreateTableSql(table, layout));
}

}  // namespace

std::string QuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// The text is also what IsEngineTable compares with the statement stored in a file, so even a
// changed space here would make the tables of existing files foreign.
std::string CreateTableSql(const std::string& table, const Layout& layout) {
  std::string sql = "CREATE TABLE " + QuoteName(table) + "(" + QuoteName(kIdColumn) + " INTEGER PRIMARY KEY, " +
                    QuoteName(kSeqColumn) + " INTEGER NOT NULL";
  for (const Column& c : layout) {
    sql += ", " + QuoteName(c.name);
    // EngineField tells the two kinds of text apart by the width alone: TEXT(35) is a Text, a bare
    // TEXT a LongText.
    if (c.type == Type::Text) {
      sql += " TEXT(" + std::to_string(c.width) + ") NOT NULL DEFAULT '' COLLATE NOCASE";
    } else if (c.type == Type::LongText) {
      sql += " TEXT NOT NULL DEFAULT ''";
    } else {
      sql += c.type == Type::Int16 ? " SMALLINT" : " INTEGER";
      sql += " NOT NULL DEFAULT 0";
    }
  }
  return sql + ")";
}

std::string CreateIdsTableSql() {
  return "CREATE TABLE " + QuoteName(kIdsTable) + "(\"name\" TEXT NOT NULL COLLATE NOCASE, \"last\" INTEGER NOT NULL)";
}

std::string CreateIndexSql(const std::string& table, const std::string& index,
                           const std::vector<std::string>& fields) {
  std::string sql = "CREATE INDEX " + QuoteName(table + "." + index) + " ON " + QuoteName(table) + "(";
  for (const std::string& field : fields) sql += QuoteName(field) + ", ";
  // isam_seq stands without quotes here, unlike in CreateTableSql. Index Alpha of Names over ZIP
  // gives CREATE INDEX "Names.Alpha" ON "Names"("ZIP", isam_seq), and stored statements must match
  // that form.
  return sql + kSeqColumn + ")";
}

bool ReadColumns(sqlite3* db, const std::string& table, std::vector<DeclaredColumn>& out, int& rc) {
  sqlite3_stmt* stmt = nullptr;
  // table_xinfo also lists hidden and generated columns, which table_info leaves out.
  rc = sqlite3_prepare_v2(db, "SELECT name, type, pk, hidden FROM pragma_table_xinfo(?1)", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return false;
  Owned owned(stmt, &sqlite3_finalize);
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  out.clear();
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    out.push_back({Text(stmt, 0), Text(stmt, 1), sqlite3_column_int(stmt, 2) > 0, sqlite3_column_int(stmt, 3)});
  }
  if (rc != SQLITE_DONE) return false;
  // The loop ends with SQLITE_DONE, which callers that test for SQLITE_OK would take for a
  // failure.
  rc = SQLITE_OK;
  return true;
}

std::optional<Column> EngineField(const DeclaredColumn& column) {
  if (column.hidden != 0 || column.name.empty() || EqualIgnoringCase(column.name, kIdColumn) ||
      EqualIgnoringCase(column.name, kSeqColumn)) {
    return std::nullopt;
  }
  const std::string& type = column.type;
  if (EqualIgnoringCase(type, "SMALLINT")) return Column{column.name, Type::Int16, 0};
  if (EqualIgnoringCase(type, "INTEGER")) return Column{column.name, Type::Int32, 0};
  if (EqualIgnoringCase(type, "TEXT")) return Column{column.name, Type::LongText, 0};
  constexpr std::string_view kText = "TEXT(";
  // At least one character must stand between the brackets: "TEXT()" has 6 and is refused,
  // "TEXT(35)" has 8 and leaves the digits "35".
  if (StartsWithIgnoringCase(type, kText) && type.size() > kText.size() + 1 && type.back() == ')') {
    const std::string digits = type.substr(kText.size(), type.size() - kText.size() - 1);
    // Seven digits at most keep the number within an int, as atoi does not report an overflow.
    if (digits.size() > 7 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    int width = std::atoi(digits.c_str());
    if (width >= 1) return Column{column.name, Type::Text, width};
  }
  return std::nullopt;
}

bool SameStatement(const std::string& a, const std::string& b) { return EqualIgnoringCase(a, b); }

bool IsEngineIndex(sqlite3* db, const std::string& index, const std::string& table, const std::string& sql,
                   int& rc, const KnownFile& known, std::vector<std::string>* fields_out) {
  const std::string prefix = table + ".";
  // This return leaves rc untouched, so the caller sets it to SQLITE_OK beforehand.
  if (sql.empty() || index.size() <= prefix.size() || !StartsWithIgnoringCase(index, prefix)) return false;
  sqlite3_stmt* stmt = nullptr;
  // The key filter drops the rowid that SQLite adds to the end of an index's own columns; with it,
  // isam_seq would not be the last.
  rc = sqlite3_prepare_v2(db, "SELECT cid, name, desc FROM pragma_index_xinfo(?1) WHERE key ORDER BY seqno", -1,
                          &stmt, nullptr);
  if (rc != SQLITE_OK) return false;
  Owned owned(stmt, &sqlite3_finalize);
  sqlite3_bind_text(stmt, 1, index.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<std::string> fields;
  bool plain = true;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    // An expression (-2) or the rowid (-1), or a descending column.
    if (sqlite3_column_int(stmt, 0) < 0 || sqlite3_column_int(stmt, 2) != 0) plain = false;
    fields.push_back(Text(stmt, 1));
  }
  if (rc != SQLITE_DONE) return false;
  rc = SQLITE_OK;
  // Two columns at least: one field and isam_seq.
  if (!plain || fields.size() < 2 || !EqualIgnoringCase(fields.back(), kSeqColumn)) return false;
  fields.pop_back();
  const std::string name = index.substr(prefix.size());
  // The stored statement also shows what the columns do not, such as UNIQUE or the WHERE of a
  // partial index.
  if (!SameStatement(sql, CreateIndexSql(table, name, fields))) return false;
  // An index whose name the catalogue does not give passes on its statement alone; for one it does
  // give, the fields must also come in the same order.
  if (const IndexDefinition* wanted = known.Index(table, name)) {
    if (wanted->columns.size() != fields.size()) return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!EqualIgnoringCase(wanted->columns[i], fields[i])) return false;
    }
  }
  if (fields_out != nullptr) *fields_out = std::move(fields);
  return true;
}

std::string TableKeptElsewhere(const std::string& table, const FileDefinition& keeper) {
  return "table " + table + " of " + keeper.name;
}

int FindForeignObjects(sqlite3* db, std::vector<std::string>& foreign, const KnownFile& known) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  Owned owned(stmt, &sqlite3_finalize);
  struct Object {
    std::string type, name, table, sql;
  };
  // The rows are copied out first, since the checks below run queries of their own on the same
  // connection.
  std::vector<Object> objects;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    objects.push_back({Text(stmt, 0), Text(stmt, 1), Text(stmt, 2), Text(stmt, 3)});
  }
  if (rc != SQLITE_DONE) return rc;
  for (const Object& o : objects) {
    // The reading left SQLITE_DONE here, and some checks return without setting rc.
    rc = SQLITE_OK;
    bool own = false;
    if (o.type == "table") {
      // Asked first, so that a table kept in another file is listed even when its statement is the
      // engine's.
      if (const FileDefinition* keeper = known.Elsewhere(o.name)) {
        foreign.push_back(TableKeptElsewhere(o.name, *keeper));
        continue;
      }
      // isam_ids needs a test of its own, because IsEngineTable wants isam_seq as the second
      // column. Triggers and views come to neither branch and stay foreign.
      own = IsSqliteTable(o.name) || (EqualIgnoringCase(o.name, kIdsTable) && SameStatement(o.sql, CreateIdsTableSql())) ||
            IsEngineTable(db, o.name, o.sql, rc);
    } else if (o.type == "index") {
      own = IsEngineIndex(db, o.name, o.table, o.sql, rc, known);
    }
    // A failure ends the check with the list only partly filled, so the list counts only when
    // SQLITE_OK is returned.
    if (rc != SQLITE_OK) return rc;
    if (!own) foreign.push_back(o.type + " " + o.name);
  }
  return SQLITE_OK;
}

}  // namespace pelm::engine

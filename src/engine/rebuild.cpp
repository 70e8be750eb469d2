// Rebuilding a damaged file from the rows its pages still hold.
#include "engine/rebuild.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "engine/schema_check.h"
#include "platform/error.h"

namespace pelm::engine::upkeep {
namespace {

using platform::ProgramError;

// The first words of a statement, in capitals.
std::vector<std::string> FirstWords(const std::string& sql, std::size_t count) {
  std::istringstream in(sql);
  std::vector<std::string> words;
  std::string word;
  while (words.size() < count && in >> word) words.push_back(Upper(word));
  return words;
}

bool StartsWith(const std::string& sql, std::initializer_list<const char*> words) {
  std::vector<std::string> first = FirstWords(sql, words.size());
  std::size_t i = 0;
  for (const char* w : words) {
    if (i >= first.size() || first[i] != w) return false;
    ++i;
  }
  return true;
}

// Runs one statement of a schema; false when it fails or is more than one.
bool RunSchemaStatement(const Connection& out, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(out.db(), sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return false;
  }
  Statement owned(stmt);
  for (; tail != nullptr && *tail != '\0'; ++tail) {
    if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n' && *tail != ';') return false;
  }
  if (stmt == nullptr) return false;
  return sqlite3_step(stmt) == SQLITE_DONE;
}

int SqliteEncoding(int file_encoding) {
  switch (file_encoding) {
    case 2: return SQLITE_UTF16LE;
    case 3: return SQLITE_UTF16BE;
    default: return SQLITE_UTF8;
  }
}

// A text of the schema (stored in the file's encoding) as UTF-8.
std::string SchemaText(const Connection& out, const RawValue& v, int encoding) {
  if (v.kind != RawValue::Kind::kText) return "";
  if (encoding == SQLITE_UTF8) return v.bytes;
  Statement stmt = out.Prepare("SELECT ?1");
  sqlite3_bind_text64(stmt.get(), 1, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT,
                      static_cast<unsigned char>(encoding));
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return "";
  const unsigned char* t = sqlite3_column_text(stmt.get(), 0);
  return t ? reinterpret_cast<const char*>(t) : "";
}

void Bind(sqlite3_stmt* stmt, int n, const RawValue& v, int encoding) {
  switch (v.kind) {
    case RawValue::Kind::kNull: sqlite3_bind_null(stmt, n); break;
    case RawValue::Kind::kInteger: sqlite3_bind_int64(stmt, n, v.integer); break;
    case RawValue::Kind::kReal: sqlite3_bind_double(stmt, n, v.real); break;
    case RawValue::Kind::kText:
      sqlite3_bind_text64(stmt, n, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT,
                          static_cast<unsigned char>(encoding));
      break;
    case RawValue::Kind::kBlob:
      sqlite3_bind_blob64(stmt, n, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
      break;
  }
}


// The fields of a stored row of a table, in the order the row holds them:
// the column of the new file each goes to ("" for one the new file does
// not keep), the kind of value each declares, which of them is the alias
// of the row id (whose value the file keeps as the row id), and which is
// the engine's isam_seq.
struct Columns {
  enum class Kind { kInteger, kText, kAny };  // by SQLite's rules for declared types
  std::vector<std::string> names;
  std::vector<Kind> kinds;
  int rowid_alias = -1;
  int seq = -1;
};

Columns::Kind KindOf(const std::string& declared) {
  std::string type = Upper(declared);
  if (type.find("INT") != std::string::npos) return Columns::Kind::kInteger;
  if (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
      type.find("TEXT") != std::string::npos) {
    return Columns::Kind::kText;
  }
  return Columns::Kind::kAny;
}

// The table as the engine makes it, from the columns the file declares for
// it: isam_id (the alias of the row id), isam_seq and every column of a
// kind the engine keeps, in the statement the engine writes, whatever
// else the declaration said (rules, defaults, collations, generated
// columns). Nothing for a table the engine never made (without isam_id
// as the row id, or without isam_seq).
struct EngineTable {
  std::string sql;
  Columns cols;
  std::vector<std::string> dropped;  // columns of other kinds
};

std::optional<EngineTable> EngineTableOf(const Connection& scratch, const std::string& table,
                                         const std::vector<DeclaredColumn>& declared) {
  Statement list = scratch.Prepare("SELECT wr FROM pragma_table_list WHERE name = ?1");
  sqlite3_bind_text(list.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
  bool without_rowid = sqlite3_step(list.get()) == SQLITE_ROW && sqlite3_column_int(list.get(), 0) != 0;
  EngineTable t;
  Layout layout;
  bool id = false;
  for (const DeclaredColumn& c : declared) {
    if (c.hidden == 2) {  // a virtual column is not stored
      t.dropped.push_back(c.name);
      continue;
    }
    const int field = static_cast<int>(t.cols.names.size());
    std::string kept;
    if (Upper(c.name) == Upper(kIdColumn)) {
      id = c.primary_key && Upper(c.type) == "INTEGER" && !without_rowid;
      t.cols.rowid_alias = field;
      kept = kIdColumn;
    } else if (Upper(c.name) == Upper(kSeqColumn)) {
      t.cols.seq = field;
      kept = kSeqColumn;
    } else if (std::optional<Column> column = EngineField(c)) {
      layout.push_back(*column);
      kept = c.name;
    } else {
      t.dropped.push_back(c.name);
    }
    t.cols.names.push_back(kept);
    t.cols.kinds.push_back(KindOf(c.type));
  }
  if (!id || t.cols.seq < 0) return std::nullopt;
  t.sql = CreateTableSql(table, layout);
  return t;
}

// Whether each field holds the kind of value its column declares (or
// nothing): a garbled row can decode into a text where the engine keeps a
// number, which it could not order.
bool FieldsFit(const Columns& cols, const RawRow& row) {
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    RawValue::Kind v = row.values[i].kind;
    if (v == RawValue::Kind::kNull || static_cast<int>(i) == cols.rowid_alias || cols.names[i].empty()) continue;
    if (cols.kinds[i] == Columns::Kind::kInteger && v != RawValue::Kind::kInteger) return false;
    if (cols.kinds[i] == Columns::Kind::kText && v != RawValue::Kind::kText) return false;
  }
  return true;
}

// Copies rows read from the damaged file into `table` of the new file.
void InsertRows(const Connection& out, const std::string& table, const Columns& cols,
                const std::vector<RawRow>& rows, int encoding, Tally& tally) {
  // One statement per number of stored fields: rows written before a
  // column was added hold fewer fields and take the defaults for the rest.
  std::map<std::size_t, Statement> inserts;
  for (const RawRow& row : rows) {
    std::size_t fields = row.values.size();
    if (fields > cols.names.size() || !FieldsFit(cols, row)) {
      ++tally.rows_lost;
      continue;
    }
    bool alias_stored = cols.rowid_alias >= 0 && static_cast<std::size_t>(cols.rowid_alias) < fields;
    Statement& stmt = inserts[fields];
    if (!stmt) {
      // Field i is parameter i + 1; the fields the new file does not keep
      // are left out of the statement, and so never bound.
      std::string sql = "INSERT OR IGNORE INTO " + QuoteName(table) + "(", values;
      const char* comma = "";
      for (std::size_t i = 0; i < fields; ++i) {
        if (cols.names[i].empty()) continue;
        sql += comma + QuoteName(cols.names[i]);
        values += comma + ("?" + std::to_string(i + 1));
        comma = ", ";
      }
      if (!alias_stored) {
        sql += comma + std::string("rowid");
        values += comma + ("?" + std::to_string(fields + 1));
      }
      stmt = out.Prepare(sql + ") VALUES(" + values + ")");
    }
    for (std::size_t i = 0; i < fields; ++i) {
      if (!cols.names[i].empty()) Bind(stmt.get(), static_cast<int>(i + 1), row.values[i], encoding);
    }
    // The engine keeps isam_seq equal to the record id and relies on it to
    // order records of equal keys; a garbled one is set right.
    if (cols.seq >= 0 && static_cast<std::size_t>(cols.seq) < fields) {
      sqlite3_bind_int64(stmt.get(), cols.seq + 1, row.rowid);
    }
    // The alias of the row id is stored as null; its value is the row id.
    int id_param = alias_stored ? cols.rowid_alias + 1 : static_cast<int>(fields + 1);
    sqlite3_bind_int64(stmt.get(), id_param, row.rowid);
    int rc = sqlite3_step(stmt.get());
    sqlite3_reset(stmt.get());
    if (rc == SQLITE_DONE && sqlite3_changes(out.db()) > 0) {
      ++tally.rows_kept;
    } else if (rc == SQLITE_DONE || (rc & 0xff) == SQLITE_CONSTRAINT || (rc & 0xff) == SQLITE_MISMATCH) {
      ++tally.rows_lost;  // a garbled row that breaks the table's rules, or a second row of that id
    } else {
      out.Fail(rc);
    }
  }
}

// A table made again in the new file.
struct MadeTable {
  std::string name;
  Columns cols;
  bool damaged = false;  // its tree had pages that could not be read
};

struct SchemaEntry {
  std::string type, name, table, sql;
  std::uint32_t root = 0;
};

std::vector<SchemaEntry> ReadSchema(const Connection& out, PageFile& pages, Tally& tally) {
  const int encoding = SqliteEncoding(pages.text_encoding());
  TableRead read = pages.ReadTable(1);
  tally.pages_lost += read.pages_passed_over;
  tally.schema_damaged = read.pages_passed_over > 0 || read.rows_passed_over > 0;
  std::vector<SchemaEntry> entries;
  for (const RawRow& row : read.rows) {
    if (row.values.size() != 5) {
      tally.schema_damaged = true;
      continue;
    }
    SchemaEntry e;
    e.type = SchemaText(out, row.values[0], encoding);
    e.name = SchemaText(out, row.values[1], encoding);
    e.table = SchemaText(out, row.values[2], encoding);
    e.sql = SchemaText(out, row.values[4], encoding);
    const RawValue& root = row.values[3];
    if (root.kind == RawValue::Kind::kInteger && root.integer > 0 && root.integer <= 0xFFFFFFFF) {
      e.root = static_cast<std::uint32_t>(root.integer);
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

bool IsInternal(const std::string& name) { return Upper(name.substr(0, 7)) == "SQLITE_"; }

}  // namespace

void Rebuild(const Connection& out, PageFile& pages, const std::string& name, Tally& tally) {
  out.Exec("PRAGMA page_size=" + std::to_string(pages.page_size()));
  static const char* const kEncodings[] = {"", "UTF-8", "UTF-16le", "UTF-16be"};
  out.Exec(std::string("PRAGMA encoding='") + kEncodings[pages.text_encoding()] + "'");
  out.Exec("PRAGMA auto_vacuum=" + std::to_string(pages.auto_vacuum()));
  // The new file is not the file until it is complete and checked, so it
  // needs no journal; it is written to the disk before it takes the name.
  out.Exec("PRAGMA journal_mode=OFF");
  out.Exec("PRAGMA synchronous=OFF");

  std::vector<SchemaEntry> schema = ReadSchema(out, pages, tally);
  if (schema.empty()) {
    throw ProgramError(name, "the file is damaged beyond repair (its list of tables cannot be read)");
  }
  const int encoding = SqliteEncoding(pages.text_encoding());
  // The file's own statements are read in a database of their own, empty,
  // so that nothing of them reaches the new file but what the engine
  // would make.
  Connection scratch(":memory:");
  out.Exec("BEGIN");
  std::vector<MadeTable> made;
  std::set<std::string> foreign_tables;  // in capitals
  // The highest record id each table has given, by its name in capitals:
  // the marks the file kept (schema_check.h), raised to the highest id of
  // every row read, kept or not, so that the ids of records lost with the
  // damage are never given again either.
  std::map<std::string, std::int64_t> highest;
  auto raise = [&](const std::string& table, std::int64_t id) {
    std::int64_t& h = highest[Upper(table)];
    h = std::max(h, id);
  };
  for (const SchemaEntry& e : schema) {
    if (e.type != "table" || IsInternal(e.name)) continue;
    if (Upper(e.name) == Upper(kIdsTable) && SameStatement(e.sql, CreateIdsTableSql()) && e.root != 0) {
      for (const RawRow& row : pages.ReadTable(e.root).rows) {
        if (row.values.size() == 2 && row.values[1].kind == RawValue::Kind::kInteger)
          raise(SchemaText(out, row.values[0], encoding), row.values[1].integer);
      }
      continue;
    }
    if (StartsWith(e.sql, {"CREATE", "VIRTUAL", "TABLE"})) {
      tally.foreign.push_back("table " + e.name);
      foreign_tables.insert(Upper(e.name));
      continue;
    }
    std::vector<DeclaredColumn> declared;
    int rc = SQLITE_OK;
    if (!StartsWith(e.sql, {"CREATE", "TABLE"}) || e.root == 0 || !RunSchemaStatement(scratch, e.sql) ||
        !ReadColumns(scratch.db(), e.name, declared, rc) || declared.empty()) {
      // An empty list of columns: the definition names another table.
      tally.left_out.push_back("table " + e.name);
      tally.schema_damaged = true;
      continue;
    }
    // The rows of a table that is not the engine's are read too, so that
    // its pages are not taken for leaves cut off another table.
    TableRead read = pages.ReadTable(e.root);
    std::optional<EngineTable> engine = EngineTableOf(scratch, e.name, declared);
    if (!engine) {
      tally.foreign.push_back("table " + e.name);
      foreign_tables.insert(Upper(e.name));
      continue;
    }
    if (!RunSchemaStatement(out, engine->sql)) {
      tally.left_out.push_back("table " + e.name);
      tally.schema_damaged = true;
      continue;
    }
    for (const std::string& column : engine->dropped) tally.foreign.push_back("column " + e.name + "." + column);
    MadeTable t{e.name, engine->cols};
    t.damaged = read.pages_passed_over > 0;
    tally.pages_lost += read.pages_passed_over;
    tally.rows_lost += read.rows_passed_over;
    InsertRows(out, t.name, t.cols, read.rows, encoding, tally);
    for (const RawRow& row : read.rows) raise(t.name, row.rowid);
    made.push_back(std::move(t));
    ++tally.tables;
  }

  // Leaves cut off a damaged table tree: each row goes back to the one
  // damaged table with its number of fields. Without a damaged table such
  // leaves are stale (a damaged list of free pages) and stay out - unless
  // the list of tables is damaged too: then they may be a lost table's.
  for (const SchemaEntry& e : schema) {
    if (e.type == "index" && e.root != 0) pages.NoteIndex(e.root);
  }
  pages.NoteFreePages();
  TableRead loose = pages.ReadUnreachedLeaves();
  for (const RawRow& row : loose.rows) {
    const MadeTable* home = nullptr;
    int homes = 0;
    for (const MadeTable& t : made) {
      if (t.damaged && t.cols.names.size() == row.values.size()) {
        home = &t;
        ++homes;
      }
    }
    if (homes == 1) {
      InsertRows(out, home->name, home->cols, {row}, encoding, tally);
      raise(home->name, row.rowid);
    } else if (homes > 1) {
      ++tally.rows_lost;
    } else {
      ++tally.homeless;
    }
  }
  // Records whose table lost its description would be lost with the
  // damaged file; the file is left for a better day instead.
  if (tally.schema_damaged && tally.homeless > 0) {
    throw ProgramError(name, "the file's list of tables is damaged, and the records of a table it no longer "
                             "describes cannot be placed; the file is left as it was");
  }

  // A mark for each table whose highest id the rows kept no longer hold.
  bool ids_made = false;
  for (const MadeTable& t : made) {
    Statement top = out.Prepare("SELECT coalesce(max(rowid), 0) FROM " + QuoteName(t.name));
    if (sqlite3_step(top.get()) != SQLITE_ROW) out.Fail(sqlite3_errcode(out.db()));
    const std::int64_t mark = highest[Upper(t.name)];
    if (mark <= sqlite3_column_int64(top.get(), 0)) continue;
    if (!ids_made) out.Exec(CreateIdsTableSql());
    ids_made = true;
    Statement insert = out.Prepare("INSERT INTO " + QuoteName(kIdsTable) + " VALUES(?1, ?2)");
    sqlite3_bind_text(insert.get(), 1, t.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert.get(), 2, mark);
    if (int rc = sqlite3_step(insert.get()); rc != SQLITE_DONE) out.Fail(rc);
  }

  // Indexes: those the engine makes are made again over the copied rows;
  // triggers, views and every other index stay out.
  for (const SchemaEntry& e : schema) {
    if (e.type == "table" || (e.type == "index" && e.sql.empty())) continue;  // an index a table makes itself
    const std::string what = e.type + " " + e.name;
    bool index = e.type == "index" &&
                 (StartsWith(e.sql, {"CREATE", "INDEX"}) || StartsWith(e.sql, {"CREATE", "UNIQUE", "INDEX"}));
    bool of_made_table = false;
    for (const MadeTable& t : made) of_made_table = of_made_table || Upper(t.name) == Upper(e.table);
    int rc = SQLITE_OK;
    if (!index || foreign_tables.count(Upper(e.table)) != 0) {
      tally.foreign.push_back(what);
    } else if (!of_made_table || !RunSchemaStatement(scratch, e.sql)) {
      tally.left_out.push_back(what);
    } else if (!IsEngineIndex(scratch.db(), e.name, e.table, e.sql, rc)) {
      if (rc != SQLITE_OK) scratch.Fail(rc);
      tally.foreign.push_back(what);
    } else if (!RunSchemaStatement(out, e.sql)) {
      tally.left_out.push_back(what);
    }
  }
  out.Exec("COMMIT");
  out.Exec("PRAGMA user_version=" + std::to_string(pages.user_version()));
  out.Exec("PRAGMA application_id=" + std::to_string(static_cast<std::int32_t>(pages.application_id())));
  if (CheckHealth(out, "integrity_check") != Health::kSound) {
    throw ProgramError(name, "the rebuilt file did not check as sound; the damaged file is left as it was");
  }
}

std::string RepairSummary(const std::string& name, const Tally& t) {
  std::string line = name + (t.damaged ? ": damaged" : ": holds objects that are not PELM's") + "; rebuilt with " +
                     Count(t.rows_kept) + " record" +
                     (t.rows_kept == 1 ? "" : "s") + " in " + Count(t.tables) + " table" +
                     (t.tables == 1 ? "" : "s");
  if (t.pages_lost > 0) line += "; " + Count(t.pages_lost) + " unreadable page" + (t.pages_lost == 1 ? "" : "s");
  if (t.rows_lost > 0) line += "; " + Count(t.rows_lost) + " unreadable record" + (t.rows_lost == 1 ? "" : "s");
  for (const std::string& what : t.left_out) line += "; " + what + " could not be made again";
  if (!t.foreign.empty()) {
    line += "; left out as not PELM's:";
    for (std::size_t i = 0; i < t.foreign.size(); ++i) line += (i ? ", " : " ") + t.foreign[i];
  }
  return line;
}

}  // namespace pelm::engine::upkeep

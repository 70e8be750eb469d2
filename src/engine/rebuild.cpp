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
#include "platform/ascii.h"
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

// Whether a failure is the disk's or the memory's rather than the
// statement's: the work cannot go on after it.
bool IsHardFailure(int rc) {
  switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
      return true;
    default:
      return false;
  }
}

// Runs one statement of a schema; false when it fails or is more than one.
// A failure of the disk (a full one, say) is thrown: the statement was
// sound, and what fails after it would otherwise read as something else.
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
  const int rc = sqlite3_step(stmt);
  if (IsHardFailure(rc)) out.Fail(rc);
  return rc == SQLITE_DONE;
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

// A table made again in the new file, and what became of its rows.
struct MadeTable {
  std::string name;
  Columns cols;
  TableTally tally;
  long long unreadable = 0;            // rows of readable pages that could not be kept
  std::vector<std::int64_t> kept_ids;  // the ids of the rows kept whole
  std::vector<std::int64_t> partial_ids;
  bool index_complete = false;  // an index of it was read whole: it names every row the table had
};

// The columns of a table the engine makes for `layout`.
Columns ColumnsOf(const Layout& layout) {
  Columns cols;
  cols.names = {kIdColumn, kSeqColumn};
  cols.kinds = {Columns::Kind::kInteger, Columns::Kind::kInteger};
  cols.rowid_alias = 0;
  cols.seq = 1;
  for (const Column& c : layout) {
    cols.names.push_back(c.name);
    cols.kinds.push_back(c.type == Type::Text || c.type == Type::LongText ? Columns::Kind::kText
                                                                          : Columns::Kind::kInteger);
  }
  return cols;
}

MadeTable* FindMade(std::vector<MadeTable>& made, const std::string& table) {
  for (MadeTable& t : made) {
    if (platform::EqualIgnoringCase(t.name, table)) return &t;
  }
  return nullptr;
}

// Copies rows read from the damaged file into table `t` of the new file.
void InsertRows(const Connection& out, MadeTable& t, const std::vector<RawRow>& rows, int encoding) {
  const Columns& cols = t.cols;
  // One statement per number of stored fields: rows written before a
  // column was added hold fewer fields and take the defaults for the rest.
  std::map<std::size_t, Statement> inserts;
  for (const RawRow& row : rows) {
    std::size_t fields = row.values.size();
    if (fields > cols.names.size() || !FieldsFit(cols, row)) {
      ++t.unreadable;
      continue;
    }
    bool alias_stored = cols.rowid_alias >= 0 && static_cast<std::size_t>(cols.rowid_alias) < fields;
    Statement& stmt = inserts[fields];
    if (!stmt) {
      // Field i is parameter i + 1; the fields the new file does not keep
      // are left out of the statement, and so never bound.
      std::string sql = "INSERT OR IGNORE INTO " + QuoteName(t.name) + "(", values;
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
      ++t.tally.kept;
      t.kept_ids.push_back(row.rowid);
    } else if (rc == SQLITE_DONE || (rc & 0xff) == SQLITE_CONSTRAINT || (rc & 0xff) == SQLITE_MISMATCH) {
      ++t.unreadable;  // a garbled row that breaks the table's rules, or a second row of that id
    } else {
      out.Fail(rc);
    }
  }
}

int ColumnOf(const Columns& cols, const std::string& name) {
  for (std::size_t i = 0; i < cols.names.size(); ++i) {
    if (platform::EqualIgnoringCase(cols.names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

// The fields that the entries of one index hold for rows the table lost,
// by row id: the position of each field among the table's columns and its
// value. An entry holds the key's fields, then isam_seq and the row id,
// which must agree; one that does not, or whose fields are of other kinds
// than their columns, is garbled and passed over.
using HeldFields = std::map<std::int64_t, std::map<int, RawValue>>;

void CollectIndexEntries(MadeTable& t, const std::vector<std::string>& fields, const TableRead& read,
                         HeldFields& held) {
  std::vector<int> positions;
  for (const std::string& field : fields) {
    const int at = ColumnOf(t.cols, field);
    if (at < 0) return;
    positions.push_back(at);
  }
  bool complete = read.pages_passed_over == 0 && read.rows_passed_over == 0;
  for (const RawRow& entry : read.rows) {
    const std::vector<RawValue>& v = entry.values;
    bool sound = v.size() == fields.size() + 2 && v[fields.size()].kind == RawValue::Kind::kInteger &&
                 v[fields.size()].integer == entry.rowid && entry.rowid > 0;
    for (std::size_t i = 0; sound && i < fields.size(); ++i) {
      const Columns::Kind kind = t.cols.kinds[static_cast<std::size_t>(positions[i])];
      sound = (kind == Columns::Kind::kInteger && v[i].kind == RawValue::Kind::kInteger) ||
              (kind == Columns::Kind::kText && v[i].kind == RawValue::Kind::kText) ||
              (kind == Columns::Kind::kAny && v[i].kind != RawValue::Kind::kNull);
    }
    if (!sound) {
      complete = false;
      continue;
    }
    if (std::binary_search(t.kept_ids.begin(), t.kept_ids.end(), entry.rowid)) continue;
    std::map<int, RawValue>& row = held[entry.rowid];
    for (std::size_t i = 0; i < fields.size(); ++i) row.emplace(positions[i], v[i]);
  }
  t.index_complete = t.index_complete || complete;
}

// Gives back the rows the table lost that its indexes still hold, with
// the fields they hold; the others take their defaults, or the value of
// the field the catalogue's table `def` says (when it is known).
void GiveBackFromIndexes(const Connection& out, MadeTable& t, HeldFields& held, const TableDefinition* def,
                         int encoding) {
  std::map<std::vector<int>, Statement> inserts;  // by the fields a row has
  std::set<int> given, taken;                     // the fields the indexes held, those taken from others
  for (auto& [rowid, fields] : held) {
    for (const auto& [field, from] : def != nullptr ? def->lost_as : decltype(def->lost_as){}) {
      const int to = ColumnOf(t.cols, field), source = ColumnOf(t.cols, from);
      auto known = fields.find(source);
      if (to >= 0 && known != fields.end() && fields.emplace(to, known->second).second) taken.insert(to);
    }
    std::vector<int> positions;
    for (const auto& [at, value] : fields) positions.push_back(at);
    Statement& stmt = inserts[positions];
    if (!stmt) {
      std::string sql = "INSERT OR IGNORE INTO " + QuoteName(t.name) + "(rowid", values = "?1";
      if (t.cols.seq >= 0) {
        sql += ", " + QuoteName(kSeqColumn);
        values += ", ?1";
      }
      int n = 1;
      for (int at : positions) {
        sql += ", " + QuoteName(t.cols.names[static_cast<std::size_t>(at)]);
        values += ", ?" + std::to_string(++n);
      }
      stmt = out.Prepare(sql + ") VALUES(" + values + ")");
    }
    sqlite3_bind_int64(stmt.get(), 1, rowid);
    int n = 1;
    for (const auto& [at, value] : fields) Bind(stmt.get(), ++n, value, encoding);
    const int rc = sqlite3_step(stmt.get());
    sqlite3_reset(stmt.get());
    if (rc == SQLITE_DONE && sqlite3_changes(out.db()) > 0) {
      ++t.tally.partial;
      t.partial_ids.push_back(rowid);
      given.insert(positions.begin(), positions.end());
    } else if (IsHardFailure(rc)) {
      out.Fail(rc);
    }
  }
  for (int at : given) {
    if (taken.count(at) == 0) t.tally.partial_fields.push_back(t.cols.names[static_cast<std::size_t>(at)]);
  }
}

// What is known of the rows a table lost: every row an index read whole
// names is in the table, whole or in part; without such an index, the rows
// of pages that could not be read are uncounted; otherwise the rows that
// were there but could not be kept are counted.
void CountLost(MadeTable& t) {
  TableTally& tally = t.tally;
  tally.lost_unknown = false;
  tally.lost = 0;
  if (t.index_complete) return;
  if (tally.pages_lost > 0) {
    tally.lost_unknown = true;
  } else {
    tally.lost = std::max<long long>(0, t.unreadable - tally.partial);
  }
}

// Copies every row of `table` of `from` (the installed copy) into the new
// file; `wanted` decides, for the row's value of `key`, whether it is
// taken (all rows when there is no key). Rows get ids from `next` on when
// `next` is given, else keep their own. Returns how many were taken.
template <class Wanted>
long long CopyInstalledRows(const Connection& out, const Connection& from, MadeTable& t, const std::string& key,
                            const Wanted& wanted, std::int64_t* next) {
  std::vector<std::string> columns;
  std::vector<DeclaredColumn> present;
  int rc = SQLITE_OK;
  if (!ReadColumns(from.db(), t.name, present, rc) || present.empty()) {
    throw ProgramError(t.name, "the installed copy has no such table");
  }
  for (std::size_t i = 0; i < t.cols.names.size(); ++i) {
    const std::string& name = t.cols.names[i];
    if (name.empty() || static_cast<int>(i) == t.cols.rowid_alias || static_cast<int>(i) == t.cols.seq) continue;
    for (const DeclaredColumn& c : present) {
      if (platform::EqualIgnoringCase(c.name, name)) columns.push_back(name);
    }
  }
  int key_at = -1;
  std::string select = "SELECT rowid", insert = "INSERT INTO " + QuoteName(t.name) + "(rowid", values = "?1";
  if (t.cols.seq >= 0) {
    insert += ", " + QuoteName(kSeqColumn);
    values += ", ?1";
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (platform::EqualIgnoringCase(columns[i], key)) key_at = static_cast<int>(i) + 1;
    select += ", " + QuoteName(columns[i]);
    insert += ", " + QuoteName(columns[i]);
    values += ", ?" + std::to_string(i + 2);
  }
  if (!key.empty() && key_at < 0) throw ProgramError(t.name, "the installed copy lacks the field " + key);
  Statement read = from.Prepare(select + " FROM " + QuoteName(t.name) + " ORDER BY rowid");
  Statement write = out.Prepare(insert + ") VALUES(" + values + ")");
  long long taken = 0;
  while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
    if (key_at >= 0 && !wanted(sqlite3_column_value(read.get(), key_at))) continue;
    sqlite3_bind_int64(write.get(), 1, next != nullptr ? (*next)++ : sqlite3_column_int64(read.get(), 0));
    for (std::size_t i = 0; i < columns.size(); ++i) {
      sqlite3_bind_value(write.get(), static_cast<int>(i) + 2, sqlite3_column_value(read.get(), static_cast<int>(i) + 1));
    }
    const int step = sqlite3_step(write.get());
    sqlite3_reset(write.get());
    if (step != SQLITE_DONE) out.Fail(step);
    ++taken;
  }
  if (rc != SQLITE_DONE) from.Fail(rc);
  return taken;
}

// The records that come with the program (catalogue.h): a table of the
// program's own records that lost any is taken whole from the installed
// copy; of one whose records the user may change, the records lost, or
// given back only in part, are filled from it by their key. A table the
// rebuild could not make at all is made from its layout first.
void TakeFromInstalledCopy(const Connection& out, const KnownFile& known, const std::string& installed,
                           std::vector<MadeTable>& made, std::map<std::string, std::int64_t>& highest,
                           Tally& tally) {
  if (known.file == nullptr) return;
  std::optional<Connection> from;
  for (const TableDefinition& def : known.file->tables) {
    if (def.supplied == TableDefinition::Supplied::kNo) continue;
    MadeTable* t = FindMade(made, def.name);
    if (t == nullptr) {
      out.Exec(CreateTableSql(def.name, def.layout));
      t = &made.emplace_back();
      t->name = t->tally.name = def.name;
      t->cols = ColumnsOf(def.layout);
      t->tally.lost_unknown = true;
    }
    t->tally.what = def.what;
    if (t->tally.Whole()) continue;
    try {
      if (installed.empty()) throw ProgramError(known.file->name, "the program's installation has no copy of it");
      if (!from) {
        from.emplace(installed, true);
        if (CheckHealth(*from, "quick_check") != Health::kSound) {
          throw ProgramError(installed, "the installed copy is damaged");
        }
      }
      if (def.supplied == TableDefinition::Supplied::kWhole) {
        out.Exec("DELETE FROM " + QuoteName(t->name));
        t->tally.kept = CopyInstalledRows(out, *from, *t, "", [](sqlite3_value*) { return true; }, nullptr);
        t->tally.replaced = true;
        t->tally.partial = 0;
        t->tally.partial_fields.clear();
      } else {
        // A record given back in part has its key and lost the rest; the
        // installed one is whole.
        Statement remove = out.Prepare("DELETE FROM " + QuoteName(t->name) + " WHERE rowid = ?1");
        for (std::int64_t id : t->partial_ids) {
          sqlite3_bind_int64(remove.get(), 1, id);
          if (int rc = sqlite3_step(remove.get()); rc != SQLITE_DONE) out.Fail(rc);
          sqlite3_reset(remove.get());
        }
        t->tally.partial = 0;
        t->tally.partial_fields.clear();
        // The keys the table has: those of the installed copy it lacks are filled.
        Statement keys = out.Prepare("SELECT " + QuoteName(def.key) + ", (SELECT coalesce(max(rowid), 0) FROM " +
                                     QuoteName(t->name) + ") FROM " + QuoteName(t->name));
        std::set<std::int64_t> present;
        std::int64_t top = 0;
        int rc;
        while ((rc = sqlite3_step(keys.get())) == SQLITE_ROW) {
          present.insert(sqlite3_column_int64(keys.get(), 0));
          top = sqlite3_column_int64(keys.get(), 1);
        }
        if (rc != SQLITE_DONE) out.Fail(rc);
        std::int64_t next = std::max(top, highest[Upper(t->name)]) + 1;
        t->tally.filled = CopyInstalledRows(
            out, *from, *t, def.key,
            [&](sqlite3_value* v) { return present.insert(sqlite3_value_int64(v)).second; }, &next);
        highest[Upper(t->name)] = std::max(highest[Upper(t->name)], next - 1);
      }
      t->tally.lost = 0;
      t->tally.lost_unknown = false;
    } catch (const ProgramError& e) {
      if (tally.installed_failure.empty()) tally.installed_failure = e.what();
    }
  }
}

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

std::string Plural(long long n, const char* one, const char* many) { return Count(n) + " " + (n == 1 ? one : many); }

// "NAME, ZIP, GROUP and EXT".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  }
  return text;
}

}  // namespace

long long Tally::Records() const {
  long long n = 0;
  for (const TableTally& t : tables) n += t.kept + t.partial + t.filled;
  return n;
}

bool Tally::Whole() const {
  // A table that could not be made again lost its records with it.
  const bool table_left_out = std::any_of(left_out.begin(), left_out.end(),
                                          [](const std::string& what) { return what.rfind("table ", 0) == 0; });
  return unplaced == 0 && !table_left_out &&
         std::all_of(tables.begin(), tables.end(), [](const TableTally& t) { return t.Whole(); });
}

void Rebuild(const Connection& out, PageFile& pages, const std::string& name, const KnownFile& known,
             const std::string& installed, Tally& tally) {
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
  made.reserve(schema.size() + (known.file != nullptr ? known.file->tables.size() : 0));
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
    // A table the program keeps in another of its files; its pages are
    // read all the same, so that they are not taken for leaves cut off
    // another table.
    if (const FileDefinition* keeper = known.Elsewhere(e.name)) {
      if (e.root != 0) pages.ReadTable(e.root);
      tally.foreign.push_back(TableKeptElsewhere(e.name, *keeper));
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
    MadeTable t;
    t.name = t.tally.name = e.name;
    t.cols = engine->cols;
    t.tally.pages_lost = read.pages_passed_over;
    t.unreadable = read.rows_passed_over;
    tally.pages_lost += read.pages_passed_over;
    InsertRows(out, t, read.rows, encoding);
    for (const RawRow& row : read.rows) raise(t.name, row.rowid);
    made.push_back(std::move(t));
  }

  // Indexes: those the engine makes are made again over the copied rows,
  // once the rows are in; triggers, views and every other index stay out.
  // The entries of the engine's indexes are read for the rows they hold.
  struct IndexEntry {
    const SchemaEntry* entry;
    MadeTable* table;
    std::vector<std::string> fields;
  };
  std::vector<IndexEntry> indexes;
  for (const SchemaEntry& e : schema) {
    if (e.type == "table" || (e.type == "index" && e.sql.empty())) continue;  // an index a table makes itself
    const std::string what = e.type + " " + e.name;
    bool index = e.type == "index" &&
                 (StartsWith(e.sql, {"CREATE", "INDEX"}) || StartsWith(e.sql, {"CREATE", "UNIQUE", "INDEX"}));
    MadeTable* table = FindMade(made, e.table);
    std::vector<std::string> fields;
    int rc = SQLITE_OK;
    if (!index || foreign_tables.count(Upper(e.table)) != 0) {
      tally.foreign.push_back(what);
    } else if (table == nullptr || !RunSchemaStatement(scratch, e.sql)) {
      tally.left_out.push_back(what);
    } else if (!IsEngineIndex(scratch.db(), e.name, e.table, e.sql, rc, known, &fields)) {
      if (rc != SQLITE_OK) scratch.Fail(rc);
      tally.foreign.push_back(what);
    } else {
      indexes.push_back({&e, table, fields});
      continue;
    }
    if (index && e.root != 0) pages.NoteIndex(e.root);
  }
  std::vector<HeldFields> held(made.size());
  for (MadeTable& t : made) std::sort(t.kept_ids.begin(), t.kept_ids.end());
  for (const IndexEntry& ix : indexes) {
    if (ix.entry->root == 0) continue;
    TableRead read = pages.ReadIndex(ix.entry->root);
    tally.pages_lost += read.pages_passed_over;
    CollectIndexEntries(*ix.table, ix.fields, read, held[static_cast<std::size_t>(ix.table - made.data())]);
  }

  // Leaves cut off a damaged table tree: each row goes back to the one
  // damaged table with its number of fields. Without a damaged table such
  // leaves are stale (a damaged list of free pages) and stay out - unless
  // the list of tables is damaged too: then they may be a lost table's.
  pages.NoteFreePages();
  TableRead loose = pages.ReadUnreachedLeaves();
  for (const RawRow& row : loose.rows) {
    MadeTable* home = nullptr;
    int homes = 0;
    for (MadeTable& t : made) {
      if (t.tally.pages_lost > 0 && t.cols.names.size() == row.values.size()) {
        home = &t;
        ++homes;
      }
    }
    if (homes == 1) {
      const std::size_t kept = home->kept_ids.size();
      InsertRows(out, *home, {row}, encoding);
      raise(home->name, row.rowid);
      // A row given back from a cut-off leaf is whole: what its index
      // entries hold is not needed.
      if (home->kept_ids.size() > kept) held[static_cast<std::size_t>(home - made.data())].erase(row.rowid);
    } else if (homes > 1) {
      ++tally.unplaced;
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
  // Rows the table lost but its indexes hold come back with those fields.
  for (std::size_t i = 0; i < made.size(); ++i) {
    for (const auto& [rowid, fields] : held[i]) raise(made[i].name, rowid);
    GiveBackFromIndexes(out, made[i], held[i], known.file ? FindTable(*known.file, made[i].name) : nullptr,
                        encoding);
    CountLost(made[i]);
  }
  TakeFromInstalledCopy(out, known, installed, made, highest, tally);

  // A mark for each table whose highest id the rows kept no longer hold.
  bool ids_made = false;
  for (const MadeTable& t : made) {
    Statement top = out.Prepare("SELECT coalesce(max(rowid), 0) FROM " + QuoteName(t.name));
    if (int rc = sqlite3_step(top.get()); rc != SQLITE_ROW) out.Fail(rc);
    const std::int64_t mark = highest[Upper(t.name)];
    if (mark <= sqlite3_column_int64(top.get(), 0)) continue;
    if (!ids_made) out.Exec(CreateIdsTableSql());
    ids_made = true;
    Statement insert = out.Prepare("INSERT INTO " + QuoteName(kIdsTable) + " VALUES(?1, ?2)");
    sqlite3_bind_text(insert.get(), 1, t.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert.get(), 2, mark);
    if (int rc = sqlite3_step(insert.get()); rc != SQLITE_DONE) out.Fail(rc);
  }

  for (const IndexEntry& ix : indexes) {
    if (!RunSchemaStatement(out, ix.entry->sql)) tally.left_out.push_back(ix.entry->type + " " + ix.entry->name);
  }
  // The indexes the program gives its tables that the file lost.
  if (known.file != nullptr) {
    for (const MadeTable& t : made) {
      const TableDefinition* def = FindTable(*known.file, t.name);
      for (const IndexDefinition& index : def != nullptr ? def->indexes : std::vector<IndexDefinition>{}) {
        Statement exists = out.Prepare("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?1 COLLATE NOCASE");
        const std::string sql_name = t.name + "." + index.name;
        sqlite3_bind_text(exists.get(), 1, sql_name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(exists.get()) == SQLITE_ROW) continue;
        RunSchemaStatement(out, CreateIndexSql(t.name, index.name, index.columns));
      }
    }
  }
  out.Exec("COMMIT");
  out.Exec("PRAGMA user_version=" + std::to_string(pages.user_version()));
  out.Exec("PRAGMA application_id=" + std::to_string(static_cast<std::int32_t>(pages.application_id())));
  if (CheckHealth(out, "integrity_check") != Health::kSound) {
    throw ProgramError(name, "the rebuilt file did not check as sound; the damaged file is left as it was");
  }
  for (MadeTable& t : made) tally.tables.push_back(std::move(t.tally));
}

std::string RepairSummary(const std::string& name, const Tally& t, const std::string& kept_as) {
  std::string line = name + (t.damaged ? ": damaged" : ": holds objects that are not PELM's") + "; rebuilt with " +
                     Plural(t.Records(), "record", "records");
  long long lost = t.unplaced;
  bool unknown = false;
  std::vector<const TableTally*> partial;
  for (const TableTally& table : t.tables) {
    lost += table.lost;
    unknown = unknown || table.lost_unknown;
    if (table.partial > 0) partial.push_back(&table);
  }
  long long given = 0;
  for (const TableTally* table : partial) given += table->partial;
  if (given > 0) {
    line += ", " + Count(given) + " of them given back from the indexes alone (";
    for (std::size_t i = 0; i < partial.size(); ++i) {
      if (i > 0) line += "; ";
      line += Listed(partial[i]->partial_fields) + (partial.size() > 1 ? " of " + partial[i]->name : "");
    }
    line += ")";
  }
  if (unknown) {
    line += ", an unknown number could not be read";
  } else if (lost > 0) {
    line += ", " + Count(lost) + " could not be read";
  }
  if (t.pages_lost > 0) line += " (" + Plural(t.pages_lost, "unreadable page", "unreadable pages") + ")";
  for (const TableTally& table : t.tables) {
    const std::string what = table.what.empty() ? "records of " + table.name : table.what;
    if (table.replaced) line += "; the " + what + " were taken from the installed copy";
    if (table.filled > 0) {
      line += "; " + Count(table.filled) + " " + what + " that were lost were filled from the installed copy";
    }
  }
  if (!t.installed_failure.empty()) line += "; nothing could be taken from the installed copy (" + t.installed_failure + ")";
  for (const std::string& what : t.left_out) line += "; " + what + " could not be made again";
  if (!t.foreign.empty()) {
    line += "; left out as not PELM's:";
    for (std::size_t i = 0; i < t.foreign.size(); ++i) line += (i ? ", " : " ") + t.foreign[i];
  }
  if (!kept_as.empty()) {
    line += std::string("; the ") + (t.damaged ? "damaged" : "foreign") + " file is kept as " + kept_as;
  }
  return line;
}

}  // namespace pelm::engine::upkeep

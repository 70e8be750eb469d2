// What the engine itself writes into a file's schema, and the check that a
// file holds nothing else. Private to the engine.
//
// The engine makes two kinds of object: a table for a layout
// (CreateTableSql) and an index over fields of a table (CreateIndexSql).
// A file from elsewhere may hold more - a trigger that deletes records
// when one changes, a view, a partial or expression index, a CHECK, a
// default, a generated column, another collation - and SQLite would act on
// it. So every object of a file's schema is compared with what the engine
// would have written for it: a table's layout is read back from its
// columns (a text of width n, a 16-bit or a 32-bit integer after isam_id
// and isam_seq) and its statement made again; an index's fields are read
// back and its statement made again. An object whose statement differs,
// or that the engine never makes, is foreign. SQLite's own tables
// (sqlite_stat1 ... and sqlite_sequence) are allowed.
//
// The statements come from the same two functions that create the
// objects, so a table the program adds (opened through Isam::OpenTable
// with its layout) and an index it adds (Isam::CreateIndex) are known to
// the check as they are, without any list of names.
//
// What the program's catalogue says of the file (catalogue.h) narrows
// this: an index of a name the catalogue gives the table must be over the
// catalogue's fields for it (an index "Names.Alpha" over ZIP would give
// the cards in another order than the program asks for), and a table the
// program keeps in another of its files (Names in Calendar.MDB, a copy of
// Names.MDB put in its place) is not this file's.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"
#include "engine/record.h"

namespace pelm::engine {

// The record's own identity, an alias of SQLite's rowid declared so that
// record ids survive a VACUUM (which renumbers undeclared rowids); and the
// same number as an ordinary column, the last column of every index (see
// table.h).
inline constexpr const char* kIdColumn = "isam_id";
inline constexpr const char* kSeqColumn = "isam_seq";

// The engine's own table beside the program's: for each table whose last
// record was deleted, the highest record id it has given, so that no id is
// given twice (db_file.h). It has no isam_seq, so it is no program table.
inline constexpr const char* kIdsTable = "isam_ids";
std::string CreateIdsTableSql();

// "name" with its double quotes doubled, as SQL quotes a name.
std::string QuoteName(const std::string& name);

// The statement that makes `table` for `layout`: isam_id, isam_seq, then
// the layout's fields.
std::string CreateTableSql(const std::string& table, const Layout& layout);
// The statement that makes index `index` of `table` over `fields` (field
// names), isam_seq last. The index is "<table>.<index>" in the file.
std::string CreateIndexSql(const std::string& table, const std::string& index,
                           const std::vector<std::string>& fields);

// A column of a table as the file declares it.
struct DeclaredColumn {
  std::string name;
  std::string type;  // as declared ("TEXT(35)", "SMALLINT" ...)
  bool primary_key = false;
  int hidden = 0;  // 0 an ordinary column, 2 and 3 generated ones (virtual, stored)
};

// The columns of `table` in `db`, in their order; false (and rc) when
// SQLite fails.
bool ReadColumns(sqlite3* db, const std::string& table, std::vector<DeclaredColumn>& out, int& rc);

// The field a column is for the engine: a text of its width, a 16-bit or a
// 32-bit integer; nothing for a column of another type, for isam_id and
// isam_seq, and for a generated column.
std::optional<Column> EngineField(const DeclaredColumn& column);

// Whether `index` of `table` (with the statement `sql`) is one the engine
// makes: "<table>.<name>" over plain ascending fields, isam_seq last, in
// the engine's statement, and over the fields `known` gives an index of
// that name. rc is SQLite's failure, if any. `fields` (when given) gets
// the index's fields, isam_seq left out.
bool IsEngineIndex(sqlite3* db, const std::string& index, const std::string& table, const std::string& sql,
                   int& rc, const KnownFile& known = {}, std::vector<std::string>* fields = nullptr);

// Whether the two statements are the same but for the letter case of
// A-Z (in which neither SQL's words nor its names differ).
bool SameStatement(const std::string& a, const std::string& b);

// The objects of the schema of `db` that the engine did not make, as
// "trigger Wipe", "index Names.City" ..., or that `known` says do not
// belong in the file ("table Names of Names.MDB"). Returns SQLite's result
// code: SQLITE_OK, or the failure that stopped the reading (a damaged
// schema).
int FindForeignObjects(sqlite3* db, std::vector<std::string>& foreign, const KnownFile& known = {});

// How the list of foreign objects names a table that another file keeps.
std::string TableKeptElsewhere(const std::string& table, const FileDefinition& keeper);

}  // namespace pelm::engine

// One open channel: a table of a file, its indexes, and the channel's
// cursor. Private to the engine; isam.h states what each operation does.
//
// The cursor is the key of the current record in the current index plus the
// record's place among equal keys, so each move is one index seek. Each
// index has its own prepared statements, made on first use and kept.
//
// Equal keys. Every table has, besides its record id (SQLite's rowid), a
// column "isam_seq" holding the same number, and every index ends with it,
// so that no two index entries are equal. A step is then one row-value
// comparison over the key and isam_seq. The rowid, though every SQLite
// index holds it too, cannot take that part: SQLite seeks a row-value
// comparison only on the columns before the rowid and filters the rest, so
// a step among many equal keys (blank surname keys, common names) would
// pass over all of them.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/db_file.h"
#include "engine/record.h"

namespace pelm::engine {

class Table {
 public:
  // Opens (or, when allowed, creates) `table` in `file`. The current index
  // is record-id order and the first record is current.
  Table(DbFile& file, const std::string& table, const Layout& layout, bool create);
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  DbFile& file() const { return file_; }

  void CreateIndex(const std::string& index, const std::vector<std::string>& columns);
  void SetIndex(const std::string& index);
  bool HasIndex(const std::string& index) const { return !index.empty() && FindIndex(index) != nullptr; }
  const std::string& IndexName() const { return current_->name; }

  void SeekEqual(const std::vector<Value>& key);
  void SeekGreaterOrEqual(const std::vector<Value>& key);
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrevious();
  bool AtEnd() const { return place_ == Place::kPastLast || place_ == Place::kEmpty; }
  bool AtBeginning() const { return place_ == Place::kBeforeFirst || place_ == Place::kEmpty; }

  void Retrieve(Record& out);
  void Insert(const Record& record);
  void Update(const Record& record);
  void Delete();
  std::int64_t RecordCount();

  RecordId CurrentRecordId() const { return place_ == Place::kOnRecord ? id_ : 0; }
  void MoveToRecord(RecordId id);

 private:
  // A stored value exactly as SQLite holds it, so that a key read from the
  // file is bound back unchanged.
  struct Part {
    int type = SQLITE_NULL;
    sqlite3_int64 i = 0;
    double d = 0;
    std::string s;
  };
  struct Index {
    std::string name;          // as created; empty for record-id order
    std::string sql_name;      // the SQLite index, "<table>.<name>"
    std::vector<int> columns;  // layout positions in key order
    Statement first, last, next, previous, key_of;
    std::vector<Statement> seek_equal, seek_at_least;  // by number of key values
  };
  enum class Place { kOnRecord, kBeforeFirst, kPastLast, kEmpty };

  void CheckLayout();
  void LoadIndexes();
  Index* FindIndex(const std::string& name) const;
  // The statement in `slot`, prepared from make_sql() on first use.
  template <class MakeSql>
  sqlite3_stmt* Prepared(Statement& slot, const MakeSql& make_sql) {
    if (!slot) slot = file_.Prepare(make_sql());
    return slot.get();
  }
  std::string Select(const Index& ix) const;
  std::string OrderBy(const Index& ix, bool descending) const;
  // The row-value comparison of the key and isam_seq with ?1, ?2 ... .
  std::string Beyond(const Index& ix, const char* op) const;

  // The record's fields as they are stored: texts cut to width, in UTF-8
  // and without trailing blanks (file_format.h).
  std::vector<Part> Normalize(const Record& record) const;
  Part KeyPart(int column, const Value& value) const;
  void BindKey(sqlite3_stmt* stmt, const std::vector<Part>& key, std::size_t count) const;
  // Steps a statement whose columns are rowid, isam_seq and the current
  // index's key columns; on a row, that record becomes current.
  bool Fetch(sqlite3_stmt* stmt);
  // Leaves the channel without a current record: `place`, or both ends at
  // once when the table is empty.
  void LandOff(Place place);
  void Step(bool forward);
  void Seek(const std::vector<Value>& key, bool equal);
  void RequireRecord(const char* operation) const;

  DbFile& file_;
  std::string table_;       // as the file holds it
  std::string sql_table_;   // quoted
  Layout layout_;
  std::vector<std::string> quoted_;  // quoted column names, in layout order
  std::vector<std::unique_ptr<Index>> indexes_;  // [0] is record-id order
  Index* current_ = nullptr;
  Statement insert_, update_, delete_, retrieve_, count_, any_;

  Place place_ = Place::kEmpty;
  RecordId id_ = 0;
  sqlite3_int64 seq_ = 0;      // the current record's isam_seq
  std::vector<Part> key_;      // the current record's key in the current index
  std::vector<Part> scratch_;  // the key being read by Fetch
};

}  // namespace pelm::engine

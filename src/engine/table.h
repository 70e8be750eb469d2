// One open channel: a table of a file, its indexes, and the channel's
// cursor. Private to the engine; isam.h states what each operation does.
//
// The cursor is the key of the current record in the current index plus the
// record's place among equal keys, so each move is one index seek. Each
// index has its own prepared statements, made on first use and kept. A
// move selects the whole record it lands on, so Retrieve reads nothing
// more, and a move in the same direction as the last goes on with the
// statement that landed there instead of seeking again: a walk costs one
// step of one statement a record.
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

#include <map>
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
  // The table's name as the file holds it, and the layout it was opened with.
  const std::string& name() const { return table_; }
  const Layout& layout() const { return layout_; }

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
  bool AtEnd() const {
    if (unsure_ && place_ == Place::kBeforeFirst) Settle();
    return place_ == Place::kPastLast || place_ == Place::kEmpty;
  }
  bool AtBeginning() const {
    if (unsure_ && place_ == Place::kPastLast) Settle();
    return place_ == Place::kBeforeFirst || place_ == Place::kEmpty;
  }

  // `stored`: texts as the file holds them (Isam::RetrieveStored).
  void Retrieve(Record& out, bool stored = false);
  void Insert(const Record& record);
  void Update(const Record& record);
  void Delete();
  std::int64_t DeleteRange(const Value& first, const Value& last, const std::string& column,
                           const std::vector<Value>& kept);
  std::int64_t RecordCount();
  void Search(const std::vector<int>& fields, const TextTest& accept, const TakeRecord& take);
  // Isam::Walk, the joins' tables (of this file) beside them.
  void Walk(const std::vector<const Table*>& tables, const std::vector<Join>& joins, bool fields,
            const TakeWalked& take);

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
    Statement first, last, next, previous;
    std::vector<Statement> seek_equal, seek_at_least;  // by number of key values
  };
  enum class Place { kOnRecord, kBeforeFirst, kPastLast, kEmpty };

  void CheckLayout();
  void LoadIndexes();
  Index* FindIndex(const std::string& name) const;
  // The position of the field of that name, -1 for none.
  int FieldPosition(const std::string& name) const;
  // The statement in `slot`, prepared from make_sql() on first use.
  template <class MakeSql>
  sqlite3_stmt* Prepared(Statement& slot, const MakeSql& make_sql) {
    if (!slot) slot = file_.Prepare(make_sql());
    return slot.get();
  }
  // The same, reset for new values when it was left reading on.
  template <class MakeSql>
  sqlite3_stmt* Ready(Statement& slot, const MakeSql& make_sql) {
    sqlite3_stmt* stmt = Prepared(slot, make_sql);
    if (stmt == live_) EndLive();
    return stmt;
  }
  // The columns Fetch reads, in `ix`'s order (nullptr: by record id, for
  // a lookup of one record).
  std::string Select(const Index* ix) const;
  std::string OrderBy(const Index& ix, bool descending) const;
  // The row-value comparison of the key and isam_seq with ?1, ?2 ... .
  std::string Beyond(const Index& ix, const char* op) const;

  // The record's fields as they are stored: texts cut to width, in UTF-8
  // and without trailing blanks (file_format.h).
  void Normalize(const Record& record, std::vector<Part>& parts) const;
  void FillPart(int column, const Value& value, Part& part) const;
  void BindKey(sqlite3_stmt* stmt, const std::vector<Part>& key, std::size_t count) const;
  // Binds the current record's key in the current index as ?1, ?2 ... .
  void BindRowKey(sqlite3_stmt* stmt);
  static void BindPart(sqlite3_stmt* stmt, int n, const Part& part);
  // What a statement Fetch steps reads: one record, or the records from
  // there on in the current index's order (forward or backward), which the
  // next step in that direction then takes without a seek of its own.
  enum class Reads { kOne, kOnForward, kOnBackward };
  // Steps a statement whose columns are rowid, isam_seq and every field;
  // on a row, that record becomes current, and is held for Retrieve. A
  // statement that reads on is left where it is (live_); any other is
  // reset, and so is the live one it replaces.
  bool Fetch(sqlite3_stmt* stmt, Reads reads);
  void EndLive();
  // Makes the record with that id current, if there is one.
  bool FetchRecord(RecordId id);
  // Makes the record just written (its stored fields, its id and isam_seq)
  // current.
  void Hold(std::vector<Part>& parts, RecordId id, sqlite3_int64 seq);
  // Leaves the channel without a current record: `place`, or both ends at
  // once when the table is empty (which Settle finds out when asked).
  void LandOff(Place place);
  void Settle() const;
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
  Statement insert_, update_, delete_, by_id_, count_;
  // DeleteRange's, by index, kept column and number of values kept.
  std::map<std::string, Statement> delete_range_;
  mutable Statement any_;

  mutable Place place_ = Place::kEmpty;
  mutable bool unsure_ = false;  // off the records, and the table may be empty
  RecordId id_ = 0;
  sqlite3_int64 seq_ = 0;      // the current record's isam_seq
  // The current record's fields as it was read or written: its key in the
  // current index (the position) always, the other fields when row_whole_
  // (otherwise they are in the live statement's row). Retrieve gives them
  // while the file's generation is still row_generation_.
  std::vector<Part> row_;
  bool row_whole_ = false;
  std::uint64_t row_generation_ = 0;
  // The statement that landed on the current record and reads on from it:
  // the next step in its direction on its index takes its next row, while
  // the file has not been written since (DbFile resets every statement
  // before it commits or rolls back).
  sqlite3_stmt* live_ = nullptr;
  const Index* live_index_ = nullptr;
  bool live_forward_ = true;
  std::uint64_t live_generation_ = 0;
  std::vector<Part> scratch_;  // the record being read by Fetch
  std::vector<Part> spare_;    // a record being written
  std::vector<Part> bound_;    // the key the live statement was given
};

}  // namespace pelm::engine

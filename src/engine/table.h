// One open channel: a table of a file, its indexes, and the channel's
// cursor. Private to the engine; isam.h states what each operation does.
//
// The cursor is the key of the current record in the current index plus its
// record id (SQLite's rowid, which every SQLite index holds as its last,
// implicit column). Each index has its own prepared statements, made on
// first use and kept. A step to the next record is two index seeks at
// most: first the same key with a greater record id, then the first record
// of a greater key. A single row-value comparison over key and rowid would
// be one statement, but SQLite seeks such a comparison only on the key
// columns and filters the rowid, so a step among many equal keys (blank
// surname keys, common names) would visit every one of them.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/db_file.h"
#include "engine/isam.h"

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
    Statement first, last, next_same, next_after, prev_same, prev_before, key_of;
    std::vector<Statement> seek_equal, seek_at_least;  // by number of key values
  };
  enum class Place { kOnRecord, kBeforeFirst, kPastLast, kEmpty };

  void CheckLayout();
  void LoadIndexes();
  Index* FindIndex(const std::string& name) const;
  sqlite3_stmt* Prepared(Statement& slot, const std::string& sql);
  std::string Select(const Index& ix) const;
  std::string OrderBy(const Index& ix, bool descending) const;

  // The record's fields as they are stored: texts padded or cut to width.
  std::vector<Part> Normalize(const Record& record) const;
  Part KeyPart(int column, const Value& value) const;
  void BindKey(sqlite3_stmt* stmt, const std::vector<Part>& key, std::size_t count) const;
  // Steps a statement whose columns are rowid and the current index's key
  // columns; on a row, that record becomes current.
  bool Fetch(sqlite3_stmt* stmt);
  // Leaves the channel without a current record: `place`, or both ends at
  // once when the table is empty.
  void LandOff(Place place);
  void StepForward();
  void StepBackward();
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
  std::vector<Part> key_;      // the current record's key in the current index
  std::vector<Part> scratch_;  // the key being read by Fetch
};

}  // namespace pelm::engine

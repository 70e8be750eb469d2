// One open .MDB file: its SQLite connection, its transaction, and the
// translation of SQLite's failures into ProgramError. Private to the engine.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "engine/catalogue.h"
#include "engine/record.h"

namespace pelm::engine {

// Owns one prepared statement; finalizes it when destroyed.
class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when it goes out of scope, so that no statement keeps a
// read cursor open between two operations of the engine.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StatementUse() { sqlite3_reset(stmt_); }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* stmt_;
};

// Switches SQLite's own guards on for a connection to a file that may come
// from elsewhere: no triggers or views, no functions with side effects in
// its schema, and no writing of the schema by hand (defensive mode).
void GuardConnection(sqlite3* db);

// The system's error number of the last input or output of `db` that
// failed: SQLite's own record of it, or, where that was lost (SQLite reads
// errno after later calls), the one its main file kept.
int SystemError(sqlite3* db);

// How the files of one engine wait for the locks of other programs (isam.h
// tells the rules): whom a change tells that it waits for a reader, and
// how long a wait for another program's change lasts before it gives up.
struct Waits {
  static constexpr std::chrono::milliseconds kNoteAfter{1000};
  WaitNote* note = nullptr;
  std::chrono::milliseconds patience{10000};
};

class DbFile {
 public:
  // Opens `name` (a resolved name, see ResolveFileName) in `mode`
  // (record.h). A missing file is created for kCreate, marked as of the
  // present text format (file_format.h), and is an error otherwise. For
  // writing, checks first that the file and its directory can be written,
  // so that a read-only file is refused at once rather than at the first
  // change. A file whose schema holds objects the engine did not make, or
  // that `catalogue` says do not belong in it, is refused (schema_check.h).
  // A file of the earlier text format is converted, telling `progress` -
  // or, for kReadOnly, refused; otherwise nothing is read but the file
  // header, the schema and the first pages of each table and index: a file
  // shorter than its header says, or one whose table or index cannot be
  // read from its first page, is damaged. Throws ProgramError; a file of a
  // later format is refused. `waits` (kept, not copied; none: the
  // defaults) says how the file waits for other programs.
  DbFile(const std::string& name, OpenMode mode, const ConversionProgress& progress = {},
         const Catalogue* catalogue = nullptr, const Waits* waits = nullptr);
  // Rolls back a transaction that is still running; call Commit first to
  // keep it.
  ~DbFile();
  DbFile(const DbFile&) = delete;
  DbFile& operator=(const DbFile&) = delete;

  const std::string& name() const { return name_; }
  sqlite3* db() const { return db_; }
  // Opened with kReadOnly: SQLite itself refuses every change.
  bool read_only() const { return read_only_; }
  // Whether the file holds a table of that name (any letter case).
  bool HasTable(const std::string& table);
  // Whether the file's name no longer leads to the file opened (another
  // file renamed over it, as the repair and pack tools put a new version
  // in place, or the name removed).
  bool Replaced() const;
  // What tells the file's committed state: its device, inode and SQLite's
  // change counter (the header's, which every committed change by any
  // program raises, the file being kept in the rollback journal), as text.
  // "" while this connection holds changes not committed, which the file
  // on the disk does not show yet, or when the header cannot be read.
  // `later`: the stamp the file will have after that many more committed
  // transactions that change it.
  std::string ChangeStamp(std::uint32_t later = 0);

  // Starts the file's transaction unless one is running. Every operation
  // that reads or writes the file calls it first. Throws for a file that
  // failed earlier (damaged, full disk ...): such a file is left alone.
  void Begin();
  void Commit();
  // Ends the transaction without committing it.
  void Rollback() noexcept;
  bool InTransaction() const { return in_transaction_; }
  // Whether the file is marked as of the present text format. A file of
  // other programs' tables only is not; the engine marks it when it makes
  // a table of its own there (MarkTextFormat, inside the transaction).
  bool Marked() const { return marked_; }
  void MarkTextFormat();

  // Record ids. A new record of `table` (the name as the file holds it)
  // gets an id one above every id the table has given before, even to
  // records deleted since, so that an id names one record for good (an
  // exported entry is known by it). The highest id given is the table's
  // greatest record id, or, once the record that had it is deleted, the
  // mark the engine keeps in its table of ids (schema_check.h), which
  // RecordDeleted writes. A rollback makes the file read them again.
  RecordId NewRecordId(const std::string& table);
  void RecordDeleted(const std::string& table, RecordId id);
  // Runs `remove`, which deletes any number of records of `table` in one
  // statement, and keeps the mark of the highest id given when the record
  // that held it was among them.
  template <class Remove>
  void RecordsDeleted(const std::string& table, const Remove& remove) {
    const RecordId given = IdsOf(table).given;  // read before anything goes
    remove();
    if (GreatestId(table) < given) RecordDeleted(table, given);
  }

  // A number that changes whenever a record of the file is written and
  // when a transaction is rolled back: a record read while it stays the
  // same is still as the file holds it.
  std::uint64_t Generation() const { return generation_; }
  void Changed() { ++generation_; }

  // Resets every statement of the connection that is still reading:
  // before a commit or a rollback, and before the schema changes.
  void ResetStatements() noexcept;
  // Runs a statement that changes the schema (a new table or index).
  void ChangeSchema(const std::string& sql);

  Statement Prepare(const std::string& sql);
  void Exec(const std::string& sql);
  // Steps `stmt`: true for a row, false when done; throws on failure.
  bool Step(sqlite3_stmt* stmt);
  // The virtual-machine steps that Step has run on this file so far: a
  // measure of work that shows, in tests, whether a move is one seek or a
  // scan.
  std::int64_t Work() const { return work_; }

  // Throws ProgramError naming the file and saying in words what `rc`
  // means. A failure that leaves the file unusable (damage, not a
  // database, an input/output error, a full disk) marks the file failed:
  // its transaction is rolled back and it is not touched again.
  [[noreturn]] void Fail(int rc);
  // Throws ProgramError naming the file with a cause of the caller's.
  [[noreturn]] void Fail(const std::string& cause) const;

 private:
  // Sets the journal mode (nullptr: only asks); returns the mode the file
  // is then in.
  std::string JournalMode(const char* mode);
  // SQLite's busy handler: whether to try a lock again (after a pause).
  // A change waits for readers without limit, telling the note after a
  // second; a wait for another program's change lasts the patience.
  static int OnBusy(void* file, int count);
  bool KeepWaiting(int count);
  // Ends the wait of the call that returns now, telling the note.
  void WaitOver() noexcept;
  // Fails for damage that costs little to find (see the constructor).
  void FindDamageAtOnce();
  // What is known of a table's record ids, read on first use.
  struct Ids {
    RecordId given = 0;  // the highest id given
    RecordId kept = 0;   // the mark in the table of ids
  };
  Ids& IdsOf(const std::string& table);
  RecordId GreatestId(const std::string& table);
  // A single number read by `sql` (0 for no row or null).
  std::int64_t ReadNumber(const std::string& sql, const std::string& text);

  std::string name_;
  sqlite3* db_ = nullptr;
  bool read_only_ = false;
  bool in_transaction_ = false;
  bool marked_ = false;
  bool marked_in_transaction_ = false;  // marked by the running transaction
  std::int64_t work_ = 0;
  std::uint64_t generation_ = 0;
  std::map<std::string, Ids> ids_;  // by table name as the file holds it
  std::string failure_;  // the cause of an earlier failure that ended the file's use
  const Waits* waits_;
  bool waiting_ = false;  // the call running now has waited for a lock
  bool noted_ = false;    // ... and told the note so
  std::chrono::steady_clock::time_point wait_began_;
};

}  // namespace pelm::engine

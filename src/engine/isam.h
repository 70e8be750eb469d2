// The ISAM engine: tables, composite non-unique indexes and cursors, kept on
// SQLite. It stands in for the resident ISAM driver of the PC program.
//
// Each .MDB file is one SQLite database; each table a SQLite table with the
// record layout's columns; each index a SQLite index on its columns. The
// program addresses an open table by a small channel number and moves one
// record at a time between the table and a `Record`.
//
// Texts. Records hold code page 437 texts; the file holds them as UTF-8
// without their trailing blanks, readable by any SQLite tool, and they come
// back padded to their widths (file_format.h). A file of the earlier
// format (code page 437, padded) is converted once, in one transaction,
// when it is first opened; SetConversionProgress hears how that goes. A
// long text (Type::LongText, record.h) is UTF-8 and kept exactly as given.
//
// Order. Text keys compare without regard to the case of A-Z / a-z (both
// count as the small letters), every other character by its Unicode
// number; they compare as the padded texts would. Plain ASCII therefore
// orders by its codes, and every code above 127 comes after it, in the
// order of the characters' Unicode numbers. Records with equal keys come
// in the order in which they were inserted (their record id).
//
// Record ids. A record keeps its id for its life, and no other record of
// its table is ever given it, even once it is deleted (db_file.h): an id
// names one record for good, as an exported entry's identity does.
//
// Position. A channel is either on a record, before the first record
// (`AtBeginning`), past the last one (`AtEnd`), or - for an empty table -
// both. The position is the key of the current record in the current index
// plus its record id, so every move and seek is one index seek whatever the
// size of the table. Placement after the operations (the row each method's
// LEAVES line names):
//   OpenTable     no index is current (record-id order, GetIndex gives "")
//                 and the first record is current.
//   SetIndex      the current record stays current, now in the new order;
//                 without a current record the channel is past the end.
//   seek          the first record with the key (SeekEqual) or at or
//                 after it (SeekGreaterOrEqual) is current; failed: AtEnd.
//   MoveFirst     the first record (MoveLast: the last) is current; an
//                 empty table is at both ends.
//   MoveNext      the next record is current; after the last, AtEnd, where
//                 it stays; from AtBeginning, the first record.
//   MovePrevious  the previous record is current; before the first,
//                 AtBeginning, where it stays; from AtEnd (after a failed
//                 seek too), the last record.
//   MoveToRecord  that record is current in the current order; AtEnd when
//                 it is gone.
//   Insert        the new record becomes current.
//   Update        the record stays current at the place of its new key.
//   Delete        the record that followed becomes current (AtEnd when the
//                 deleted one was the last).
//   DeleteRange   AtEnd.
//   Search        AtEnd.
//   unchanged     every other operation, the commits among them, leaves
//                 the position where it was.
//
// Every operation on a channel requires a table open on it and fails
// (throws) without one; its REQUIRES line says what else it needs, and a
// change needs a file open for writing (not kReadOnly).
//
// Transactions. Work runs inside one transaction per file, begun by the
// first operation after a commit. `Commit` ends them all; the console calls
// it before every wait for a key. `CommitIfDue` commits when about a second
// has passed since the last commit, for bulk work that only looks at the
// keyboard. Closing a table or the engine commits too. Files use the
// rollback journal with synchronous FULL.
//
// Reading only. A file opened with OpenMode::kReadOnly (record.h) is read
// through a connection of its own that SQLite keeps from writing: nothing
// is created, converted or changed, read-only files and directories are no
// hindrance, and every change on its channels fails. It is read while
// another program writes it, and SQLite's locks of the file keep the two
// apart:
//   - A reader holds the file's lock only inside a transaction. Opening a
//     table, and asking what tables the file holds, let go of it at once;
//     ReadSnapshot reads in one transaction and then lets go; any other
//     operation begins one that lasts until Commit or Close.
//   - A change that meets a reader when it commits (or when it must write
//     its pages before the commit) waits for it, without limit: it never
//     fails because of one. After a second of waiting it tells the
//     WaitNote (SetWaitNote), and again once the wait is over.
//   - A reader that meets a change being committed waits for it up to the
//     engine's patience (SetPatience; 10 seconds), and then fails: "the
//     file is being changed by another program; try again later". So
//     does a change that meets the change of another program (a sqlite3
//     shell that writes the file; programs of PELM's own never write one
//     data directory at a time): "the file is in use by another program".
//   - A reader that finds beside the file the journal of a change that was
//     cut off fails ("an unfinished change is pending; start pelm or run
//     pelmutl once"): only a program that may write the file plays it back.
//
// Failures (a file that is not a database, a damaged or read-only file, a
// directory that cannot be written, a full disk, an unknown index or channel,
// retrieving where there is no record) throw platform::ProgramError naming
// the file and the cause. Read-only files and directories are refused when
// the file is opened, and so is a file whose schema holds anything the
// engine does not make (a trigger, a view, an index or a column of another
// kind: schema_check.h), which the repair tool rebuilds; damage, whenever
// it is met, reads "the file is damaged; run pelmutl". After a failure that makes a file unusable (damage,
// a full disk, an input/output error) its uncommitted work is rolled back
// and every further operation on it fails the same way: the file keeps what
// its last commit wrote.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"
#include "engine/record.h"

namespace pelm::engine {

class Isam {
 public:
  // REQUIRES: nothing. LEAVES: no channel open.
  Isam();
  // REQUIRES: nothing. LEAVES: every file committed and closed (CloseAll).
  ~Isam();
  Isam(const Isam&) = delete;
  Isam& operator=(const Isam&) = delete;

  // Opens `table` of `file` (a name in the current working directory, found
  // without regard to letter case) on `channel`. A missing table is created
  // with the layout (kCreate; record.h tells the other modes). Fails
  // (throws) when the channel is open already, and when `file` is open on
  // another channel in the other way - for reading only, or for writing -
  // until every channel on it is closed.
  // REQUIRES: `channel` not open, `file` not open the other way. LEAVES: row OpenTable.
  void OpenTable(int channel, const std::string& file, const std::string& table,
                 const Layout& layout, OpenMode mode = OpenMode::kCreate);
  // OpenTable for reading only (kReadOnly) of a table that the file may
  // lack: false, and the channel left closed, when the file holds no table
  // of that name (a file left empty by a kill during its first start, say,
  // which a reader reads as holding nothing).
  // REQUIRES: as OpenTable. LEAVES: row OpenTable, or the channel closed.
  bool OpenTableIfPresent(int channel, const std::string& file, const std::string& table, const Layout& layout);
  // REQUIRES: nothing. LEAVES: unchanged.
  bool IsOpen(int channel) const;
  // Whether the file open on `channel` holds a table of that name (any
  // letter case): a reader opens a table that may be missing only when it
  // is there.
  // REQUIRES: an open channel. LEAVES: unchanged.
  bool FileHasTable(int channel, const std::string& table) const;
  // What tells the committed state of the file open on `channel`
  // (DbFile::ChangeStamp): equal stamps, the file is as it was; "" while
  // this program holds changes of the file not committed. `later`: the
  // stamp after that many more committed transactions that change it.
  // REQUIRES: an open channel. LEAVES: unchanged.
  std::string ChangeStamp(int channel, std::uint32_t later = 0) const;
  // Whether the table open on `channel` has an index of that name.
  // REQUIRES: an open channel. LEAVES: unchanged.
  bool HasIndex(int channel, const std::string& index) const;

  // Fails (throws) when an index of that name already exists on the table.
  // REQUIRES: no index of that name; `columns` fields of the table. LEAVES: unchanged.
  void CreateIndex(int channel, const std::string& index, const std::vector<std::string>& columns);
  // Fails (throws) when the table has no index of that name. Index names
  // compare without regard to letter case; "" selects record-id order.
  // REQUIRES: an index of that name, or "". LEAVES: row SetIndex.
  void SetIndex(int channel, const std::string& index);
  // REQUIRES: an open channel. LEAVES: unchanged.
  std::string GetIndex(int channel) const;

  // One or two key values for the leading columns of the current index. On
  // success the first matching record is current; otherwise AtEnd is true.
  // REQUIRES: an index (not record-id order); 1 key value up to one per column. LEAVES: row seek.
  void SeekEqual(int channel, const std::vector<Value>& key);
  // REQUIRES: as SeekEqual. LEAVES: row seek.
  void SeekGreaterOrEqual(int channel, const std::vector<Value>& key);

  // REQUIRES: an open channel. LEAVES: row MoveFirst.
  void MoveFirst(int channel);
  // REQUIRES: an open channel. LEAVES: row MoveFirst.
  void MoveLast(int channel);
  // REQUIRES: an open channel. LEAVES: row MoveNext.
  void MoveNext(int channel);
  // REQUIRES: an open channel. LEAVES: row MovePrevious.
  void MovePrevious(int channel);
  // REQUIRES: an open channel. LEAVES: unchanged.
  bool AtEnd(int channel) const;
  // REQUIRES: an open channel. LEAVES: unchanged.
  bool AtBeginning(int channel) const;

  // REQUIRES: a current record (neither AtEnd nor AtBeginning). LEAVES: unchanged.
  void Retrieve(int channel, Record& out);
  // The current record as the file holds it: texts in UTF-8 without their
  // trailing blanks, neither converted nor padded (long texts and integers
  // as Retrieve gives them). Two records whose stored fields are equal are
  // equal when retrieved; for work that only compares records, which then
  // converts none of their texts.
  // REQUIRES: a current record. LEAVES: unchanged.
  void RetrieveStored(int channel, Record& out);
  // REQUIRES: a record of the layout. LEAVES: row Insert.
  void Insert(int channel, const Record& record);
  // REQUIRES: a current record; a record of the layout. LEAVES: row Update.
  void Update(int channel, const Record& record);
  // REQUIRES: a current record. LEAVES: row Delete.
  void Delete(int channel);
  // Deletes in one statement every record whose first key column of the
  // current index lies from `first` to `last` (both included) and whose
  // field `column` holds none of the values `kept` (texts compared as keys
  // compare). Returns how many went; the channel is then past the end.
  // Fails (throws) in record-id order or for an unknown field.
  // REQUIRES: an index (not record-id order); `column` a field. LEAVES: row DeleteRange.
  std::int64_t DeleteRange(int channel, const Value& first, const Value& last, const std::string& column,
                           const std::vector<Value>& kept);
  // REQUIRES: an open channel. LEAVES: unchanged.
  std::int64_t RecordCount(int channel);
  // A search of the whole table: `accept` is asked of each record, in the
  // order of their record ids, with the texts of the fields `fields`
  // (positions in the layout) as the record holds them (code page 437),
  // without their padding; each record it accepts is given whole, with its
  // id, to `take`. The other fields are read only for the records taken,
  // so that the search costs little more than a plain read of the fields
  // it tests. A failure of `accept` or `take` ends it and rises.
  // REQUIRES: `fields` text fields; `accept` and `take` use no channel of
  // the file. LEAVES: AtEnd.
  void Search(int channel, const std::vector<int>& fields, const TextTest& accept, const TakeRecord& take);
  // A walk of the whole table in record-id order that reads with each
  // record the rows of other tables of its file that go with it (`joins`,
  // record.h), in one pass: `take` is given each record in turn. Of
  // several rows of a join that go with one record, the first (in
  // record-id order) is read, and a later join's rows go with that one; a
  // record none goes with has none (JoinedId 0). The walked record's own
  // fields are read with it when `fields` is true (otherwise each record
  // asked for them is read by its id), and a copy is compared with the
  // record inside SQLite: a walk that wants to know mostly which records
  // are still as copied reads neither. A first join that goes with the
  // record through an index (`of` -1, a `field`) leads the walk: its
  // index is read in order, which costs far less than a seek of it for
  // every record (table.cpp). A failure of `take` ends the walk and rises.
  // REQUIRES: each join's channel open on the file of `channel`; its
  // `field`, when it has one, the first field of an index of its table;
  // `of` an earlier join, and `of_field` a field of it, when not -1; the
  // fields of a copy of the kinds of the walked record's, in their order;
  // `take` may move and read on any channel of the file, but changes
  // nothing and does not commit. LEAVES: AtEnd.
  void Walk(int channel, const std::vector<Join>& joins, bool fields, const TakeWalked& take);

  // The identity of the current record (0 without one), and a way back to
  // it: MoveToRecord makes the record current in the current index (AtEnd
  // when it is gone).
  // REQUIRES: an open channel. LEAVES: unchanged.
  RecordId CurrentRecordId(int channel) const;
  // REQUIRES: an open channel. LEAVES: row MoveToRecord.
  void MoveToRecord(int channel, RecordId id);

  // Closing a channel that is not open does nothing.
  // REQUIRES: nothing. LEAVES: the channel closed, its file's work committed.
  void Close(int channel);
  // REQUIRES: nothing. LEAVES: no channel open, every file committed.
  void CloseAll();

  // REQUIRES: nothing. LEAVES: unchanged, every file's work committed.
  void Commit();
  // REQUIRES: nothing. LEAVES: unchanged.
  void CommitIfDue();

  // Reads in one snapshot of the file open for reading only on `channel`:
  // ends the file's transaction, if one is running; opens the file again
  // when its name no longer leads to it (the repair or pack tool put a new
  // version in its place); runs `read` in one transaction, so that every
  // channel of the file sees the file as one commit left it; and ends the
  // transaction, after a failure of `read` too. When by then the name
  // leads to another file, the file is opened again and `read` runs once
  // more; a second replacement fails.
  //   `read` moves and retrieves on the channels of this file only,
  // gathering what it needs into memory, and writes nowhere that may make
  // it wait (a pipe, a terminal): the file's lock is held while it runs. It
  // places the channels itself (a file opened again has each channel in
  // its index, on its first record) and starts afresh each time it runs.
  //   On a file open for writing, `read` just runs, in the transaction of
  // the program's own changes, which holds the file anyway. Fails (throws)
  // inside another ReadSnapshot.
  // REQUIRES: an open channel; no ReadSnapshot running. LEAVES: the channels where `read` left them.
  void ReadSnapshot(int channel, const std::function<void()>& read);
  // Told when a change of a file waits for a reader (record.h); nullptr
  // for none. It must outlive the engine.
  // REQUIRES: nothing. LEAVES: unchanged.
  void SetWaitNote(WaitNote* note);
  // How long a wait for the change of another program lasts (10 seconds
  // unless set).
  // REQUIRES: nothing. LEAVES: unchanged.
  void SetPatience(std::chrono::milliseconds patience);
  // A test seam: from now on CommitIfDue commits at every call, and
  // `before_commit` runs before every commit, so that a test can stop bulk
  // work at a chosen commit (killing its process there) whatever the speed
  // of the machine.
  // REQUIRES: nothing. LEAVES: unchanged.
  void SetCommitHookForTesting(std::function<void()> before_commit);
  // Told while a file opened from now on is converted from the earlier
  // text format (record.h).
  // REQUIRES: nothing. LEAVES: unchanged (it applies to files opened later).
  void SetConversionProgress(ConversionProgress progress);
  // What the program keeps in its files (catalogue.h), by which the files
  // opened from now on are judged; it must outlive the engine.
  // REQUIRES: nothing. LEAVES: unchanged (it applies to files opened later).
  void SetCatalogue(const Catalogue& catalogue);
  // Ends every file's transaction without committing it and closes
  // everything: for a program that stops on a failure and must not write
  // the half-done work since its last wait for a key.
  // REQUIRES: nothing. LEAVES: no channel open; the work since the last commit undone.
  void Abandon() noexcept;

 private:
  bool OpenTableWhere(int channel, const std::string& file, const std::string& table, const Layout& layout,
                      OpenMode mode, bool only_if_present);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// How an index orders two texts of records (code page 437, padded or not;
// the Order above): below 0, 0 or above 0 as `a` comes before, with or
// after `b`. For a caller that read records in another order and sorts
// them as an index gives them.
// REQUIRES: nothing.
int CompareKeyTexts(std::string_view a, std::string_view b);

}  // namespace pelm::engine

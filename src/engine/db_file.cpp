// Opening a .MDB file, its transaction, and SQLite's failures in words.
#include "engine/db_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/file_format.h"
#include "engine/schema_check.h"
#include "platform/error.h"

namespace pelm::engine {
namespace {

// The words for a file that needs the repair tool. Damage met in the middle
// of a session reads as damage found at start-up.
constexpr const char* kDamaged = "the file is damaged; run pelmutl";
constexpr const char* kForeign = "the file holds objects that are not PELM's; run pelmutl";
// What a reader says when a change in progress kept it waiting too long.
constexpr const char* kBeingChanged = "the file is being changed by another program; try again later";

// The pauses between two tries of a lock, as SQLite's own busy timeout
// makes them: short at first, for the commit that is about to end, and
// then a tenth of a second, so that a long wait costs little.
constexpr std::array<std::chrono::milliseconds, 12> kPauses = {
    std::chrono::milliseconds(1),  std::chrono::milliseconds(2),  std::chrono::milliseconds(5),
    std::chrono::milliseconds(10), std::chrono::milliseconds(15), std::chrono::milliseconds(20),
    std::chrono::milliseconds(25), std::chrono::milliseconds(25), std::chrono::milliseconds(25),
    std::chrono::milliseconds(50), std::chrono::milliseconds(50), std::chrono::milliseconds(100)};

const Waits kDefaultWaits;

std::string DirectoryOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

// Words for an operating-system error number met by an input/output failure.
std::string SystemCause(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return "the disk is full";
    case EROFS:
      return "the disk is read-only";
    case EACCES:
    case EPERM:
      return "access to the file is not permitted";
    case EFBIG:  // the file may grow no further: to the user, the disk is full
      return "the disk is full";
    case 0:
      return "the file could not be read or written";
    default:
      return std::string("the file could not be read or written (") + std::strerror(err) + ")";
  }
}

std::string Cause(int rc, int err, const char* message) {
  switch (rc) {
    case SQLITE_READONLY_DIRECTORY:
      return "the directory holding the file cannot be written";
    case SQLITE_READONLY_ROLLBACK:
      // A journal beside the file holds the undo of a change that was cut
      // off, which only a program that may write the file plays back.
      return "an unfinished change is pending; start pelm or run pelmutl once";
    case SQLITE_CANTOPEN_ISDIR:
      return "the name belongs to a directory, not a file";
    default:
      break;
  }
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
      return "the file is not a database";
    case SQLITE_CORRUPT:
    // The engine computes every record id and fills every field itself,
    // and its tables have no other rules: a key or a value that breaks
    // one is read from a damaged file.
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
      return kDamaged;
    case SQLITE_READONLY:
      return "the file is read-only";
    case SQLITE_FULL:
      return "the disk is full";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "the file is in use by another program";
    case SQLITE_IOERR:
      // SQLite's record of the system error is not always kept (it reads
      // errno after later calls), so the kind of input/output tells what
      // failed when the number is lost.
      if (err == 0) {
        switch (rc) {
          case SQLITE_IOERR_WRITE:
          case SQLITE_IOERR_FSYNC:
          case SQLITE_IOERR_DIR_FSYNC:
          case SQLITE_IOERR_TRUNCATE:
            return "the file could not be written (the disk may be full)";
          case SQLITE_IOERR_READ:
          case SQLITE_IOERR_SHORT_READ:
            return "the file could not be read";
          default:
            break;
        }
      }
      return SystemCause(err);
    case SQLITE_CANTOPEN:
      return err == 0 ? "the file cannot be opened"
                      : std::string("the file cannot be opened (") + std::strerror(err) + ")";
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "access to the file is not permitted";
    case SQLITE_NOMEM:
      return "there is not enough memory";
    case SQLITE_TOOBIG:
      return "a record is too large";
    default:
      return std::string("the database engine failed (") + (message ? message : sqlite3_errstr(rc)) +
             ")";
  }
}

// Whether the file's header says it has more pages than the file holds: a
// file cut short. The header's count of pages is valid only when the
// change counter beside it agrees (a file written by an old SQLite does not
// keep it).
bool ShorterThanItsHeaderSays(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char h[100];
  struct stat st;
  const bool read = ::fstat(fd, &st) == 0 && ::pread(fd, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
  ::close(fd);
  if (!read) return false;
  auto big32 = [&](int at) {
    return (std::uint32_t{h[at]} << 24) | (std::uint32_t{h[at + 1]} << 16) | (std::uint32_t{h[at + 2]} << 8) | h[at + 3];
  };
  const std::uint32_t page_size = h[16] == 0 && h[17] == 1 ? 65536u : (std::uint32_t{h[16]} << 8) | h[17];
  const std::uint32_t pages = big32(28);
  const bool counted = pages > 0 && big32(24) == big32(92);
  return counted && static_cast<std::uint64_t>(pages) * page_size > static_cast<std::uint64_t>(st.st_size);
}

// Failures after which the file must not be used or changed any further.
bool EndsUse(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
      return true;
    default:
      return false;
  }
}

}  // namespace

int SystemError(sqlite3* db) {
  if (db == nullptr) return 0;
  auto full = [](int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; };
  const int err = sqlite3_system_errno(db);
  int kept = 0;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &kept) != SQLITE_OK) kept = 0;
  // A full disk is what the failure was about, whichever record has it.
  if (full(err)) return err;
  return full(kept) || err == 0 ? kept : err;
}

void GuardConnection(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
  }
  return *this;
}

DbFile::DbFile(const std::string& name, OpenMode mode, const ConversionProgress& progress,
               const Catalogue* catalogue, const Waits* waits)
    : name_(name), read_only_(mode == OpenMode::kReadOnly), waits_(waits ? waits : &kDefaultWaits) {
  struct stat st;
  bool exists = ::stat(name.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) Fail("the name belongs to a directory, not a file");
    if (!S_ISREG(st.st_mode)) Fail("the name does not belong to an ordinary file");
    if (::access(name.c_str(), R_OK) != 0) Fail("the file cannot be read (access is not permitted)");
    if (!read_only_ && ::access(name.c_str(), W_OK) != 0) Fail("the file is read-only");
  } else if (mode != OpenMode::kCreate) {
    Fail("the file does not exist");
  }
  // The rollback journal is written beside the file, so its directory must
  // take new files even when only the file itself is changed.
  if (!read_only_ && ::access(DirectoryOf(name).c_str(), W_OK) != 0) {
    Fail("the directory holding the file cannot be written");
  }

  int flags = (read_only_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX |
              SQLITE_OPEN_EXRESCODE;
  if (mode == OpenMode::kCreate) flags |= SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    int err = SystemError(db_);
    std::string cause = Cause(rc, err, db_ ? sqlite3_errmsg(db_) : nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    Fail(cause);
  }
  try {
    GuardConnection(db_);
    sqlite3_busy_handler(db_, &DbFile::OnBusy, this);
    // The first statement reads the header: a file that is not a database
    // fails here. A file that another SQLite program left in write-ahead
    // log mode is set back to the rollback journal (its log played into
    // it), which keeps nothing but the file at rest; a reader, which may
    // not write, cannot do that and leaves such a file alone.
    if (read_only_) {
      if (JournalMode(nullptr) == "wal") {
        Fail("the file keeps a write-ahead log, which only a program that may write the file plays back; "
             "start pelm on it once");
      }
    } else {
      if (JournalMode("DELETE") != "delete") {
        Fail("the file keeps a write-ahead log that cannot be played back; run pelmutl");
      }
      Exec("PRAGMA synchronous=FULL");
    }
    // A generous page cache keeps bulk index writes in memory. A reader
    // writes nothing and keeps SQLite's own small cache: a walk of a large
    // file reads each page once, and a cache that grows to tens of
    // megabytes costs a fresh page of memory for every page read.
    if (!read_only_) Exec("PRAGMA cache_size=-65536");
    // A file whose schema holds what the engine did not make (a trigger, a
    // view, an index or a column of another kind) is never used for work.
    std::vector<std::string> foreign;
    if (int rc = FindForeignObjects(db_, foreign, Know(catalogue, name_)); rc != SQLITE_OK) Fail(rc);
    if (!foreign.empty()) Fail(kForeign);
    FindDamageAtOnce();
    int rc = SQLITE_OK;
    int format = FileFormat(db_, rc);
    if (format < 0) Fail(rc);
    if (format == 0 && read_only_) {
      // Its texts are code page 437 until the conversion, which writes.
      bool earlier = false;
      if (rc = HoldsEngineTables(db_, earlier); rc != SQLITE_OK) Fail(rc);
      if (earlier) {
        Fail("the file is of the earlier format and needs its one-time conversion; start pelm on it once");
      }
    } else if (format == 0) {
      bool converted = false;
      rc = ConvertToTextFormat(db_, name_, progress, converted);
      if (rc != SQLITE_OK) Fail(rc);
      format = FileFormat(db_, rc);
      if (format < 0) Fail(rc);
    }
    if (format != 0 && format != kTextFormat) {
      Fail("the file is of format " + std::to_string(format) +
           ", which this version of the program does not know (a later version made it)");
    }
    marked_ = format == kTextFormat;
    // What SQLite keeps aside for a while (a statement's journal, a sort)
    // stays in memory rather than in a file of its own. Only from here: the
    // packing of a converted file above builds its copy as a temporary
    // database, which belongs on the disk.
    Exec("PRAGMA temp_store=MEMORY");
  } catch (...) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
}

void DbFile::FindDamageAtOnce() {
  if (ShorterThanItsHeaderSays(name_)) Fail(kDamaged);
  // The first page of each table and index, and the pages down to its
  // first record: a tree whose root cannot be read fails every use of it.
  std::vector<std::pair<std::string, std::string>> trees;  // the table, and the index or ""
  {
    Statement list = Prepare("SELECT type, name, tbl_name FROM sqlite_schema WHERE rootpage > 0");
    StatementUse use(list.get());
    while (Step(list.get())) {
      auto text = [&](int i) {
        const unsigned char* t = sqlite3_column_text(list.get(), i);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
      };
      if (text(0) == "table") trees.emplace_back(text(1), "");
      if (text(0) == "index") trees.emplace_back(text(2), text(1));
    }
  }
  for (const auto& [table, index] : trees) {
    Statement probe = Prepare("SELECT 1 FROM " + QuoteName(table) +
                              (index.empty() ? " NOT INDEXED" : " INDEXED BY " + QuoteName(index)) + " LIMIT 1");
    StatementUse use(probe.get());
    Step(probe.get());
  }
}

DbFile::~DbFile() {
  Rollback();
  sqlite3_close_v2(db_);
}

void DbFile::MarkTextFormat() {
  if (marked_) return;
  Begin();
  Exec("PRAGMA user_version=" + std::to_string(kTextFormat));
  marked_ = true;
  marked_in_transaction_ = true;
}

std::string DbFile::ChangeStamp(std::uint32_t later) {
  if (sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE) return "";
  const int fd = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return "";
  struct stat st {};
  unsigned char counter[4] = {};
  // The change counter: four bytes, big-endian, at offset 24.
  const bool read = ::fstat(fd, &st) == 0 && ::pread(fd, counter, sizeof counter, 24) == sizeof counter;
  ::close(fd);
  if (!read) return "";
  const std::uint32_t changes = (std::uint32_t{counter[0]} << 24) | (std::uint32_t{counter[1]} << 16) |
                                (std::uint32_t{counter[2]} << 8) | std::uint32_t{counter[3]};
  const std::uint32_t then = changes + later;  // as SQLite counts, round past 2^32
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(then);
}

void DbFile::Begin() {
  if (!failure_.empty()) Fail(failure_);
  if (in_transaction_) return;
  Exec("BEGIN");
  in_transaction_ = true;
}

void DbFile::ResetStatements() noexcept {
  if (db_ == nullptr) return;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s != nullptr; s = sqlite3_next_stmt(db_, s)) {
    if (sqlite3_stmt_busy(s)) sqlite3_reset(s);
  }
}

void DbFile::ChangeSchema(const std::string& sql) {
  ResetStatements();
  ++generation_;
  Exec(sql);
}

void DbFile::Commit() {
  if (!in_transaction_ || !failure_.empty()) return;
  ResetStatements();
  int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  WaitOver();
  in_transaction_ = sqlite3_get_autocommit(db_) == 0;
  if (!in_transaction_) marked_in_transaction_ = false;
  if (rc != SQLITE_OK) Fail(rc);
}

void DbFile::Rollback() noexcept {
  ResetStatements();
  if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    WaitOver();
  }
  in_transaction_ = false;
  ++generation_;
  ids_.clear();
  // A mark set in the transaction went with it.
  if (marked_in_transaction_) marked_ = false;
  marked_in_transaction_ = false;
}

std::int64_t DbFile::ReadNumber(const std::string& sql, const std::string& text) {
  Statement stmt = Prepare(sql);
  if (!text.empty()) sqlite3_bind_text(stmt.get(), 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  StatementUse use(stmt.get());
  return Step(stmt.get()) ? sqlite3_column_int64(stmt.get(), 0) : 0;
}

bool DbFile::HasTable(const std::string& table) {
  return ReadNumber("SELECT count(*) FROM sqlite_schema WHERE type='table' AND name=?1 COLLATE NOCASE", table) > 0;
}

DbFile::Ids& DbFile::IdsOf(const std::string& table) {
  auto found = ids_.find(table);
  if (found != ids_.end()) return found->second;
  Begin();
  Ids ids;
  if (HasTable(kIdsTable)) {
    ids.kept = ReadNumber("SELECT max(\"last\") FROM " + QuoteName(kIdsTable) + " WHERE \"name\"=?1", table);
  }
  ids.given = std::max(ids.kept, GreatestId(table));
  return ids_.emplace(table, ids).first->second;
}

RecordId DbFile::GreatestId(const std::string& table) {
  return ReadNumber("SELECT max(rowid) FROM " + QuoteName(table), "");
}

RecordId DbFile::NewRecordId(const std::string& table) { return ++IdsOf(table).given; }

void DbFile::RecordDeleted(const std::string& table, RecordId id) {
  Ids& ids = IdsOf(table);
  // Read only now, the greatest id in the table no longer counts the
  // record just deleted, which was given all the same.
  ids.given = std::max(ids.given, id);
  // Only the record with the highest id given holds the mark in the table
  // itself; once it goes, the table of ids keeps it.
  if (id != ids.given || ids.kept >= id) return;
  Begin();
  if (!HasTable(kIdsTable)) ChangeSchema(CreateIdsTableSql());
  const std::string ids_table = QuoteName(kIdsTable);
  Statement stmt = Prepare("UPDATE " + ids_table + " SET \"last\"=?2 WHERE \"name\"=?1");
  for (int i = 0; i < 2; ++i) {
    sqlite3_bind_text(stmt.get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_STATIC);
    sqlite3_bind_int64(stmt.get(), 2, id);
    {
      StatementUse use(stmt.get());
      Step(stmt.get());
    }
    if (sqlite3_changes(db_) > 0) break;
    stmt = Prepare("INSERT INTO " + ids_table + "(\"name\", \"last\") VALUES(?1, ?2)");
  }
  ids.kept = id;
}

Statement DbFile::Prepare(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  WaitOver();
  if (rc != SQLITE_OK) Fail(rc);
  return Statement(stmt);
}

std::string DbFile::JournalMode(const char* mode) {
  Statement pragma = Prepare(std::string("PRAGMA journal_mode") + (mode ? std::string("=") + mode : ""));
  StatementUse use(pragma.get());
  if (!Step(pragma.get())) return "";
  const unsigned char* result = sqlite3_column_text(pragma.get(), 0);
  return result ? reinterpret_cast<const char*>(result) : "";
}

void DbFile::Exec(const std::string& sql) {
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  WaitOver();
  if (rc != SQLITE_OK) Fail(rc);
}

bool DbFile::Step(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  if (waiting_) WaitOver();
  work_ += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 1);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail(rc);
}

bool DbFile::Replaced() const {
  int moved = 0;
  // SQLite compares the name's file with the one it holds open (stat
  // against the open descriptor); a system without the check has no tools
  // that replace files beside a reader.
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
  return moved != 0;
}

int DbFile::OnBusy(void* file, int count) { return static_cast<DbFile*>(file)->KeepWaiting(count) ? 1 : 0; }

bool DbFile::KeepWaiting(int count) {
  using std::chrono::milliseconds;
  const auto now = std::chrono::steady_clock::now();
  if (count == 0 || !waiting_) {
    waiting_ = true;
    wait_began_ = now;
  }
  const auto waited = now - wait_began_;
  milliseconds pause = kPauses[std::min<std::size_t>(static_cast<std::size_t>(count), kPauses.size() - 1)];
  // A change that has begun to write waits for nothing but the readers'
  // locks; any other wait is for the change of another program.
  const bool for_readers = !read_only_ && sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE;
  if (!for_readers) {
    const auto left = waits_->patience - waited;
    if (left <= milliseconds(0)) return false;
    pause = std::min(pause, std::chrono::ceil<milliseconds>(left));
  } else if (!noted_ && waited >= Waits::kNoteAfter && waits_->note != nullptr) {
    // A change never gives up on a reader: a reader holds the file only
    // while it reads, and a program that holds it longer (a sqlite3 shell
    // in a transaction) is the user's to end.
    noted_ = true;
    waits_->note->WaitingForReaders();
  }
  std::this_thread::sleep_for(pause);
  return true;
}

void DbFile::WaitOver() noexcept {
  waiting_ = false;
  if (!noted_) return;
  noted_ = false;
  if (waits_->note != nullptr) waits_->note->DoneWaiting();
}

void DbFile::Fail(int rc) {
  int err = SystemError(db_);
  std::string cause = read_only_ && (rc & 0xff) == SQLITE_BUSY ? kBeingChanged
                                                               : Cause(rc, err, db_ ? sqlite3_errmsg(db_) : nullptr);
  if (db_ != nullptr) {
    if (EndsUse(rc)) {
      failure_ = cause;
      Rollback();
    } else {
      in_transaction_ = sqlite3_get_autocommit(db_) == 0;
      if (!in_transaction_ && marked_in_transaction_) marked_ = marked_in_transaction_ = false;
      // A failure that ended the transaction rolled it back.
      if (!in_transaction_) {
        ++generation_;
        ids_.clear();
      }
    }
  }
  Fail(cause);
}

void DbFile::Fail(const std::string& cause) const { throw platform::ProgramError(name_, cause); }

}  // namespace pelm::engine

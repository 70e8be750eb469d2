// What the repair and the packing of a file share: SQLite's failures in
// words, the checks of a file before it is touched, a connection to a file,
// SQLite's verdict on a file, and the new version of a file that takes the
// file's place in one step. Private to the engine's upkeep.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

#include <string>

#include "engine/db_file.h"

namespace pelm::engine::upkeep {

std::string DirectoryOf(const std::string& name);
std::string Upper(std::string text);
// "1,234,567", for the summaries.
std::string Count(long long n);
// What SQLite's result code `rc` means, in words. A full disk reads the
// same however it shows: SQLITE_FULL, an input/output failure of ENOSPC,
// EDQUOT or EFBIG, or a failure that follows one on the same connection (a
// commit after SQLite rolled the transaction back on its own).
std::string Words(int rc, sqlite3* db);
// What the system's error number `err` means, in words.
std::string SystemWords(int err);

// The file must be an ordinary file that can be read and written, in a
// directory that takes new files (the new version is made beside it).
// Returns its status; throws ProgramError.
struct stat CheckFile(const std::string& name);

// One SQLite connection, closed when it goes. Failures throw ProgramError
// naming the file, or `shown` when given (the file a new version is for).
class Connection {
 public:
  explicit Connection(const std::string& name, bool read_only = false, const std::string& shown = "");
  ~Connection() { sqlite3_close_v2(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* db() const { return db_; }
  [[noreturn]] void Fail(int rc) const;
  void Exec(const std::string& sql) const;
  Statement Prepare(const std::string& sql) const;

 private:
  std::string name_;
  sqlite3* db_ = nullptr;
};

enum class Health { kSound, kDamaged };

// Runs `check` ("integrity_check" or "quick_check"). Damage shows as rows
// of findings or as a failure that says the file is damaged; any other
// failure (the file in use, unreadable) is thrown.
Health CheckHealth(const Connection& c, const char* check);
// Opens a file through SQLite and checks it; the connection is closed
// before this returns, so nothing of the file is held open.
Health CheckFileHealth(const std::string& name, const char* check);

// A new file beside `name` for the next version, removed (with a journal
// it may have) unless it has been put in the file's place. It is named
// "<name>-<what>-" and six letters or digits; a new file of that name that
// holds nothing, or a database, is the leftover of a run that was killed
// (RemoveLeftovers).
class NewVersion {
 public:
  NewVersion(const std::string& name, const char* what);
  ~NewVersion();
  NewVersion(const NewVersion&) = delete;
  NewVersion& operator=(const NewVersion&) = delete;

  const std::string& path() const { return path_; }
  // Gives the new version the file's permissions, writes it to the disk,
  // and puts it in the place of `name`.
  void Replace(const std::string& name, mode_t mode);

 private:
  std::string path_;
};

// Removes what killed runs left of new versions of `name` made for `what`
// (each with its journal), and nothing else: a file of that pattern that
// is a link, or holds something other than a database, stays.
void RemoveLeftovers(const std::string& name, const char* what);

// Gives `name` a second name beside it, `name` + `suffix` (numbered
// ".2", ".3" ... when that is taken), so that the file as it is now is
// kept unchanged once a new version takes its place: a link, or a copy
// where the file system has none. Returns the name given. Throws
// ProgramError when neither can be made.
std::string KeepBeside(const std::string& name, const std::string& suffix);
// Copies `from` to the new file `to` (which must not exist) with its
// permissions, on the disk before this returns.
void CopyFile(const std::string& from, const std::string& to);

}  // namespace pelm::engine::upkeep

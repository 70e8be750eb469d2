// The checks, connection, verdict and new version shared by the repair and
// the packing of a file.
#include "engine/upkeep_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"

namespace pelm::engine::upkeep {
namespace {

// Writes the file or directory at `path` to the disk; the system's error
// number when that failed, else 0.
int SyncPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err;
}

bool IsFullDisk(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

// Whether `text` from `at` on is six letters or digits, as mkstemp makes
// them, and then `end`.
bool IsMadeName(const std::string& text, std::size_t at, const std::string& end) {
  if (text.size() != at + 6 + end.size() || text.compare(at + 6, std::string::npos, end) != 0) return false;
  for (std::size_t i = at; i < at + 6; ++i) {
    const char c = text[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// An ordinary file (not a link) that is empty or an SQLite database: what
// the making of a new version leaves.
bool IsLeftover(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size == 0) return true;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char header[16];
  const bool database = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
                        std::memcmp(header, "SQLite format 3", 16) == 0;
  ::close(fd);
  return database;
}

}  // namespace

using platform::ProgramError;

std::string DirectoryOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string Count(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

std::string SystemWords(int err) {
  if (IsFullDisk(err)) return "the disk is full";
  if (err == EROFS) return "the disk is read-only";
  if (err == EACCES || err == EPERM) return "access is not permitted";
  return std::strerror(err);
}

std::string Words(int rc, sqlite3* db) {
  // SQLite keeps the system's error number of the connection's last
  // failed input or output: a failure after a full disk is its doing.
  const int code = rc & 0xff;
  if (code == SQLITE_FULL ||
      ((code == SQLITE_IOERR || code == SQLITE_ERROR || code == SQLITE_CANTOPEN) && db != nullptr &&
       IsFullDisk(SystemError(db)))) {
    return "the disk is full";
  }
  switch (code) {
    case SQLITE_NOTADB: return "the file is not a database";
    case SQLITE_CORRUPT: return "the file is damaged";
    case SQLITE_READONLY: return "the file is read-only";
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "the file is in use by another program";
    case SQLITE_CANTOPEN: return "the file cannot be opened";
    case SQLITE_IOERR: return "the file could not be read or written";
    case SQLITE_NOMEM: return "there is not enough memory";
    default:
      return std::string("the database engine failed (") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ")";
  }
}

struct stat CheckFile(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) {
    throw ProgramError(name, errno == ENOENT ? "the file does not exist" : std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) throw ProgramError(name, "the name belongs to a directory, not a file");
  if (!S_ISREG(st.st_mode)) throw ProgramError(name, "the name does not belong to an ordinary file");
  if (::access(name.c_str(), R_OK) != 0) throw ProgramError(name, "the file cannot be read (access is not permitted)");
  if (::access(name.c_str(), W_OK) != 0) throw ProgramError(name, "the file is read-only");
  if (::access(DirectoryOf(name).c_str(), W_OK) != 0) {
    throw ProgramError(name, "the directory holding the file cannot be written");
  }
  return st;
}

Connection::Connection(const std::string& name, bool read_only, const std::string& shown)
    : name_(shown.empty() ? name : shown) {
  int rc = sqlite3_open_v2(name.c_str(), &db_,
                           (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_EXRESCODE, nullptr);
  if (rc != SQLITE_OK) {
    std::string words = Words(rc, db_);
    sqlite3_close_v2(db_);
    throw ProgramError(name_, words);
  }
  // A damaged or foreign file must not run code or rewrite its schema.
  GuardConnection(db_);
  sqlite3_busy_timeout(db_, 2000);
  // Sorts for the indexes made again stay in memory rather than in files
  // of their own (VACUUM INTO writes its copy straight to the new file).
  sqlite3_exec(db_, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
}

void Connection::Fail(int rc) const { throw ProgramError(name_, Words(rc, db_)); }

void Connection::Exec(const std::string& sql) const {
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Fail(rc);
}

Statement Connection::Prepare(const std::string& sql) const {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) Fail(rc);
  return Statement(stmt);
}

Health CheckHealth(const Connection& c, const char* check) {
  Statement stmt = c.Prepare(std::string("PRAGMA ") + check);
  // Preparing reads nothing; the failure of a damaged schema shows at the
  // first step as well.
  int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    const unsigned char* first = sqlite3_column_text(stmt.get(), 0);
    bool ok = first != nullptr && std::strcmp(reinterpret_cast<const char*>(first), "ok") == 0;
    return ok && sqlite3_step(stmt.get()) == SQLITE_DONE ? Health::kSound : Health::kDamaged;
  }
  if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) return Health::kDamaged;
  c.Fail(rc);
}

Health CheckFileHealth(const std::string& name, const char* check) {
  try {
    Connection c(name);
    return CheckHealth(c, check);
  } catch (const ProgramError& e) {
    // Opening reads nothing of the file, but a damaged schema can fail the
    // preparation of the check itself.
    if (e.cause() == Words(SQLITE_CORRUPT, nullptr) || e.cause() == Words(SQLITE_NOTADB, nullptr)) {
      return Health::kDamaged;
    }
    throw;
  }
}

NewVersion::NewVersion(const std::string& name, const char* what) {
  std::string pattern = name + "-" + what + "-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw ProgramError(name, std::string("no new file can be made beside it (") + std::strerror(errno) + ")");
  ::close(fd);
  path_ = pattern;
}

NewVersion::~NewVersion() {
  if (path_.empty()) return;
  ::unlink(path_.c_str());
  ::unlink((path_ + "-journal").c_str());
}

void NewVersion::Replace(const std::string& name, mode_t mode) {
  ::chmod(path_.c_str(), mode & 07777);
  // A full disk can show only here, when the file system first finds room
  // for what was written: the new version then never takes the name.
  if (int err = SyncPath(path_, O_RDONLY); err != 0) {
    throw ProgramError(name, IsFullDisk(err) ? SystemWords(err)
                                             : "the new version cannot be written to the disk (" + SystemWords(err) + ")");
  }
  // A journal or an (empty) log left beside the file belongs to the old
  // version: SQLite would play it back into the new one.
  for (const char* beside : {"-journal", "-wal", "-shm"}) ::unlink((name + beside).c_str());
  if (::rename(path_.c_str(), name.c_str()) != 0) {
    throw ProgramError(name, std::string("the new version cannot take the file's name (") + std::strerror(errno) + ")");
  }
  path_.clear();
  SyncPath(DirectoryOf(name), O_RDONLY | O_DIRECTORY);
}

void RemoveLeftovers(const std::string& name, const char* what) {
  const std::string dir = DirectoryOf(name);
  const std::size_t slash = name.rfind('/');
  const std::string prefix = name.substr(slash == std::string::npos ? 0 : slash + 1) + "-" + what + "-";
  const std::string at = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> versions, journals;
  while (const dirent* e = ::readdir(listing)) {
    const std::string entry = e->d_name;
    if (entry.compare(0, prefix.size(), prefix) != 0) continue;
    if (IsMadeName(entry, prefix.size(), "")) versions.push_back(entry);
    if (IsMadeName(entry, prefix.size(), "-journal")) journals.push_back(entry);
  }
  ::closedir(listing);
  for (const std::string& version : versions) {
    if (IsLeftover(at + version)) ::unlink((at + version).c_str());
  }
  // A journal goes with its version: once that is gone, or when it is one.
  for (const std::string& journal : journals) {
    const std::string version = at + journal.substr(0, journal.size() - 8);
    struct stat st;
    if (::lstat(version.c_str(), &st) == 0 && !IsLeftover(version)) continue;
    if (::lstat((at + journal).c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink((at + journal).c_str());
  }
}

void CopyFile(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  int out = in < 0 ? -1 : ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool copied = out >= 0;
  int err = copied ? 0 : errno;
  char buffer[65536];
  for (ssize_t n; copied && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      copied = errno == EINTR;
      err = errno;
      continue;
    }
    for (ssize_t done = 0; copied && done < n;) {
      ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) err = w < 0 ? errno : ENOSPC;
      copied = w > 0;
      done += w > 0 ? w : 0;
    }
  }
  struct stat st;
  if (copied && ::fstat(in, &st) == 0) ::fchmod(out, st.st_mode & 07777);
  if (copied && ::fsync(out) != 0) {
    copied = false;
    err = errno;
  }
  if (in >= 0) ::close(in);
  if (out >= 0 && ::close(out) != 0 && copied) {
    copied = false;
    err = errno;
  }
  if (!copied) {
    if (out >= 0) ::unlink(to.c_str());
    throw ProgramError(to, "cannot be written (" + SystemWords(err) + ")");
  }
}

std::string KeepBeside(const std::string& name, const std::string& suffix) {
  for (int n = 1; n <= 1000; ++n) {
    const std::string kept = name + suffix + (n == 1 ? "" : "." + std::to_string(n));
    if (platform::FileExists(kept)) continue;
    if (::link(name.c_str(), kept.c_str()) == 0) return kept;
    if (errno == EEXIST) continue;
    // A file system without links: a copy, made new as the link would be.
    CopyFile(name, kept);
    return kept;
  }
  throw ProgramError(name, "the file cannot be kept beside itself (a thousand such copies are there already)");
}

}  // namespace pelm::engine::upkeep

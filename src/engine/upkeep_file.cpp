// The checks, connection, verdict and new version shared by the repair and
// the packing of a file.
#include "engine/upkeep_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/error.h"

namespace pelm::engine::upkeep {
namespace {

void SyncPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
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

std::string Words(int rc, sqlite3* db) {
  switch (rc & 0xff) {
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

Connection::Connection(const std::string& name) : name_(name) {
  int rc = sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
  if (rc != SQLITE_OK) {
    std::string words = Words(rc, db_);
    sqlite3_close_v2(db_);
    throw ProgramError(name, words);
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
  SyncPath(path_, O_RDONLY);
  // A journal or an (empty) log left beside the file belongs to the old
  // version: SQLite would play it back into the new one.
  for (const char* beside : {"-journal", "-wal", "-shm"}) ::unlink((name + beside).c_str());
  if (::rename(path_.c_str(), name.c_str()) != 0) {
    throw ProgramError(name, std::string("the new version cannot take the file's name (") + std::strerror(errno) + ")");
  }
  path_.clear();
  SyncPath(DirectoryOf(name), O_RDONLY | O_DIRECTORY);
}

}  // namespace pelm::engine::upkeep

// The data directory's lock: flock on a descriptor of the directory, handed
// on through an inherited descriptor (see dir_lock.h).
#include "platform/dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/error.h"

namespace pelm::platform {
namespace {

// The directory as the messages name it: its full path where it has one.
std::string Shown(const std::string& dir) {
  char path[PATH_MAX];
  return ::realpath(dir.c_str(), path) != nullptr ? std::string(path) : dir;
}

// The descriptor PELM_DIR_LOCK names, when it is open on the directory
// `st` describes; -1 otherwise.
int InheritedDescriptor(const struct stat& dir) {
  const char* text = std::getenv(kDirLockVariable);
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  long fd = std::strtol(text, &end, 10);
  if (*end != '\0' || fd < 0 || fd > INT_MAX) return -1;
  struct stat st;
  if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != dir.st_dev ||
      st.st_ino != dir.st_ino) {
    return -1;
  }
  return static_cast<int>(fd);
}

}  // namespace

std::string LockHolder(unsigned long long device, unsigned long long inode) {
  // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234567 0 EOF"; a program waiting
  // for the lock has "->" before the kind.
  std::ifstream locks("/proc/locks");
  std::ostringstream wanted;
  wanted << std::hex;
  wanted.width(2);
  wanted.fill('0');
  wanted << major(device) << ':';
  wanted.width(2);
  wanted << minor(device) << ':' << std::dec << inode;
  for (std::string line; std::getline(locks, line);) {
    std::istringstream in(line);
    std::string id, kind, advisory, mode, pid, file;
    in >> id >> kind;
    if (kind == "->") continue;
    in >> advisory >> mode >> pid >> file;
    if (kind != "FLOCK" || file != wanted.str()) continue;
    if (pid.empty() || pid[0] == '-') return "";
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    std::getline(comm, name);
    return name.empty() ? "process " + pid : name + ", process " + pid;
  }
  return "";
}

DirLock::DirLock(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    throw ProgramError(Shown(dir), errno == ENOENT ? std::string("the directory does not exist")
                                                   : std::string("the directory cannot be found (") +
                                                         std::strerror(errno) + ")");
  }
  if (!S_ISDIR(st.st_mode)) throw ProgramError(Shown(dir), "it is not a directory");
  int inherited = InheritedDescriptor(st);
  if (inherited >= 0 && ::flock(inherited, LOCK_EX | LOCK_NB) == 0) {
    // Taken over from the program that started this one; it goes no
    // further unless handed on again.
    ::fcntl(inherited, F_SETFD, FD_CLOEXEC);
    fd_ = inherited;
    return;
  }
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    throw ProgramError(Shown(dir), std::string("the directory cannot be opened (") + std::strerror(errno) + ")");
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  const int error = errno;
  if (error != EWOULDBLOCK) return;  // a file system without locks
  ::close(fd_);
  fd_ = -1;
  const std::string holder = LockHolder(st.st_dev, st.st_ino);
  throw InUseError(Shown(dir),
                   "the files are in use by another program" + (holder.empty() ? "" : " (" + holder + ")"));
}

DirLock::~DirLock() {
  if (fd_ >= 0) ::close(fd_);
}

DirLock::DirLock(DirLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

DirLock& DirLock::operator=(DirLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void DirLock::HandOn() {
  if (fd_ < 0) return;
  ::fcntl(fd_, F_SETFD, 0);
  ::setenv(kDirLockVariable, std::to_string(fd_).c_str(), 1);
}

}  // namespace pelm::platform

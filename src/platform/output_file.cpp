// What an output name stands for, and the writing of it (output_file.h).
#include "platform/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <streambuf>

#include "platform/error.h"
#include "platform/files.h"

namespace pelm::platform {
namespace {

constexpr int kMostLinks = 40;
// A part file is "FILE.part-" and six letters or digits.
constexpr const char* kPartMark = ".part-";
constexpr std::size_t kPartLetters = 6;

std::string Canonical(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool IsDigits(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsPartOf(const std::string& name, const std::string& base) {
  const std::string prefix = base + kPartMark;
  if (name.size() != prefix.size() + kPartLetters || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (!IsAlnum(name[i])) return false;
  }
  return true;
}

std::string PartName(const std::string& base) {
  static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name = base + kPartMark;
  for (std::size_t i = 0; i < kPartLetters; ++i) name += kLetters[pick(random)];
  return name;
}

// The descriptor that `base` in `folder` names when the folder is the
// program's own list of descriptors; -1 otherwise.
int OwnDescriptor(const std::string& folder, const std::string& base) {
  if (!IsDigits(base)) return -1;
  for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    const std::string canonical = Canonical(own);
    if (!canonical.empty() && canonical == folder) return std::stoi(base);
  }
  return -1;
}

[[noreturn]] void Refuse(const std::string& name, const std::string& cause) { throw ProgramError(name, cause); }

void RequireWritableFolder(const std::string& name, const std::string& folder) {
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return;
  switch (errno) {
    case EROFS: Refuse(name, "the folder " + folder + " is on a read-only disk");
    case EACCES:
    case EPERM: Refuse(name, "the folder " + folder + " cannot be written (access is not permitted)");
    default: Refuse(name, "the folder " + folder + " cannot be written (" + FileErrorCause(errno) + ")");
  }
}

std::string FolderCause(const std::string& folder, int error) {
  switch (error) {
    case ENOENT: return "the folder " + folder + " does not exist";
    case ENOTDIR: return folder + " is not a folder";
    case ELOOP: return "the name leads through too many links";
    case EACCES: return "the folder " + folder + " cannot be reached (access is not permitted)";
    default: return "the folder " + folder + " cannot be reached (" + FileErrorCause(error) + ")";
  }
}

// Links to `name` in `folder` the unnamed file open on `fd`.
int LinkUnnamed(int fd, int folder, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  // Without /proc; this way needs more rights, but may be granted.
  return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH);
}

// Removes the part files of `base` that a killed export left in `folder`:
// regular files (not links) of the pattern whose lock no export holds.
// Opening one read-only, without following a link and without waiting,
// only asks for its lock; nothing is ever read from it or written to it.
void RemoveLeftovers(int folder, const std::string& base) {
  const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
  if (dir == nullptr) {
    if (listing >= 0) ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat st;
    if (!IsPartOf(name, base) || ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat now;
    if (::fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(folder, name.c_str(), 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

OutputTarget FindOutput(const std::string& name) {
  OutputTarget target;
  target.name = name;
  std::string path = std::filesystem::absolute(name).string();
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    const std::filesystem::path p(path);
    const std::string base = p.filename().string();
    if (base.empty() || base == "." || base == "..") Refuse(name, "the name belongs to a directory");
    const std::string parent = p.parent_path().string();
    const std::string folder = Canonical(parent);
    if (folder.empty()) Refuse(name, FolderCause(parent, errno));
    if (const int fd = OwnDescriptor(folder, base); fd >= 0) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags < 0) Refuse(name, "descriptor " + base + " is not open");
      if ((flags & O_ACCMODE) == O_RDONLY) Refuse(name, "descriptor " + base + " is open for reading only");
      target.kind = OutputTarget::Kind::kDescriptor;
      target.descriptor = fd;
      return target;
    }
    const std::string full = Joined(folder, base);
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0) {
      if (errno != ENOENT) Refuse(name, FileErrorCause(errno));
      RequireWritableFolder(name, folder);
      target.path = full;
      return target;
    }
    if (S_ISLNK(st.st_mode)) {
      char buffer[PATH_MAX];
      const ssize_t n = ::readlink(full.c_str(), buffer, sizeof buffer - 1);
      if (n < 0) Refuse(name, FileErrorCause(errno));
      const std::string link(buffer, static_cast<std::size_t>(n));
      path = !link.empty() && link[0] == '/' ? link : Joined(folder, link);
      continue;
    }
    target.path = full;
    if (S_ISREG(st.st_mode)) {
      if (::faccessat(AT_FDCWD, full.c_str(), W_OK, AT_EACCESS) != 0) {
        Refuse(name, errno == EROFS ? "the disk is read-only" : "the file is read-only");
      }
      RequireWritableFolder(name, folder);
      return target;
    }
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
      target.kind = OutputTarget::Kind::kStream;
      return target;
    }
    if (S_ISDIR(st.st_mode)) Refuse(name, "the name belongs to a directory");
    if (S_ISSOCK(st.st_mode)) Refuse(name, "the name belongs to a socket, which is not written as a file");
    Refuse(name, "the name belongs to a block device (a disk), which pelm does not write");
  }
  Refuse(name, "the name leads through too many links");
}

// The state of an output and the buffer its stream writes through.
struct OutputFile::Impl : std::streambuf {
  explicit Impl(const OutputTarget& t) : target(t) { setp(buffer, buffer + sizeof buffer - 1); }
  ~Impl() override {
    if (!finished && !part.empty()) ::unlinkat(folder, part.c_str(), 0);
    if (owned && fd >= 0) ::close(fd);
    if (folder >= 0) ::close(folder);
  }

  [[noreturn]] void Fail(int err) const { Refuse(target.name, "cannot be written: " + FileErrorCause(err)); }

  // Writes what is buffered; false once any write has failed.
  bool Drain() {
    const bool written = Write(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer, buffer + sizeof buffer - 1);
    return written;
  }
  // Writes `left` bytes from `p`; false once any write has failed.
  bool Write(const char* p, std::size_t left) {
    while (left > 0 && error == 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n > 0) {
        p += n;
        left -= static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EINTR) {
        error = errno;
      }
    }
    return error == 0;
  }
  int overflow(int c) override {
    if (c != traits_type::eof()) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return Drain() ? traits_type::not_eof(c) : traits_type::eof();
  }
  int sync() override { return Drain() ? 0 : -1; }
  // A text larger than the buffer is written as it lies, not copied into
  // the buffer first (an export writes its text in blocks of a megabyte).
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n < epptr() - pptr()) {
      std::memcpy(pptr(), s, static_cast<std::size_t>(n));
      pbump(static_cast<int>(n));
      return n;
    }
    if (!Drain()) return 0;
    if (n < epptr() - pptr()) return xsputn(s, n);
    return Write(s, static_cast<std::size_t>(n)) ? n : 0;
  }

  // The new file of a kNewFile target: unnamed, or under a part name.
  void MakeNewFile(NewFile way) {
    const std::string folder_name = std::filesystem::path(target.path).parent_path().string();
    base = std::filesystem::path(target.path).filename().string();
    folder = ::open(folder_name.empty() ? "/" : folder_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) Fail(errno);
    RemoveLeftovers(folder, base);
    if (way == NewFile::kUnnamedFirst) {
      fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
      // A file system without unnamed files says so in one of these ways.
      if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail(errno);
    }
    if (fd < 0) {
      do {
        part = PartName(base);
        fd = ::openat(folder, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      } while (fd < 0 && errno == EEXIST);
      if (fd < 0) {
        const int err = errno;
        part.clear();
        Fail(err);
      }
    }
    owned = true;
    ::flock(fd, LOCK_EX | LOCK_NB);
  }

  // Puts the complete new file in the place of `base`.
  void PutInPlace() {
    struct stat st;
    const bool replacing = ::fstatat(folder, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISREG(st.st_mode)) {
      // The owner first: a change of owner clears the set-id bits. Where a
      // file system keeps even the super-user from it (a network one), the
      // file is the super-user's own.
      if (::geteuid() == 0) {
        const int kept = ::fchown(fd, st.st_uid, st.st_gid);
        (void)kept;
      }
      if (::fchmod(fd, st.st_mode & 07777) != 0) Fail(errno);
    }
    if (::fsync(fd) != 0) Fail(errno);
    if (part.empty()) {
      if (!replacing && LinkUnnamed(fd, folder, base) == 0) return;
      if (!replacing && errno != EEXIST) Fail(errno);
      int linked;
      do {
        part = PartName(base);
        linked = LinkUnnamed(fd, folder, part);
      } while (linked != 0 && errno == EEXIST);
      if (linked != 0) {
        const int err = errno;
        part.clear();
        Fail(err);
      }
    }
    if (::renameat(folder, part.c_str(), folder, base.c_str()) != 0) Fail(errno);
    part.clear();
  }

  OutputTarget target;
  int fd = -1;
  bool owned = false;  // opened here, closed here
  int folder = -1;     // kNewFile: the folder of the new file
  std::string base;    // kNewFile: the name it is to have there
  std::string part;    // its part name while it has one
  bool finished = false;
  int error = 0;  // of the first write that failed
  char buffer[1 << 16];
  std::ostream out{this};
};

OutputFile::OutputFile(const OutputTarget& target, NewFile way) : impl_(std::make_unique<Impl>(target)) {
  switch (target.kind) {
    case OutputTarget::Kind::kDescriptor:
      impl_->fd = target.descriptor;
      break;
    case OutputTarget::Kind::kStream: {
      // The name is one that FindOutput followed to its end: a link put
      // there since is not followed.
      impl_->fd = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
      if (impl_->fd < 0) impl_->Fail(errno);
      impl_->owned = true;
      struct stat st;
      if (::fstat(impl_->fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        Refuse(target.name, "the name no longer belongs to a device or a pipe");
      }
      break;
    }
    case OutputTarget::Kind::kNewFile:
      impl_->MakeNewFile(way);
      break;
  }
}

OutputFile::~OutputFile() = default;

std::ostream& OutputFile::stream() { return impl_->out; }

void OutputFile::Finish() {
  if (!impl_->Drain()) impl_->Fail(impl_->error);
  if (impl_->target.kind == OutputTarget::Kind::kNewFile) {
    impl_->PutInPlace();
    // The rename is kept with the folder; a folder that cannot be synced
    // (some file systems) still has it.
    ::fsync(impl_->folder);
  }
  impl_->finished = true;
}

}  // namespace pelm::platform

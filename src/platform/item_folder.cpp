// A folder of item files, reached through one descriptor (item_folder.h).
#include "platform/item_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/dir_lock.h"
#include "platform/error.h"
#include "platform/files.h"

namespace pelm::platform {
namespace {

// Write fills files under such names before it renames them into place. PassingName and
// IsPassingName must agree on the form, or RemoveLeftovers would miss what a stopped run left.
constexpr std::string_view kPassingPrefix = ".pelm-sync-";
constexpr std::size_t kPassingLetters = 6;

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string PassingName() {
  static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static std::random_device random;
  // The bounds are inclusive and sizeof counts the closing zero byte: 63 - 2 = 61 is the index of
  // the last of the 62 characters.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name(kPassingPrefix);
  for (std::size_t i = 0; i < kPassingLetters; ++i) name += kLetters[pick(random)];
  return name;
}

// Seconds and nanoseconds join into one number: 2 s and 7 ns give 2000000007. The inode shows a
// file renamed over another of equal size and time.
FileVersion VersionOf(const struct stat& st) {
  FileVersion v;
  v.size = static_cast<std::uint64_t>(st.st_size);
  v.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  v.inode = static_cast<std::uint64_t>(st.st_ino);
  return v;
}

std::string Cause(const char* what, int error) { return std::string(what) + " (" + FileErrorCause(error) + ")"; }

// A name that stands for a file of the folder itself.
bool IsOwnName(const std::string& name) {
  // Names are looked up relative to the folder's descriptor, and a slash or ".." could lead out of
  // it.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than offered, so the rest is offered again.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string FileVersion::Text() const {
  return std::to_string(size) + ' ' + std::to_string(modified_ns) + ' ' + std::to_string(inode);
}

// Reads back what Text writes, such as "120 2000000007 42". Anything after the third number is
// ignored, and `out` is changed only when all three were read.
bool FileVersion::Parse(std::string_view text, FileVersion& out) {
  FileVersion v;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  auto number = [&](auto& into) {
    while (at < end && *at == ' ') ++at;
    const auto [next, error] = std::from_chars(at, end, into);
    if (error != std::errc() || next == at) return false;
    at = next;
    return true;
  };
  if (!number(v.size) || !number(v.modified_ns) || !number(v.inode)) return false;
  out = v;
  return true;
}

// The later calls work through the descriptor opened here, so they stay with this folder even if
// its path is renamed or replaced.
ItemFolder::ItemFolder(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    struct stat st;
    if (error == ENOTDIR || (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))) {
      throw ProgramError(path, "it is not a folder");
    }
    throw ProgramError(path, error == ENOENT ? std::string("the folder does not exist")
                                             : Cause("the folder cannot be read", error));
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    // The destructor does not run when a constructor throws, so the descriptor is closed by hand,
    // after errno is saved.
    const int error = errno;
    ::close(fd_);
    throw ProgramError(path, Cause("the folder cannot be read", error));
  }
  device_ = static_cast<std::uint64_t>(st.st_dev);
  inode_ = static_cast<std::uint64_t>(st.st_ino);
  char resolved[PATH_MAX];
  path_ = ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

ItemFolder::~ItemFolder() {
  if (fd_ >= 0) ::close(fd_);
}

// `holder` is set only when the result is false. The lock belongs to the open directory behind
// fd_, not to the path.
bool ItemFolder::Lock(std::string& holder) {
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) return true;  // a file system without locks
  holder = LockHolder(device_, inode_);
  return false;
}

std::vector<FolderEntry> ItemFolder::List(bool versions) const {
  // A separate open gives the listing its own read position, so each call starts at the first
  // entry, and closedir closes this descriptor and not fd_, which carries the lock.
  const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
  if (dir == nullptr) {
    const int error = errno;
    if (listing >= 0) ::close(listing);
    throw ProgramError(path_, Cause("the folder cannot be read", error));
  }
  std::vector<FolderEntry> entries;
  errno = 0;
  while (const dirent* d = ::readdir(dir)) {
    FolderEntry e;
    e.name = d->d_name;
    if (e.name == "." || e.name == "..") continue;
    // Without versions, the type readdir supplies spares a stat of the entry. DT_UNKNOWN means the
    // file system gave none, and fstatat has to tell.
    if (!versions && d->d_type != DT_UNKNOWN) {
      e.kind = d->d_type == DT_REG   ? FolderEntry::Kind::kFile
               : d->d_type == DT_LNK ? FolderEntry::Kind::kLink
                                     : FolderEntry::Kind::kOther;
      entries.push_back(std::move(e));
      errno = 0;
      continue;
    }
    struct stat st;
    if (::fstatat(fd_, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    e.kind = S_ISREG(st.st_mode)   ? FolderEntry::Kind::kFile
             : S_ISLNK(st.st_mode) ? FolderEntry::Kind::kLink
                                   : FolderEntry::Kind::kOther;
    if (e.kind == FolderEntry::Kind::kFile) e.version = VersionOf(st);
    entries.push_back(std::move(e));
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) throw ProgramError(path_, Cause("the folder cannot be read", error));
  return entries;
}

std::string ItemFolder::Read(const std::string& name, FileVersion& version, std::size_t most) const {
  const std::string shown = path_ + "/" + name;
  if (!IsOwnName(name)) throw ProgramError(shown, "no file of the folder");
  // O_NOFOLLOW makes the open fail with ELOOP on a symbolic link, and O_NONBLOCK keeps a FIFO
  // without a writer from blocking here, before the check for a regular file.
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    throw ProgramError(shown, errno == ELOOP ? std::string("it is a symbolic link")
                                             : Cause("the file cannot be read", errno));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw ProgramError(shown, "it is not a regular file");
  }
  // Checked before the buffer is made, so an oversized file costs no memory. The shift turns bytes
  // into MiB: 16777216 >> 20 is 16.
  if (static_cast<std::uint64_t>(st.st_size) > most) {
    ::close(fd);
    throw ProgramError(shown, "the file holds more than " + std::to_string(most >> 20) + " MiB");
  }
  // A byte more than the file holds, so that its end is met without the
  // buffer grown.
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(got + 4096);  // it grew since fstat
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw ProgramError(shown, Cause("the file cannot be read", error));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    // The file may have grown past the limit since fstat, so the bytes really read are counted
    // too.
    if (got > most) {
      ::close(fd);
      throw ProgramError(shown, "the file holds more than " + std::to_string(most >> 20) + " MiB");
    }
  }
  bytes.resize(got);
  // The version the file had when it was opened: one written again
  // meanwhile, in place or renamed into place (another inode), shows
  // another at the next sync, and is read again then.
  version = VersionOf(st);
  ::close(fd);
  return bytes;
}

// The bytes go to a passing file in the same folder, which is then renamed over `name`, so a
// reader finds either the old file or the whole new one. Nothing is forced to the disk here; that
// is left to Flush.
FileVersion ItemFolder::Write(const std::string& name, std::string_view bytes) {
  const std::string shown = path_ + "/" + name;
  if (!IsOwnName(name)) throw ProgramError(shown, "no file of the folder");
  mode_t mode = 0666;
  struct stat old;
  const bool replaces = ::fstatat(fd_, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (replaces) {
    if (S_ISLNK(old.st_mode)) throw ProgramError(shown, "it is a symbolic link");
    if (!S_ISREG(old.st_mode)) throw ProgramError(shown, "it is not a regular file");
    mode = old.st_mode & 07777;
  }
  std::string passing;
  int fd = -1;
  // O_EXCL refuses a name already taken, and only that failure earns another random name. Other
  // failures end the loop at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    passing = PassingName();
    fd = ::openat(fd_, passing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw ProgramError(shown, Cause("the file cannot be written", errno));
  // The cause is passed by value, since close and unlinkat may change errno.
  auto fail = [&](int error) {
    ::close(fd);
    ::unlinkat(fd_, passing.c_str(), 0);
    throw ProgramError(shown, Cause("the file cannot be written", error));
  };
  if (!WriteAll(fd, bytes)) fail(errno);
  // Creation applies the umask, fchmod does not: with umask 022 the passing file starts as 0644,
  // and an old mode of 0640 is put back here. Done before the rename, so `name` never shows other
  // permissions.
  if (replaces && ::fchmod(fd, mode) != 0) fail(errno);
  if (::renameat(fd_, passing.c_str(), fd_, name.c_str()) != 0) fail(errno);
  struct stat st;
  ::fstat(fd, &st);
  ::close(fd);
  return VersionOf(st);
}

// A file already gone counts as removed. Of a symbolic link, the link itself goes and its target
// stays.
void ItemFolder::Remove(const std::string& name) {
  if (!IsOwnName(name)) throw ProgramError(path_ + "/" + name, "no file of the folder");
  if (::unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) {
    throw ProgramError(path_ + "/" + name, Cause("the file cannot be removed", errno));
  }
}

// The name alone marks a leftover, so a passing file still being filled would go too: no Write may
// be under way in the folder. A file that cannot be removed is passed over and not counted.
int ItemFolder::RemoveLeftovers(const std::vector<FolderEntry>& listed) {
  int removed = 0;
  for (const FolderEntry& e : listed) {
    if (e.kind == FolderEntry::Kind::kFile && IsPassingName(e.name) && ::unlinkat(fd_, e.name.c_str(), 0) == 0) {
      ++removed;
    }
  }
  return removed;
}

// syncfs writes out the whole file system that holds the folder, so one call after a series of
// Write and Remove covers them all.
void ItemFolder::Flush() {
  if (::syncfs(fd_) != 0) throw ProgramError(path_, Cause("the folder's files could not be saved", errno));
}

bool ItemFolder::IsPassingName(std::string_view name) {
  // The prefix has 11 characters and 6 follow, so only names of exactly 17 qualify.
  if (name.size() != kPassingPrefix.size() + kPassingLetters || name.substr(0, kPassingPrefix.size()) != kPassingPrefix) {
    return false;
  }
  for (char c : name.substr(kPassingPrefix.size())) {
    if (!IsAlnum(c)) return false;
  }
  return true;
}

}  // namespace pelm::platform

// A folder of item files as the vdir layout keeps a calendar or an address
// book: one file for each event, to-do or card, which every program that
// shares the folder (vdirsyncer, khal, khard, pelm) writes whole under a
// passing name and renames into place, so that no reader ever sees half a
// file.
//
// The folder is opened once, by a descriptor, and every file is reached
// through it by its name alone: a name with a "/" in it is never one of
// its files, and a symbolic link in the folder is never followed - it is
// listed as a link, and reading or writing through it fails. What this
// folder writes it writes under a passing name of its own (".pelm-sync-"
// and six letters or digits), and it removes no other file than those and
// the ones it is told to remove.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelm::platform {

// What tells one version of a file from another without reading it: its
// size, its modification time in nanoseconds and its inode. A program that
// writes the file anew gives it a new inode (rename) or a new time; one that
// writes it in place, a new time.
struct FileVersion {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::uint64_t inode = 0;
  // "SIZE MODIFIED INODE", in decimal; Parse reads it back (false for a
  // text of another form).
  std::string Text() const;
  static bool Parse(std::string_view text, FileVersion& out);
  bool operator==(const FileVersion&) const = default;
};

struct FolderEntry {
  enum class Kind { kFile, kLink, kOther };  // a regular file, a symbolic link, anything else
  std::string name;
  Kind kind = Kind::kOther;
  FileVersion version;  // of a file
};

class ItemFolder {
 public:
  // Opens the folder `path` (a link to a folder leads to it). Throws
  // ProgramError naming the folder when it does not exist, is no folder or
  // cannot be read.
  explicit ItemFolder(const std::string& path);
  ~ItemFolder();
  ItemFolder(const ItemFolder&) = delete;
  ItemFolder& operator=(const ItemFolder&) = delete;

  // The folder's absolute path as the system names it (every link
  // resolved), its device and its inode.
  const std::string& path() const { return path_; }
  std::uint64_t device() const { return device_; }
  std::uint64_t inode() const { return inode_; }

  // Takes an exclusive lock (flock) of the folder without waiting, held
  // until the folder is closed; false when another program holds it, with
  // who that is in `holder` ("pelm, process 4242") as far as the system
  // tells. A file system that cannot lock is worked on without.
  bool Lock(std::string& holder);

  // Every entry of the folder but "." and "..", with what lstat says of it;
  // without `versions`, of its kind only, which the listing itself tells
  // on most file systems (a file is then stat'ed when it is read). Throws
  // when the folder cannot be read.
  std::vector<FolderEntry> List(bool versions = true) const;
  // The bytes of the file `name` and the version they are of. Throws
  // naming the file when it cannot be read, is no regular file (a link
  // among them) or holds more than `most` bytes.
  std::string Read(const std::string& name, FileVersion& version, std::size_t most) const;
  // Writes `bytes` as the file `name`: into a new file under a passing
  // name, synced to the disk only by Flush, then renamed over `name` (a file
  // that was there keeps its permission bits). Returns the version of the
  // file written. Throws naming the file when it cannot be written; the
  // passing file is gone then.
  FileVersion Write(const std::string& name, std::string_view bytes);
  // Removes the file `name`; a file that is gone already is no failure.
  // Throws naming it when it cannot be removed.
  void Remove(const std::string& name);
  // Removes the passing files among `listed` (List) that a write cut off
  // left (its own names only, regular files only); returns how many.
  int RemoveLeftovers(const std::vector<FolderEntry>& listed);
  // Brings what was written and renamed here to the disk (the file
  // system's cache synced), so that a record of it kept elsewhere never
  // names a file a power loss took. Throws when it cannot.
  void Flush();

  // Whether `name` is one of this folder's passing files.
  static bool IsPassingName(std::string_view name);

 private:
  int fd_ = -1;
  std::string path_;
  std::uint64_t device_ = 0, inode_ = 0;
};

}  // namespace pelm::platform

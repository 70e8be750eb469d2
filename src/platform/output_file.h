// The file a command writes when its command line names one (pelm --export
// --output FILE), treated as careful Unix tools treat it. What the name
// stands for is settled by FindOutput before the program opens any file of
// its own, and the bytes go there through an OutputFile:
//
//   One of the program's own descriptors (/dev/stdout, /dev/stderr,
//   /dev/stdin, /dev/fd/N, /proc/self/fd/N, or a link to one): written to
//   as it stands, so that `--output /dev/stdout >> all.ics` appends, as the
//   shell asked.
//
//   A regular file, a link that leads to one, or nothing at all (a dangling
//   link leads to nothing): a new file is made in the folder of the file
//   the links lead to, created without following any link under a name
//   nothing else can hold - an unnamed file (O_TMPFILE) where the file
//   system has them, so that a kill leaves nothing behind; elsewhere
//   "FILE.part-XXXXXX", created with O_CREAT|O_EXCL|O_NOFOLLOW - synced,
//   and renamed over that file only once it is complete. A link stays a
//   link and its target gets the new contents; an existing file keeps its
//   permission bits (and, for the super-user, its owner and group). A file
//   its mode keeps from being written is refused, as the shell refuses it.
//
//   A character device or a named pipe: written straight into; nothing is
//   created or renamed. A pipe without a reader waits for one, as the
//   shell's redirection does.
//
//   A directory, a socket, a block device, or a folder that does not exist
//   or cannot be written: refused with the reason, and nothing is changed.
//
// Part files. An export holds a lock (flock) on its part file while it
// writes. Before it makes its own, an export to FILE removes the part files
// of FILE's pattern that a killed export left behind - regular files whose
// lock nobody holds, looked at without following links - and nothing else:
// no other name, no link, no file of a running export. A part file is never
// written again; each export makes its own under a fresh name.
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace pelm::platform {

struct OutputTarget {
  enum class Kind {
    kDescriptor,  // one of the program's own descriptors
    kNewFile,     // a new file put in the place of `path`
    kStream,      // a character device or a named pipe, written into
  };
  Kind kind = Kind::kNewFile;
  std::string name;     // as the command line gave it, for the messages
  std::string path;     // kNewFile, kStream: absolute, every link followed
  int descriptor = -1;  // kDescriptor
};

// What `name` stands for (a relative name is taken from the current working
// directory). Looks only: nothing is opened, created or changed, so it may
// run before the program opens its own files, which a descriptor name must
// not be taken for. Throws ProgramError naming `name` for what is refused
// (above), for a descriptor that is not open for writing, and for a chain
// of more than 40 links.
OutputTarget FindOutput(const std::string& name);

class OutputFile {
 public:
  // How a new file is made: unnamed where the file system allows it, or
  // always under a part name (what a file system without unnamed files
  // gets; for the tests).
  enum class NewFile { kUnnamedFirst, kNamedOnly };

  // Opens `target` for writing: for kNewFile removes the leftover part
  // files and makes the new file; for kStream opens the device or pipe,
  // waiting for a pipe's reader. Throws ProgramError naming the file.
  explicit OutputFile(const OutputTarget& target, NewFile way = NewFile::kUnnamedFirst);
  // Without Finish, a new file is thrown away and what was at FILE stays;
  // what went into a descriptor, device or pipe is gone already.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where the bytes go. A failed write leaves it bad; Finish tells why.
  std::ostream& stream();
  // Writes what is buffered and, for kNewFile, gives the new file the
  // permission bits (and owner) of the file it replaces, syncs it and puts
  // it in its place. Throws ProgramError naming the file when any write
  // failed or the file cannot be put in place.
  void Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pelm::platform

// The lock that lets one program at a time work on a data directory.
//
// Every program that opens the database files (pelm, pelmutl, isamrepr,
// isampack) takes it as soon as it knows its data directory, before it
// touches any file, and holds it for as long as it runs. It is an exclusive
// flock(2) on a descriptor of the directory itself, opened read-only and
// close-on-exec: no lock file is made beside the data, the kernel drops the
// lock with the process however it ends (a killed program never leaves a
// stale lock), and a command the program starts (a printer command) cannot
// keep it alive. The files themselves are never locked here: SQLite's own
// locks on them would be lost when any descriptor of the file closed.
//
// A program whose children must work under its lock (pelmutl runs the
// engine's tools) hands it on with HandOn: the descriptor then stays open
// across exec and the environment variable PELM_DIR_LOCK names it. A
// program that finds the variable naming an open descriptor of the same
// directory takes the lock through it - the same open directory, so the
// kernel counts the lock as its own - and so its parent's children are not
// refused, while no other program can start between two of them.
//
// A directory on a file system that cannot lock at all (some network file
// systems) is worked on without the lock, as it was before there was one.
#pragma once

#include <string>

#include "platform/error.h"

namespace pelm::platform {

// The failure of a lock that another program holds: "try again later",
// where every other failure of the lock is for good.
class InUseError : public ProgramError {
 public:
  using ProgramError::ProgramError;
};

inline constexpr const char* kDirLockVariable = "PELM_DIR_LOCK";

class DirLock {
 public:
  // Takes the lock of `dir` without waiting. Throws InUseError naming the
  // directory when another program holds it ("the files are in use by
  // another program (pelm, process 4242)", the program and process as far
  // as /proc/locks tells them), ProgramError when the directory cannot be
  // opened.
  explicit DirLock(const std::string& dir = ".");
  // Gives the lock up (unless children it was handed on to still hold it).
  ~DirLock();
  DirLock(DirLock&& other) noexcept;
  DirLock& operator=(DirLock&& other) noexcept;
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;

  // Passes the lock on to the programs this one starts from now on.
  void HandOn();

 private:
  int fd_ = -1;
};

// Who holds a lock on the file or directory of device `device` and inode
// `inode`, by /proc/locks: "pelm, process 4242", "process 4242", or "" when
// the system does not tell.
std::string LockHolder(unsigned long long device, unsigned long long inode);

}  // namespace pelm::platform

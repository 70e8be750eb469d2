// The data directory's lock, between real processes: a second program is
// refused and told which holds the lock; a killed holder, and the
// commands a holder starts, leave no lock behind; a lock handed on goes to
// the holder's children and to nothing else; and no file is ever made.
#include "platform/dir_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/child_process.h"
#include "platform/error.h"
#include "support/world.h"

extern char** environ;

namespace pelm::platform {
namespace {

// Takes the lock of the working directory in a child process, as a second
// program would; "" when it got it, else the failure's text.
std::string TryInChild() {
  return testing::RunInChild([] {
    try {
      DirLock lock(".");
    } catch (const ProgramError& e) {
      return std::string(e.what());
    }
    return std::string();
  });
}

// Starts a program that outlives the test's own child; its process id.
pid_t StartSleeper() {
  char sleep[] = "sleep", seconds[] = "30";
  char* argv[] = {sleep, seconds, nullptr};
  pid_t pid = -1;
  ::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ);
  return pid;
}

std::string Comm() {
  std::ifstream in("/proc/self/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

class DirLockTest : public ::testing::Test {
 protected:
  void TearDown() override { ::unsetenv(kDirLockVariable); }
  pelm::testing::TempDir dir;
  const std::string here = std::filesystem::canonical(".").string();
};

TEST_F(DirLockTest, ASecondProgramIsRefusedAndToldWhichHoldsTheLock) {
  {
    DirLock lock(".");
    EXPECT_EQ(TryInChild(), here + ": the files are in use by another program (" + Comm() + ", process " +
                                std::to_string(::getpid()) + ")");
    EXPECT_TRUE(std::filesystem::is_empty(".")) << "a file was made";
  }
  EXPECT_EQ(TryInChild(), "");
}

TEST_F(DirLockTest, AKilledHolderAndTheCommandsItStartedLeaveNoLock) {
  // Killed while it holds the lock.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    DirLock lock(".");
    ssize_t ignored = ::write(ready[1], "r", 1);
    (void)ignored;
    ::pause();
    ::_exit(0);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_NE(TryInChild(), "");
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(TryInChild(), "");

  // Ended while a command it started (a printer command) still runs.
  holder = ::fork();
  if (holder == 0) {
    DirLock lock(".");
    pid_t sleeper = StartSleeper();
    ssize_t ignored = ::write(ready[1], &sleeper, sizeof sleeper);
    (void)ignored;
    ::_exit(0);
  }
  pid_t sleeper = -1;
  ASSERT_EQ(::read(ready[0], &sleeper, sizeof sleeper), static_cast<ssize_t>(sizeof sleeper));
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(TryInChild(), "");
  ::kill(sleeper, SIGKILL);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(DirLockTest, ALockHandedOnGoesToTheHoldersChildrenOnly) {
  std::optional<DirLock> lock(".");
  lock->HandOn();
  EXPECT_EQ(TryInChild(), "") << "a child of the holder takes the lock over";

  // The variable naming a descriptor of another directory (open, and
  // lockable), of no directory, or none at all.
  const std::string handed = std::getenv(kDirLockVariable);
  std::filesystem::create_directory("other");
  const int other = ::open("other", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  for (const std::string& named : {std::to_string(other), std::string("0"), std::string("999"), std::string("x"),
                                   std::string()}) {
    ::setenv(kDirLockVariable, named.c_str(), 1);
    EXPECT_NE(TryInChild(), "") << named;
  }
  ::close(other);
  ::setenv(kDirLockVariable, handed.c_str(), 1);

  // A command started after the hand-on keeps the lock after its parent.
  pid_t sleeper = StartSleeper();
  lock.reset();  // this program's own descriptor goes
  ::unsetenv(kDirLockVariable);
  const std::string refused = TryInChild();
  EXPECT_EQ(refused.rfind(here + ": the files are in use by another program", 0), 0u) << refused;
  ::kill(sleeper, SIGKILL);
  ::waitpid(sleeper, nullptr, 0);
  EXPECT_EQ(TryInChild(), "");
}

TEST_F(DirLockTest, ALockTakenOverGoesToNoCommandOfTheTakerUnlessHandedOnAgain) {
  std::optional<DirLock> lock(".");
  lock->HandOn();
  // A tool takes the lock over and starts a command that outlives it.
  const std::string started = testing::RunInChild([] {
    DirLock taken(".");
    return std::to_string(StartSleeper());
  });
  char* end = nullptr;
  const pid_t sleeper = static_cast<pid_t>(std::strtol(started.c_str(), &end, 10));
  ASSERT_TRUE(!started.empty() && *end == '\0' && sleeper > 0) << started;
  lock.reset();
  ::unsetenv(kDirLockVariable);
  EXPECT_EQ(TryInChild(), "") << "the tool's command kept the lock";
  ::kill(sleeper, SIGKILL);
}

TEST_F(DirLockTest, ADirectoryThatIsNotThereIsNamed) {
  try {
    DirLock lock("no-such-directory");
    FAIL() << "no failure";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.where(), "no-such-directory");
    EXPECT_EQ(e.cause(), "the directory does not exist");
  }
}

}  // namespace
}  // namespace pelm::platform

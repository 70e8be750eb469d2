// Running a piece of a test in a child process: for work that is killed
// on purpose, for limits that must not touch the test program itself, and
// for checks that must run without the super-user's rights (which ignore
// file permissions).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace pelm::testing {

// The user and group "nobody", under which RunUnprivileged runs when the
// tests run as root.
inline constexpr uid_t kNobody = 65534;

// Runs `check` in a child process and returns what it returned (by
// convention empty for success, else a description of what went wrong). A
// child that dies returns a note saying so. With `unprivileged` the child
// runs as "nobody" when the test runs as root.
inline std::string RunInChild(const std::function<std::string()>& check, bool unprivileged = false) {
  // The answer's pipe is close-on-exec, so that a command the child starts
  // and leaves running does not hold it open.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(fds[0]);
    if (unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(3);
      }
    }
    std::string result;
    try {
      result = check();
    } catch (const std::exception& e) {
      result = std::string("unexpected exception: ") + e.what();
    }
    ssize_t ignored = ::write(fds[1], result.data(), result.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string result;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child process died";
  return result;
}

// Runs `check` in a child process as "nobody" when the test runs as root.
inline std::string RunUnprivileged(const std::function<std::string()>& check) {
  return RunInChild(check, true);
}

}  // namespace pelm::testing

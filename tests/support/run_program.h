// Running a built program as a user's shell would, but with no terminal:
// standard input from /dev/null, standard output and error caught in files
// outside the working directory, and an environment of the test's choosing.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pelm::testing {

struct Ran {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out, err;
};

// Runs `words` (the program's path and its arguments) in the working
// directory with the environment `env` (NAME=value each; by default only a
// plain search path).
inline Ran RunProgram(const std::vector<std::string>& words,
                      const std::vector<std::string>& env = {"PATH=/usr/bin:/bin"}) {
  const char* tmp = std::getenv("TMPDIR");
  std::string out_file = std::string(tmp && *tmp ? tmp : "/tmp") + "/pelm-out-XXXXXX";
  std::string err_file = out_file;
  ::close(::mkstemp(out_file.data()));
  ::close(::mkstemp(err_file.data()));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(), O_WRONLY | O_TRUNC, 0);
  std::vector<std::string> argv_copy = words, env_copy = env;
  std::vector<char*> argv, envp;
  for (std::string& w : argv_copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (std::string& e : env_copy) envp.push_back(e.data());
  envp.push_back(nullptr);
  Ran ran;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  auto read = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  ran.out = read(out_file);
  ran.err = read(err_file);
  std::filesystem::remove(out_file);
  std::filesystem::remove(err_file);
  return ran;
}

}  // namespace pelm::testing

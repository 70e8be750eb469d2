// Running Debian's own Python on a script, to test a file against a real
// reader of its format (Python's sqlite3 and csv modules).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace pelm::testing {

struct PythonRun {
  int status = -1;     // the exit status; 0 when the script ran through
  std::string output;  // its standard output (standard error follows it)
};

// Runs `script` with /usr/bin/python3 in the current directory, with
// `args` as sys.argv[1:] (each in single quotes; they must hold none).
inline PythonRun RunPython(const std::string& script, const std::vector<std::string>& args = {}) {
  const std::string file = "test_script.py";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << script;
  std::string command = "/usr/bin/python3 " + file;
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>&1";
  PythonRun run;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) run.output.append(buffer, n);
    const int status = ::pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::remove(file.c_str());
  return run;
}

}  // namespace pelm::testing

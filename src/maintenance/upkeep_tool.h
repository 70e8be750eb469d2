// What the engine's two file tools, isamrepr and isampack, share: the
// command line (one file name), the report of what was done on standard
// output and of a failure on standard error, and the exit status (0 done,
// 1 failed, 2 misused).
//
// Termination signals are held back while the tool works: a file is always
// finished (or left as it was) before the tool ends, and a signal that came
// meanwhile takes effect then.
#pragma once

#include <signal.h>

#include <cstdio>
#include <string>

#include "platform/error.h"

namespace pelm::maintenance {

inline int RunUpkeepTool(int argc, char** argv, const char* tool, std::string (*work)(const std::string&)) {
  if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s FILE\n", tool);
    return 2;
  }
  sigset_t held, before;
  sigemptyset(&held);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
  sigprocmask(SIG_BLOCK, &held, &before);
  int status = 0;
  try {
    std::printf("%s\n", work(argv[1]).c_str());
  } catch (const platform::ProgramError& e) {
    std::fprintf(stderr, "%s: %s\n", tool, e.what());
    status = 1;
  }
  std::fflush(stdout);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return status;
}

}  // namespace pelm::maintenance

// What the engine's two file tools, isamrepr and isampack, share: the
// command line (the common options and one file name, taken in the data
// directory), the lock of the file's directory (a directory another
// program works on is refused), the report of what was done on standard
// output and of a failure on standard error - or, run by pelmutl, through
// its report channel (tool_report.h) - and the exit status (0 done, 1
// failed or refused, 2 misused, 3 done but a record could not be brought
// back whole).
//
// Termination signals are held back while the tool works: a file is always
// finished (or left as it was) before the tool ends, and a signal that came
// meanwhile takes effect then.
#pragma once

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "maintenance/tool_report.h"
#include "platform/command_line.h"
#include "platform/dir_lock.h"
#include "platform/error.h"
#include "platform/files.h"

namespace pelm::maintenance {

// What a tool did to its file: the report, and the exit status.
struct UpkeepResult {
  ToolReport report;
  int status = 0;
};

// The tool's command line: `summary` says what it does to the file.
inline platform::ProgramTable UpkeepToolTable(const char* tool, const char* summary) {
  return platform::ProgramTable{
      .name = tool,
      .operands = "FILE",
      .summary = summary,
      .options = platform::kCommonOptions,
      .details =
          "FILE is taken in the data directory (with --dir, PELM_DIR or the settings\n"
          "file's data-dir) and found\n"
          "without regard to letter case. pelmutl runs this tool over each database file.\n",
      .min_operands = 1,
      .max_operands = 1,
  };
}

// The line of a report as the tool shows it: "Names.MDB: sound; left as it is".
inline std::string ShownReport(const ToolReport& report) { return report.file + ": " + report.text; }

// The text of a line that names `file` first, without the name.
inline std::string AfterName(const std::string& line, const std::string& file) {
  return line.compare(0, file.size() + 2, file + ": ") == 0 ? line.substr(file.size() + 2) : line;
}

template <class Work>
int RunUpkeepTool(int argc, char** argv, const platform::ProgramTable& program, const Work& work) {
  platform::CommandLine line;
  if (std::optional<int> end = platform::StartProgram(argc, argv, program, line)) return *end;
  const std::string& file = line.operands.front();
  if (file.empty()) return platform::Misused(program, "the file name is empty");
  // A write past the limit of a file's size fails (EFBIG) and the tool
  // reports it and removes its new file, instead of being killed.
  std::signal(SIGXFSZ, SIG_IGN);
  // A failure: to pelmutl, the file and the cause; by hand, on standard error.
  auto failed = [&](const platform::ProgramError& e) {
    const std::string name = platform::ResolveFileName(file);
    ToolReport report{ToolReport::Outcome::kFailed, name, e.where() == name ? e.cause() : e.what()};
    if (!SendToolReport(report)) std::fprintf(stderr, "%s: %s\n", std::string(program.name).c_str(), e.what());
    return 1;
  };
  // The lock of the directory that holds the file: handed on by pelmutl
  // when it runs the tool, taken afresh when the tool runs by hand.
  const std::size_t slash = file.rfind('/');
  std::optional<platform::DirLock> lock;
  try {
    lock.emplace(slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash));
  } catch (const platform::ProgramError& e) {
    return failed(e);
  }
  sigset_t held, before;
  sigemptyset(&held);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
  sigprocmask(SIG_BLOCK, &held, &before);
  int status = 0;
  try {
    const UpkeepResult result = work(file);
    if (!SendToolReport(result.report)) std::printf("%s\n", ShownReport(result.report).c_str());
    status = result.status;
  } catch (const platform::ProgramError& e) {
    status = failed(e);
  }
  std::fflush(stdout);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return status;
}

}  // namespace pelm::maintenance

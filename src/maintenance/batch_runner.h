// The command interpreter that carries out the maintenance batch. Linux has
// no DOS interpreter, and a batch file must never reach /bin/sh: it could
// have been changed between its writing and its running. So this one knows
// exactly the commands the maintenance batch is made of, and runs nothing
// else:
//
//   @echo off, echo off, echo on   "@" before a line keeps it from being echoed
//   cls                            clears the screen (when it is a terminal)
//   if exist NAME COMMAND          COMMAND when the file NAME exists
//   del NAME                       deletes the file NAME
//   [loadhigh] TOOL ARGUMENTS      runs one of the engine's tools and waits
//   ... >nul                       discards the output of the line's command
//
// Words are separated as DOS separates them: by blanks, tabs, "=", "," and
// ";" (so "if exist==names.mdb" is an ordinary existence test). Command
// words are read without regard to letter case, and file names are found
// without regard to it (platform::ResolveFileName). NAME is a file of the
// working directory: a name with a directory part or a wildcard is refused.
//
// The tools are "proisamd" (the driver; its arguments are options such as
// "/Ib:20" and "/d"), "isamrepr" and "isampack" (each with one file name).
// "\pelm\" before a tool's name stands for the directory of the tools, the
// one that holds pelmutl; a tool named so is looked for there first and then
// in the directories of the search path. A tool named without it is looked
// for in the search path first, then among the tools. Directories of the
// search path that are not absolute are passed over, so that no program in
// the working directory is ever run. A tool that is found nowhere gives the
// line "Bad command or file name: TOOL" and the batch goes on. Tools get
// their arguments as they are, with no shell between; how each ended is
// told to the caller (tool_ended), whose the judging is.
//
// Every other line is reported with its number and skipped. Empty lines do
// nothing.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <unistd.h>

#include "maintenance/tool_report.h"

namespace pelm::maintenance {

struct BatchSetup {
  std::string tool_dir;     // the directory "\pelm\" stands for
  std::string search_path;  // directories separated by ":" (the PATH)
  int screen_fd = STDOUT_FILENO;   // what "cls" clears and "echo on" echoes to
  int message_fd = STDERR_FILENO;  // the interpreter's own messages
  // Set (by a signal handler) to stop the batch after the line that runs,
  // as a user who breaks off a DOS batch does.
  const volatile std::sig_atomic_t* stop = nullptr;
  // Told when a tool has ended, or could not be found or started: the
  // tool, its file and how it ended (ToolRun without its report).
  std::function<void(ToolRun&)> tool_ended;
};

enum class BatchEnd { kFinished, kStopped };

// Carries out the batch file `command` + ".BAT" of the working directory,
// line by line, as a user's typing the command would. Throws
// platform::ProgramError when the command names no batch file or the file
// cannot be read.
BatchEnd RunCommand(const std::string& command, const BatchSetup& setup);

// The program file for the tool word `word` ("proisamd", "\pelm\isamrepr"
// ...), or "" when it is no tool or is found nowhere.
std::string FindTool(const std::string& word, const BatchSetup& setup);

}  // namespace pelm::maintenance

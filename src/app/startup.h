// Start-up, the command line and exit of pelm.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/context.h"

namespace pelm {

// The command text: the program's operands (its arguments after the
// options, UTF-8) joined by blanks, in the records' characters (code page
// 437), leading blanks removed and the letters a-z turned into A-Z.
std::string CommandText(const std::vector<std::string>& operands);

// What start-up takes from the installation, and what it leaves to be said
// once the terminal is given back.
struct StartupFiles {
  // The Manager.MDB installed with the program, copied into the data
  // directory when that has none; empty when there is none.
  std::string installed_manager;
  // A line for standard error after the end (the copy of Manager.MDB), or
  // empty.
  std::string notice;
};

// Copies the installed Manager.MDB (files->installed_manager) into the data
// directory when that has none, leaving the line to say so in
// files->notice. Does nothing without an installed copy. Throws
// platform::ProgramError when the copy cannot be made.
void PlaceHelpFile(StartupFiles* files);

// Runs pelm for a command text on a context whose console is ready: detects
// the adapter, opens the database (Manager.MDB first, placed from `files`
// when the data directory lacks it), runs the chosen start mode and closes
// everything again. Returns the program's exit status: 0, or 1 after the
// missing-help-file screen.
int RunPelm(Context& ctx, std::string_view command, StartupFiles* files = nullptr);

// The start-up banner (the empty command text only).
void ShowBanner(Context& ctx);
// The banner's double-line frame over rows 1-23.
void FrameScreen(Context& ctx);
// The full-screen message shown when Manager.MDB cannot be used; returns
// after a key press.
void ShowMissingHelpFile(Context& ctx);

}  // namespace pelm

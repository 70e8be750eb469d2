// Start-up, the command line and exit of pelm.
#pragma once

#include <string>
#include <string_view>

#include "shell/context.h"

namespace pelm {

// The command text: the program's arguments (UTF-8) joined by blanks, in
// the records' characters (code page 437), leading blanks removed and the
// letters a-z turned into A-Z.
std::string CommandText(int argc, char** argv);

// Runs pelm for a command text on a context whose console is ready: detects
// the adapter, opens the database, runs the chosen start mode and closes
// everything again. Returns the program's exit status.
int RunPelm(Context& ctx, std::string_view command);

// The start-up banner (the empty command text only).
void ShowBanner(Context& ctx);
// The banner's double-line frame over rows 1-23.
void FrameScreen(Context& ctx);
// The full-screen message shown when Manager.MDB cannot be used; returns
// after a key press.
void ShowMissingHelpFile(Context& ctx);

}  // namespace pelm

// pelm: the interactive program.
//
// What no screen traps ends here: a program error (a damaged or unwritable
// database file, say) writes nothing further, gives the terminal back and is
// reported on standard error with exit status 1; a termination signal closes
// the files, which commits the work done since the last key, and ends the
// program.
#include <cstdio>
#include <memory>

#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/terminal_console.h"
#include "shell/context.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  using namespace pelm;
  // A character set that iconv does not know is told before the screen
  // starts, not at the first export or printout.
  try {
    platform::CharsetSetting();
  } catch (const platform::ProgramError& e) {
    std::fprintf(stderr, "pelm: %s\n", e.what());
    return 1;
  }
  std::string why_not;
  std::unique_ptr<platform::Console> console = platform::OpenTerminalConsole(why_not);
  if (!console) {
    std::fprintf(stderr, "pelm: %s\n", why_not.c_str());
    return 1;
  }
  platform::SystemClock clock;
  int status = 0;
  std::string failure;
  {
    Context ctx(*console, clock);
    try {
      status = RunPelm(ctx, CommandText(argc, argv));
    } catch (const platform::TerminationRequest& t) {
      // Closing the files as the context goes commits the work so far.
      status = 128 + t.signal();
    } catch (const platform::ProgramError& e) {
      ctx.isam.Abandon();
      failure = e.what();
      status = 1;
    }
  }
  console.reset();
  if (!failure.empty()) std::fprintf(stderr, "pelm: %s\n", failure.c_str());
  return status;
}

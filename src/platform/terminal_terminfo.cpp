// Checks a terminal type against the terminfo database (terminal_terminfo.h).
#include "platform/terminal_terminfo.h"

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace pelm::platform {

bool CheckTerminalType(const std::string& term, std::string& why_not) {
  int status = 0;
  // With a place for the status, setupterm reports instead of exiting.
  if (setupterm(term.c_str(), STDOUT_FILENO, &status) != OK) {
    why_not = status == -1 ? "no terminal descriptions (terminfo) are installed"
                           : "unknown terminal type \"" + term + "\" (TERM)";
    return false;
  }
  const char* cup = tigetstr("cup");
  bool usable = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (!usable) {
    why_not = "the terminal type \"" + term + "\" (TERM) cannot place the cursor";
    return false;
  }
  return true;
}

}  // namespace pelm::platform

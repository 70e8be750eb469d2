// Questions put to the terminal description (terminfo) before the screen
// is taken over. Kept apart because <term.h> defines many short lower-case
// macros (lines, columns, bell, tab ...) that must not leak into other code.
#pragma once

#include <string>

namespace pelm::platform {

// True when `term` names a terminal description that can place the cursor.
// Otherwise false, with the reason in one short sentence. Never exits the
// process, and leaves no terminal description loaded.
bool CheckTerminalType(const std::string& term, std::string& why_not);

}  // namespace pelm::platform

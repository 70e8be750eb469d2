// Which display adapter the program runs on, asked of the console.
#pragma once

#include <string>

#include "platform/console.h"

namespace pelm::platform {

// "VGA" on a console that shows colours, "MDA" on one that does not or when
// the NO_COLOR environment variable is set (the program then draws in its
// monochrome rendering). The other adapter names never arise on a terminal.
std::string DetectAdapter(const Console& console);

}  // namespace pelm::platform

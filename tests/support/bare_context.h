// A program context over the headless console and a set clock, without a
// working directory or database: enough for the date rules and every screen
// that shows no help.
#pragma once

#include "platform/clock.h"
#include "platform/headless_console.h"
#include "shell/context.h"

namespace pelm::testing {

struct BareContext {
  platform::HeadlessConsole con;
  platform::FixedClock clock{platform::DateTime{1992, 1, 1}};
  Context ctx{con, clock};
};

}  // namespace pelm::testing

// Running a screen routine against a key script that may run out.
#pragma once

#include "platform/headless_console.h"

namespace pelm::testing {

// Runs a screen routine and tells whether it was still waiting for a key
// when the key script ran out: the screen then shows it at that wait.
template <class Screen>
bool StopsForAKey(Screen&& screen) {
  try {
    screen();
  } catch (const platform::KeyScriptExhausted&) {
    return true;
  }
  return false;
}

}  // namespace pelm::testing

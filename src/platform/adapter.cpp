/*
 * Lets a non-empty NO_COLOR overrule the console's own answer; an empty value counts as unset.
 */
#include "platform/adapter.h"

#include <cstdlib>

namespace pelm::platform {

std::string DetectAdapter(const Console& console) {
  const char* no_colour = std::getenv("NO_COLOR");
  if (no_colour != nullptr && *no_colour != '\0') return "MDA";
  return console.HasColour() ? "VGA" : "MDA";
}

}  // namespace pelm::platform

// proisamd: the engine's driver. Under DOS it was loaded into memory before
// the program ("/I" options set its buffers) and unloaded with "/d"; on
// Linux the engine is a library of each program, so there is nothing to
// load or unload and the driver succeeds quietly. Besides the common
// options it takes the driver's own, written with "/"; one it does not
// know is reported (exit status 2).
#include <optional>
#include <string>

#include "platform/command_line.h"

namespace {

const pelm::platform::ProgramTable kProgram{
    .name = "proisamd",
    .operands = "[/Ib:N | /d]...",
    .summary = "The PELM engine's driver: loading (/I...) and unloading (/d) it succeed quietly.",
    .options = pelm::platform::kCommonOptions,
    .details = "The engine is part of each PELM program, so there is nothing to load or unload;\n"
               "the maintenance batch of pelmutl still calls the driver as it always has.\n",
    .min_operands = 0,
    .max_operands = -1,
};

bool IsDriverOption(const std::string& option) {
  if (option.size() < 2 || option[0] != '/') return false;
  const char letter = option[1];
  return letter == 'I' || letter == 'i' || ((letter == 'd' || letter == 'D') && option.size() == 2);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pelm;
  platform::CommandLine line;
  if (std::optional<int> end = platform::StartProgram(argc, argv, kProgram, line)) return *end;
  for (const std::string& option : line.operands) {
    if (!IsDriverOption(option)) {
      return platform::Misused(kProgram, "unknown option " + option + " (the options are /I... and /d)");
    }
  }
  return 0;
}

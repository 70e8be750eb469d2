// pelm's commands that print (--agenda, --search, --remind) with the clock
// set, for the tests and the benchmarks, standing in for pelm itself:
//
//   pelm_commands_tool DIR YYYY-MM-DDTHH:MM[:SS] OPTION...
//
// It reads the options by the rows pelm reads them by (misuses end with
// the usage line and status 2) and the settings file as pelm reads it (the
// date order and the clock), runs the command in the data directory DIR
// with "now" at the given minute, and exits with its status.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include "commands/commands.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/settings.h"

namespace {

namespace c = pelm::commands;

const pelm::platform::OptionRow kOptions[] = {c::kAgendaRow,  c::kDaysRow, c::kSearchRow, c::kCardsRow,
                                              c::kEntriesRow, c::kMuttRow, c::kRemindRow, c::kTsvRow};
const pelm::platform::ProgramTable kProgram{.name = "pelm_commands_tool",
                                           .operands = "",
                                           .summary = "pelm's commands with the clock set.",
                                           .options = kOptions,
                                           .details = "",
                                           .min_operands = 0,
                                           .max_operands = 0};

}  // namespace

int main(int argc, char** argv) {
  using namespace pelm;
  platform::DateTime now{};
  if (argc < 3 || std::sscanf(argv[2], "%d-%d-%dT%d:%d:%d", &now.year, &now.month, &now.day, &now.hour,
                              &now.minute, &now.second) < 5) {
    std::cerr << "usage: pelm_commands_tool DIR YYYY-MM-DDTHH:MM[:SS] OPTION...\n";
    return 2;
  }
  if (::chdir(argv[1]) != 0) {
    std::cerr << "pelm_commands_tool: cannot enter " << argv[1] << '\n';
    return 2;
  }
  // The options as argv[0] and its options after DIR and the time.
  std::vector<char*> words{argv[0]};
  for (int i = 3; i < argc; ++i) words.push_back(argv[i]);
  platform::CommandLine line;
  if (auto end = platform::ReadCommandLine(static_cast<int>(words.size()), words.data(), kProgram, line)) return *end;
  const c::Chosen chosen = c::ChooseCommand(line);
  if (!chosen.misuse.empty()) return platform::Misused(kProgram, chosen.misuse);
  if (!chosen.request) return platform::Misused(kProgram, "no command given");
  c::Request request = *chosen.request;
  request.conventions = platform::UserSettings();
  platform::FixedClock clock(now);
  return c::RunCommand(request, clock, std::cout, std::cerr);
}

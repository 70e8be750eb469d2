// A small driver of the exchange for the tests and the benchmarks, standing
// in for pelm's own options:
//
//   pelm_exchange_tool DIR [--today YYYY-MM-DD] --import FILE
//   pelm_exchange_tool DIR [--today YYYY-MM-DD] --export ical|vcard [--output FILE]
//
// It runs the exchange in the data directory DIR, "today" being the given
// day (the system's clock without one), and exits with its status. No
// Manager.MDB is installed with it: DIR's own is the only one.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "exchange/exchange.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/output_file.h"

namespace {

int Usage() {
  std::cerr << "usage: pelm_exchange_tool DIR [--today YYYY-MM-DD] (--import FILE | --export ical|vcard "
               "[--output FILE])\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pelm;
  if (argc < 3) return Usage();
  const std::filesystem::path dir = argv[1];
  exchange::Request request;
  std::optional<platform::DateTime> today;
  std::optional<std::string> output;
  bool chosen = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--today") {
      platform::DateTime t{};
      if (std::sscanf(value.c_str(), "%d-%d-%d", &t.year, &t.month, &t.day) != 3) return Usage();
      t.hour = 9;
      today = t;
    } else if (arg == "--import") {
      request.action = exchange::Action::kImport;
      request.file = std::filesystem::absolute(value);
      chosen = true;
    } else if (arg == "--export" && (value == "ical" || value == "vcard")) {
      request.action = value == "ical" ? exchange::Action::kExportCalendar : exchange::Action::kExportCards;
      chosen = true;
    } else if (arg == "--output") {
      output = value;
    } else {
      return Usage();
    }
  }
  if (!chosen) return Usage();
  if (output) {
    // As pelm does it: before any file is opened, from where it started.
    try {
      request.output = platform::FindOutput(*output);
    } catch (const platform::ProgramError& e) {
      std::cerr << "pelm: " << e.what() << '\n';
      return 1;
    }
  }
  if (::chdir(dir.c_str()) != 0) {
    std::cerr << "pelm_exchange_tool: cannot enter " << dir << '\n';
    return 2;
  }
  platform::SystemClock system;
  platform::FixedClock fixed(today.value_or(platform::DateTime{}));
  const platform::Clock& clock = today ? static_cast<const platform::Clock&>(fixed) : system;
  return exchange::RunExchange(request, clock, std::cout, std::cerr);
}

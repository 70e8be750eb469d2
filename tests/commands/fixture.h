// What the tests of the commands share: a calendar and a card file made
// through the engine in the current directory, the commands run as a
// user runs them (through the commands' tool, with the clock set), and
// their tab-separated output read by Python's csv module.
//
// Today is Tuesday, 22 December 2026. The calendar holds an overdue to-do
// entry, entries of today with and without a time (one at 12:30 A.M., one
// permanent), an entry whose lead began yesterday, a to-do entry and an
// entry of later days, and one of yesterday shortly before midnight.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/isam.h"
#include "model/dates.h"
#include "model/text.h"
#include "platform/cp437.h"
#include "store/schema.h"
#include "support/python.h"
#include "support/run_program.h"

namespace pelm::testing {

inline DaySerial FixtureToday() { return SerialOf(2026, 12, 22); }

inline store::AppointmentRecord FixtureEntry(int days_from_today, std::int32_t time, const char* event,
                                             const char* kind = " ", int lead_days = 0) {
  store::AppointmentRecord r;
  r.DATE = FixtureToday() + days_from_today;
  r.TIME = time;
  r.MERIDIAN = kind;
  r.LEAD = r.DATE - lead_days;
  r.EVENT = Pad(event, 50);
  return r;
}

// A record text from UTF-8, as the forms store what is typed.
inline std::string Cp437(const std::string& utf8, int width) { return Pad(platform::Utf8ToCp437(utf8), width); }

inline void WriteFixtureCalendar() {
  engine::Isam isam;
  store::OpenDataFiles(isam);
  std::vector<store::AppointmentRecord> entries = {
      FixtureEntry(-3, 0, "Pay the rent", "A"),
      FixtureEntry(0, 9 * 3600 + 45, "Dentist"),
      FixtureEntry(0, 0, "", " "),
      FixtureEntry(0, 30, "Night train home"),
      FixtureEntry(0, 12 * 3600, "", "P"),
      FixtureEntry(2, 19 * 3600, "Christmas Eve dinner", " ", 3),
      FixtureEntry(1, 0, "Wrap the presents", "A"),
      FixtureEntry(8, 10 * 3600, "Year-end review"),
      FixtureEntry(-1, 23 * 3600 + 55, "Call New York"),
  };
  entries[1].DURATION = 30;
  entries[1].COMMENT1 = Pad("Bring the X-rays", 50);
  entries[2].EVENT = Cp437("Market at the Müllerplatz", 50);
  entries[4].EVENT = Cp437("Lunch with José Müller", 50);
  for (const store::AppointmentRecord& r : entries) store::Insert(isam, store::kTimeChannel, r);
  isam.CloseAll();
}

struct FixtureCard {
  const char* name;
  const char* business;
  const char* city;
  const char* phone_field;  // the field that holds the number ("" for none)
  const char* digits;
  const char* comment1;
  const char* comment2;
};

inline void WriteFixtureCards() {
  const FixtureCard cards[] = {
      {"José Müller", "Müller & Söhne", "München", "HOME", "3125551234", "jose@example.com; J.Mueller@Example.org",
       ""},
      {"Anne Crème", "", "Lyon", "FAX", "5551234", "anne@example.fr", "Write to anne@example.fr."},
      {"Bob Percent", "100% Pure_Juice 'Quoted' \"Double\"", "", "MODEM", "8005550199", "bob@juice.example", ""},
      {"Carl Plain", "", "Springfield", "WORK", "3125559876", "Plain as can be", ""},
      {"MARIA MULLER", "", "Berlin", "", "", "", ""},
  };
  engine::Isam isam;
  store::OpenDataFiles(isam);
  for (const FixtureCard& c : cards) {
    store::NameRecord r;
    r.NAME = Cp437(c.name, 35);
    r.BUSINESS = Cp437(c.business, 45);
    r.CITY = Cp437(c.city, 20);
    r.COMMENT1 = Cp437(c.comment1, 50);
    r.COMMENT2 = Cp437(c.comment2, 50);
    const std::string field = c.phone_field;
    std::string* phone = field == "WORK" ? &r.WORK : field == "HOME" ? &r.HOME : field == "FAX" ? &r.FAX
                       : field == "MODEM" ? &r.MODEM : nullptr;
    if (phone) *phone = Pad(c.digits, 10);
    store::Insert(isam, store::kNamesChannel, r);
  }
  isam.CloseAll();
}

// A command run as pelm runs it, in the current directory, at `now`
// ("2026-12-22T09:05", or with its seconds, "2026-12-22T09:05:59").
// The environment holds no settings file unless `env` names one.
inline Ran RunCommand(const std::string& now, const std::vector<std::string>& options,
                      const std::vector<std::string>& env = {"PATH=/usr/bin:/bin"}) {
  std::vector<std::string> words{PELM_COMMANDS_TOOL, std::filesystem::current_path().string(), now};
  words.insert(words.end(), options.begin(), options.end());
  return RunProgram(words, env);
}

// Text at column `col` (from 1) of a line, as the screens place it.
inline std::string At(int col, const std::string& text) { return std::string(col - 1, ' ') + text; }

// A line of UTF-8 texts, each from its column (from 1, a character a
// column), as the screens place them.
inline std::string Row(const std::vector<std::pair<int, std::string>>& texts) {
  std::string line;
  int width = 0;
  for (const auto& [col, text] : texts) {
    for (; width < col - 1; ++width) line += ' ';
    line += text;
    for (unsigned char c : text) width += (c & 0xC0) != 0x80;
  }
  return line;
}

// Lines, each ended by a line feed.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// Tab-separated output as Python's csv module reads it with the tab as
// delimiter and no quoting: each row's fields joined by "|", a row a
// line; a row whose count of fields differs from the header's fails.
inline std::string ReadTsv(const std::string& tsv) {
  {
    std::ofstream("out.tsv", std::ios::binary) << tsv;
  }
  const PythonRun run = RunPython(
      "import csv, sys\n"
      "with open('out.tsv', newline='', encoding='utf-8') as f:\n"
      "    rows = list(csv.reader(f, delimiter='\\t', quoting=csv.QUOTE_NONE))\n"
      "for row in rows:\n"
      "    if len(row) != len(rows[0]):\n"
      "        sys.exit('row of %d fields under a header of %d: %r' % (len(row), len(rows[0]), row))\n"
      "    print('|'.join(row))\n");
  std::filesystem::remove("out.tsv");
  EXPECT_EQ(run.status, 0) << run.output;
  return run.output;
}

}  // namespace pelm::testing

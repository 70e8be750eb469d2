// pelm --remind MINUTES at set clocks: the window begins at the current
// minute, its seconds dropped, and ends MINUTES later, itself left out; it
// runs on past midnight; entries without a time are never due.
#include <gtest/gtest.h>

#include "commands/fixture.h"
#include "engine/scratch_dir.h"

namespace pelm::testing {
namespace {

TEST(Remind, TellsTheEntriesThatStartWithinTheWindow) {
  ScratchDir dir;
  WriteFixtureCalendar();
  struct Case {
    const char* now;
    const char* minutes;
    std::string out;
  };
  const std::string dentist = " 9:45 A. M.  Dentist\n";
  const Case cases[] = {
      // Dentist at 9:45: the window's first minute holds it, its end does not.
      {"2026-12-22T09:45", "15", dentist},
      {"2026-12-22T09:45:59", "1", dentist},
      {"2026-12-22T09:31", "15", dentist},
      {"2026-12-22T09:30", "15", ""},
      {"2026-12-22T09:46", "15", ""},
      // Noon: 11:00 for 60 minutes ends just before it.
      {"2026-12-22T11:00", "60", ""},
      {"2026-12-22T11:00", "61", "12:00 P. M.  Lunch with José Müller\n"},
      // From midnight, the entries of today without a time are not due.
      {"2026-12-22T00:00", "30", ""},
      {"2026-12-22T00:00", "31", "12:30 A. M.  Night train home\n"},
      // Across midnight, yesterday's last entry and today's first.
      {"2026-12-21T23:50", "40", "11:55 P. M.  Call New York\n"},
      {"2026-12-21T23:50", "41", "11:55 P. M.  Call New York\n12:30 A. M.  Night train home\n"},
      // A whole day from just after the dentist: to the same minute
      // tomorrow, the to-do entry of tomorrow not among them.
      {"2026-12-22T09:46", "1440", "12:00 P. M.  Lunch with José Müller\n"},
      {"2026-12-24T00:00", "1440", " 7:00 P. M.  Christmas Eve dinner\n"},
      // The calendar's last minute looks into no day after it.
      {"2100-12-31T23:59", "1440", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.now) + " for " + c.minutes);
    const Ran ran = RunCommand(c.now, {"--remind", c.minutes});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, c.out);
  }

  const Ran tsv = RunCommand("2026-12-21T23:50", {"--remind", "45", "--tsv"});
  EXPECT_EQ(ReadTsv(tsv.out), Lines({
                                  "date|time|end|kind|event|comment1|comment2",
                                  "2026-12-21|23:55|||Call New York||",
                                  "2026-12-22|00:30|||Night train home||",
                              }));
  EXPECT_EQ(RunCommand("2026-12-22T09:46", {"--remind", "15", "--tsv"}).out,
            "date\ttime\tend\tkind\tevent\tcomment1\tcomment2\n");
}

}  // namespace
}  // namespace pelm::testing

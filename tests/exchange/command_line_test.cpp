// The exchange run from the command line, as pelm's options run it: the
// status, what goes to standard error, and the output file, which is
// replaced only by a complete export.
#include <gtest/gtest.h>

#include "exchange/exchange_world.h"
#include "exchange/run_command.h"

namespace pelm {
namespace {

using testing::Fixture;
using testing::Quoted;
using testing::RunCommand;

// The tool in `dir`, its standard error in `err`.
int Tool(const std::filesystem::path& dir, const std::string& args, std::string& err) {
  int status = 0;
  err = RunCommand(std::string(PELM_EXCHANGE_TOOL) + " " + Quoted(dir) + " --today 2026-12-22 " + args + " 2>&1",
                   status);
  return status;
}

TEST(CommandLine, ImportsExportsAndSaysHowItWent) {
  testing::TempDir dir;
  std::filesystem::copy_file(testing::ShippedManager(), dir.path() / "Manager.MDB");
  std::string err;
  EXPECT_EQ(Tool(dir.path(), "--import " + Quoted(Fixture("broken.ics")), err), 1);
  EXPECT_NE(err.find("line 13: \"END:VCALENDAR\" does not end the VEVENT begun at line 9; nothing was imported"),
            std::string::npos)
      << err;

  EXPECT_EQ(Tool(dir.path(), "--import " + Quoted(Fixture("web-calendar.ics")), err), 0) << err;
  EXPECT_NE(err.find("8 read: 7 stored"), std::string::npos) << err;
  EXPECT_EQ(Tool(dir.path(), "--import " + Quoted(Fixture("mail-3.0.vcf")), err), 0) << err;

  const std::filesystem::path out = dir.path() / "out.ics";
  testing::WriteWhole(out, "the file before");
  EXPECT_EQ(Tool(dir.path(), "--export ical --output " + Quoted(out), err), 0) << err;
  EXPECT_EQ(err, "pelm: 159 entries exported\n");
  EXPECT_EQ(testing::ReadWhole(out).substr(0, 17), "BEGIN:VCALENDAR\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.ics.part"));

  int status = 0;
  const std::string cards = RunCommand(std::string(PELM_EXCHANGE_TOOL) + " " + Quoted(dir.path()) +
                                           " --export vcard 2>/dev/null",
                                       status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(cards.find("FN:Dr. John Smith\r\n"), std::string::npos) << cards;

  // An output that cannot be written leaves nothing behind.
  EXPECT_EQ(Tool(dir.path(), "--export vcard --output " + Quoted(dir.path() / "no-such-dir" / "x.vcf"), err), 1);
  EXPECT_NE(err.find("x.vcf: the folder " + (dir.path() / "no-such-dir").string() + " does not exist"),
            std::string::npos)
      << err;
}

// Without a Manager.MDB - neither the data directory's own nor an
// installed one, which the tool has not - the cards cannot be exported or
// imported, and the calendar, which needs none, is; nothing is made.
TEST(CommandLine, WithoutAnyManagerOnlyTheCalendarIsExported) {
  testing::TempDir dir;
  std::string err;
  EXPECT_EQ(Tool(dir.path(), "--export vcard", err), 1);
  EXPECT_EQ(err, "pelm: Manager.MDB: the file does not exist, neither in the data directory nor with the program\n");
  EXPECT_EQ(Tool(dir.path(), "--import " + Quoted(Fixture("mail-3.0.vcf")), err), 1);
  EXPECT_NE(err.find("Manager.MDB: the file does not exist"), std::string::npos) << err;
  EXPECT_EQ(Tool(dir.path(), "--export ical", err), 0);
  EXPECT_NE(err.find("END:VCALENDAR\r\npelm: 0 entries exported\n"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace pelm

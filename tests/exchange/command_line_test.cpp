// The exchange run from the command line, as pelm's options run it: the
// status, what goes to standard error, the output file, which is replaced
// only by a complete export, and the data files, which an export never
// writes.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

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

// An export writes nothing, and the UID of a card made in pelm is the same
// at every export: in a file that keeps no id (as an earlier version left
// one it never exported), the id the file's place gives it - the one pelm
// keeps in the file when it starts, which from then on goes with the file
// when the data directory is moved.
TEST(CommandLine, AnExportWritesNothingAndItsUidsStayWithTheFile) {
  namespace fs = std::filesystem;
  testing::TempDir top;
  fs::create_directory("data");
  fs::copy_file(testing::ShippedManager(), "data/Manager.MDB");
  auto in_data = [](const std::function<void(engine::Isam&)>& work) {
    fs::current_path("data");
    {
      engine::Isam isam;
      store::GroupTable groups{};
      ASSERT_TRUE(store::OpenDatabase(isam, groups));
      work(isam);
    }
    fs::current_path("..");
  };
  in_data([](engine::Isam& isam) {
    store::NameRecord card;
    card.NAME = "Ada Lovelace";
    store::Insert(isam, store::kNamesChannel, card);
  });
  auto uid = [](const fs::path& dir) {
    int status = 0;
    const std::string cards =
        RunCommand(std::string(PELM_EXCHANGE_TOOL) + " " + Quoted(dir) + " --export vcard 2>/dev/null", status);
    std::smatch m;
    return status == 0 && std::regex_search(cards, m, std::regex("UID:([^\r]*)")) ? m[1].str() : "failed";
  };
  const std::string names = testing::ReadWhole("data/Names.MDB");
  const std::string first = uid("data");
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{16}-1@pelm"))) << first;
  EXPECT_EQ(uid("data"), first);
  EXPECT_EQ(testing::ReadWhole("data/Names.MDB"), names);

  in_data([](engine::Isam& isam) { exchange::KeepFileIds(isam); });
  EXPECT_NE(testing::ReadWhole("data/Names.MDB"), names) << "the id is kept";
  EXPECT_EQ(uid("data"), first);
  fs::rename("data", "moved");
  EXPECT_EQ(uid("moved"), first);
}

}  // namespace
}  // namespace pelm

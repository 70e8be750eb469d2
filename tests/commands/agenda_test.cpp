// pelm --agenda: today's three lists as the screen lays them out, and as
// tab-separated fields; --days N, day by day. It only reads: the overdue
// to-do entry is listed where it stands, and the files stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "commands/fixture.h"
#include "engine/scratch_dir.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNow = "2026-12-22T09:05";

// Today's entries of the fixture as the scheduled list lays them out: in
// time order, those without a time first, the end and the comment below.
const std::vector<std::string> kTodaysEntries = {
    At(27, "Market at the Müllerplatz"),
    Row({{10, "12:30 A. M."}, {27, "Night train home"}}),
    Row({{10, " 9:45 A. M."}, {27, "Dentist"}}),
    At(6, "til 10:15 A. M."),
    "",
    At(29, "Bring the X-rays"),
    Row({{10, "12:00 P. M."}, {27, "Lunch with José Müller"}}),
};

// Lines of text, `parts` one after another.
std::string Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return testing::Lines(all);
}

// Every file of the directory with its bytes.
std::map<std::string, std::string> Files() {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(".")) {
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()].assign(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST(Agenda, ListsTodaysActivitiesAsTheScreenDoes) {
  ScratchDir dir;
  WriteFixtureCalendar();
  const auto before = Files();
  const Ran ran = RunCommand(kNow, {"--agenda"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  // The screen's rows 6 on: each heading and entry at its column, an empty
  // line where the screen leaves an empty row.
  EXPECT_EQ(ran.out, Joined({{
                                 "Tuesday, Dec 22nd,  2026",
                                 "",
                                 At(5, " Upcoming Events . . ."),
                                 "",
                                 Row({{10, "Thursday,24th"}, {28, "Christmas Eve dinner"}}),
                                 "",
                                 At(5, " Today's Activities . . ."),
                                 "",
                                 At(7, " To Do . . ."),
                                 "",
                                 At(27, "Pay the rent"),
                                 "",
                                 At(7, " Scheduled Events . . ."),
                                 "",
                             },
                             kTodaysEntries}));
  EXPECT_EQ(Files(), before) << "the agenda only reads";

  const Ran tsv = RunCommand(kNow, {"--agenda", "--tsv"});
  EXPECT_EQ(tsv.status, 0) << tsv.err;
  EXPECT_EQ(ReadTsv(tsv.out), Lines({
                                  "list|date|time|end|kind|event|comment1|comment2",
                                  "upcoming|2026-12-24|19:00|||Christmas Eve dinner||",
                                  "todo|2026-12-19|||A|Pay the rent||",
                                  "scheduled|2026-12-22||||Market at the Müllerplatz||",
                                  "scheduled|2026-12-22|00:30|||Night train home||",
                                  "scheduled|2026-12-22|09:45|10:15||Dentist|Bring the X-rays|",
                                  "scheduled|2026-12-22|12:00||P|Lunch with José Müller||",
                              }));
  EXPECT_EQ(Files(), before);
}

// Nothing listed, whether there is no calendar at all or none of its
// entries is of today's lists: the screen's own words, or the header alone.
TEST(Agenda, AnEmptyAgendaSaysSo) {
  ScratchDir dir;
  const std::string empty = Lines({"Tuesday, Dec 22nd,  2026", "", "Calendar is Empty for Today"});
  Ran ran = RunCommand(kNow, {"--agenda"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, empty);
  EXPECT_TRUE(fs::is_empty(".")) << "no file is made";
  ran = RunCommand(kNow, {"--agenda", "--tsv"});
  EXPECT_EQ(ran.out, "list\tdate\ttime\tend\tkind\tevent\tcomment1\tcomment2\n");

  WriteFixtureCalendar();
  // A day long before every entry: nothing is announced yet, and the to-do
  // entries are not yet due.
  ran = RunCommand("2026-01-01T09:00", {"--agenda"});
  EXPECT_EQ(ran.out, Lines({"Thursday, Jan 1st,  2026", "", "Calendar is Empty for Today"}));
}

TEST(Agenda, DaysListEachDayWithItsEntriesInTimeOrder) {
  ScratchDir dir;
  WriteFixtureCalendar();
  const Ran ran = RunCommand(kNow, {"--agenda", "--days", "3"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, Joined({{"Tuesday, Dec 22nd,  2026"},
                             kTodaysEntries,
                             {
                                 "",
                                 "Wedensday, Dec 23rd,  2026",
                                 At(27, "Wrap the presents"),
                                 "",
                                 "Thursday, Dec 24th,  2026",
                                 Row({{10, " 7:00 P. M."}, {27, "Christmas Eve dinner"}}),
                             }}));

  const Ran tsv = RunCommand(kNow, {"--agenda", "--days", "9", "--tsv"});
  EXPECT_EQ(ReadTsv(tsv.out), Lines({
                                  "date|time|end|kind|event|comment1|comment2",
                                  "2026-12-22||||Market at the Müllerplatz||",
                                  "2026-12-22|00:30|||Night train home||",
                                  "2026-12-22|09:45|10:15||Dentist|Bring the X-rays|",
                                  "2026-12-22|12:00||P|Lunch with José Müller||",
                                  "2026-12-23|||A|Wrap the presents||",
                                  "2026-12-24|19:00|||Christmas Eve dinner||",
                                  "2026-12-30|10:00|||Year-end review||",
                              }));

  // One day is today alone; a day without entries prints nothing, and the
  // days never run past the calendar's last day.
  EXPECT_EQ(RunCommand("2026-12-30T08:00", {"--agenda", "--days", "1"}).out,
            Lines({"Wedensday, Dec 30th,  2026", Row({{10, "10:00 A. M."}, {27, "Year-end review"}})}));
  EXPECT_EQ(RunCommand("2026-12-31T08:00", {"--agenda", "--days", "366"}).out, "");
  const Ran last = RunCommand("2100-12-31T08:00", {"--agenda", "--days", "366", "--tsv"});
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(last.out, "date\ttime\tend\tkind\tevent\tcomment1\tcomment2\n");
}

// The settings' date order and clock change the plain form as they change
// the screen; the tab-separated form stays as scripts read it.
TEST(Agenda, ThePlainFormFollowsTheUsersConventions) {
  ScratchDir dir;
  WriteFixtureCalendar();
  fs::create_directories("config/pelm");
  std::ofstream("config/pelm/pelm.conf") << "clock = 24\ndate-order = dmy\n";
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "XDG_CONFIG_HOME=" + fs::absolute("config").string()};
  const Ran ran = RunCommand(kNow, {"--agenda"}, env);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out.substr(0, ran.out.find('\n')), "Tuesday, 22nd Dec  2026");
  for (const std::string& line : {Row({{10, "00:30"}, {27, "Night train home"}}), At(6, "til 10:15")}) {
    EXPECT_NE(ran.out.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << ran.out;
  }
  for (const char* tsv : {"--agenda", "--remind"}) {
    std::vector<std::string> options = {tsv, "--tsv"};
    if (std::string(tsv) == "--remind") options.insert(options.begin() + 1, "1440");
    EXPECT_EQ(RunCommand(kNow, options, env).out, RunCommand(kNow, options).out) << tsv;
  }
}

// A file the agenda cannot read as it is ends it with status 1 and its
// cause; nothing is printed on standard output.
TEST(Agenda, AFileThatCannotBeReadIsStatusOne) {
  ScratchDir dir;
  std::ofstream("Calendar.MDB", std::ios::binary) << std::string(4096, 'x');
  const Ran ran = RunCommand(kNow, {"--agenda"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err.substr(0, 19), "pelm: Calendar.MDB:") << ran.err;
}

}  // namespace
}  // namespace pelm::testing

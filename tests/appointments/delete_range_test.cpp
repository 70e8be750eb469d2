// Deleting appointments by date range: the year a permanent entry moves,
// the count texts, which kinds go, stay or move, a deletion killed and run
// again, and the box with its two dates, two questions and ways out.
#include "appointments/delete_range.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "appointments/calendar.h"
#include "engine/child_process.h"
#include "model/entry_rules.h"
#include "model/text.h"
#include "platform/keys.h"
#include "shell/screen.h"
#include "shell/windows.h"
#include "support/world.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using testing::Entry;
using testing::T;

// The distance is 366 days when a 29 February lies between the two dates, whichever year holds it:
// 10 January 2028 has it ahead in the same year, 10 March 2027 has it in the next. 29 February
// itself has no counterpart in 2029, so 366 days carry it to 1 March.
TEST(DeleteRangeRules, PermanentEntriesKeepTheirDayAndMonthAYearOn) {
  struct Case {
    int year, month, day;
    int days;
    int to_year, to_month, to_day;
  };
  const Case cases[] = {
      {2026, 3, 10, 365, 2027, 3, 10},
      {2028, 1, 10, 366, 2029, 1, 10},   // January of a leap year
      {2027, 3, 10, 366, 2028, 3, 10},   // the year ahead holds 29 February
      {2027, 12, 31, 366, 2028, 12, 31},
      {2027, 2, 28, 365, 2028, 2, 28},
      {2028, 2, 29, 366, 2029, 3, 1},    // 29 February moves to 1 March
      {2028, 3, 1, 365, 2029, 3, 1},
      {2099, 3, 1, 365, 2100, 3, 1},     // 2100 is no leap year
  };
  for (const Case& c : cases) {
    const DaySerial from = SerialOf(c.year, c.month, c.day);
    EXPECT_EQ(YearForwardDays(from), c.days) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(from + c.days, SerialOf(c.to_year, c.to_month, c.to_day)) << c.year << "-" << c.month;
  }
}

// From 2 upward the text starts with a blank, as a printed positive number does, while the texts
// for 0 and 1 do not. That blank is why the finished line reads "Done.  2 dates" with two spaces.
TEST(DeleteRangeRules, CountTexts) {
  EXPECT_EQ(DeletedCountText(0), "No dates have");
  EXPECT_EQ(DeletedCountText(1), "1 date has");
  EXPECT_EQ(DeletedCountText(2), " 2 dates have");
  EXPECT_EQ(DeletedCountText(40000), " 40000 dates have");  // past 16 bits
}

class DeleteRangeTest : public testing::ScreenTest {
 protected:
  const DaySerial mar10 = SerialOf(2026, 3, 10);
  void Add(const std::vector<Entry>& entries) { testing::AddEntries(ctx(), entries); }
  std::vector<store::AppointmentRecord> All() { return testing::ReadAll(ctx()); }
  std::vector<std::string> Events() { return testing::EventsOf(All()); }
  // Runs the box with the keys scripted so far and stops at the next key
  // wait.
  void RunUntilKeysRunOut() {
    ASSERT_TRUE(testing::StopsForAKey([&] { DeleteAppointments(ctx()); })) << con().Screen();
  }
};

TEST_F(DeleteRangeTest, WhichKindsGoStayOrMove) {
  struct Case {
    bool delete_t, delete_d;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {false, false, {"to-do", "kind T", "kind D", "permanent"}},
      {true, false, {"to-do", "kind D", "permanent"}},
      {false, true, {"to-do", "kind T", "permanent"}},
      {true, true, {"to-do", "permanent"}},
  };
  for (const Case& c : cases) {
    testing::World w;
    testing::AddEntries(w.ctx(), {
                                     {mar10, T(9, 0), 0, "ordinary"},
                                     {mar10, T(9, 0), 0, "to-do", "A"},
                                     {mar10, T(10, 0), 0, "kind T", "T"},
                                     {mar10, T(11, 0), 0, "kind D", "D"},
                                     {mar10, T(12, 0), 0, "unknown kind", "X"},
                                     {mar10, 0, 0, "permanent", "P", 5},
                                 });
    const std::int64_t expected = 6 - static_cast<std::int64_t>(c.kept.size());
    EXPECT_EQ(DeleteDateRange(w.ctx(), mar10, mar10, c.delete_t, c.delete_d), expected);
    const std::vector<store::AppointmentRecord> all = testing::ReadAll(w.ctx());
    // The permanent entry has moved to the end, a year later.
    EXPECT_EQ(testing::EventsOf(all), c.kept) << c.delete_t << c.delete_d;
    ASSERT_FALSE(all.empty());
    const store::AppointmentRecord& moved = all.back();
    EXPECT_EQ(moved.DATE, SerialOf(2027, 3, 10));
    EXPECT_EQ(moved.DATE - moved.LEAD, 5);
  }
}

TEST_F(DeleteRangeTest, EveryEntryOfTheRangeIsExaminedOnce) {
  // Equal keys one after another, a long range in which a permanent entry
  // lands again a year on, and neighbours just outside the range.
  const DaySerial first = SerialOf(2026, 1, 1), last = SerialOf(2027, 12, 31);
  Add({
      {first - 1, T(9, 0), 0, "day before"},
      {first, T(9, 0), 0, "same"},
      {first, T(9, 0), 0, "same"},
      {first, T(9, 0), 0, "same"},
      {first, 0, 0, "yearly", "P", 3},
      {SerialOf(2027, 6, 1), T(8, 0), 0, "summer"},
      {last, T(23, 0), 0, "last evening"},
      {last + 1, T(9, 0), 0, "day after"},
  });
  // The five are the three equal entries, "summer" and "last evening". Deleting while walking the
  // index must neither skip one of the equal keys nor count one twice.
  EXPECT_EQ(DeleteDateRange(ctx(), first, last, true, true), 5);
  auto all = All();
  ASSERT_EQ(testing::EventsOf(all), (std::vector<std::string>{"day before", "yearly", "day after"}));
  // The moved entry lands on 1 January 2027, still inside the range, so the walk can meet it
  // again. A second move would take it to 1 January 2028, where, being untimed, it still sorts
  // before "day after"; the order of events would look right, and just the date tells the
  // difference.
  EXPECT_EQ(all[1].DATE, SerialOf(2027, 1, 1)) << "moved once, not twice";
  EXPECT_EQ(all[1].LEAD, SerialOf(2027, 1, 1) - 3);
  EXPECT_EQ(ctx().isam.GetIndex(store::kTimeChannel), "CalDate");
}

// A kind held as a small letter (a file written by hand) counts as its
// capital, as everywhere else in the calendar.
TEST_F(DeleteRangeTest, KindsInSmallLettersCountAsTheirCapitals) {
  Add({
      {mar10, T(9, 0), 0, "small to-do", "a"},
      {mar10, T(10, 0), 0, "small T", "t"},
      {mar10, 0, 0, "small permanent", "p", 2},
      {mar10, T(11, 0), 0, "ordinary"},
  });
  // With T kept and D deleted, the count of 1 is the ordinary entry. A small letter taken for an
  // unknown kind would be deleted too, so "small T" also shows that the flag is looked up by the
  // capital.
  EXPECT_EQ(DeleteDateRange(ctx(), mar10, mar10, false, true), 1);
  auto all = All();
  ASSERT_EQ(testing::EventsOf(all), (std::vector<std::string>{"small to-do", "small T", "small permanent"}));
  EXPECT_EQ(all[2].DATE, SerialOf(2027, 3, 10));
}

TEST_F(DeleteRangeTest, AnEndBeforeTheBeginningDeletesNothing) {
  Add({{mar10, T(9, 0), 0, "ordinary"}, {mar10 + 1, T(9, 0), 0, "next day"}});
  EXPECT_EQ(DeleteDateRange(ctx(), mar10 + 1, mar10, true, true), 0);
  EXPECT_EQ(All().size(), 2u);
}

TEST_F(DeleteRangeTest, APermanentEntryOfTheCalendarsLastYearStays) {
  const DaySerial d = SerialOf(2100, 6, 1);
  Add({{d, 0, 0, "yearly", "P", 2}, {d, T(9, 0), 0, "ordinary"}});
  // A year on would be 2101, past the last day of the calendar, so the entry keeps both its DATE
  // and its LEAD. It is neither deleted nor counted; the 1 is the ordinary entry.
  EXPECT_EQ(DeleteDateRange(ctx(), d, d, false, false), 1);
  auto all = All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].DATE, d);
  EXPECT_EQ(all[0].LEAD, d - 2);
}

// Every entry of the calendar, one line each with its record id and its
// fields, in "CalDate" order.
std::vector<std::string> Calendar(Context& ctx) {
  std::vector<std::string> all;
  ctx.isam.SetIndex(store::kTimeChannel, "CalDate");
  engine::Record r;
  for (ctx.isam.MoveFirst(store::kTimeChannel); !ctx.isam.AtEnd(store::kTimeChannel);
       ctx.isam.MoveNext(store::kTimeChannel)) {
    ctx.isam.Retrieve(store::kTimeChannel, r);
    std::string line = std::to_string(ctx.isam.CurrentRecordId(store::kTimeChannel));
    for (const engine::Value& v : r) {
      line += " | " + (std::holds_alternative<std::string>(v) ? RTrim(std::get<std::string>(v))
                                                              : std::to_string(std::get<std::int32_t>(v)));
    }
    all.push_back(line);
  }
  return all;
}

// Two years of every kind, with permanent entries early enough in the
// range that a year forward keeps them in it.
class InterruptedDeletion : public ::testing::Test {
 protected:
  const DaySerial first = SerialOf(2026, 1, 1), last = SerialOf(2027, 12, 31);
  testing::World w;

  void SetUp() override {
    std::vector<Entry> entries = {{first - 1, T(9, 0), 0, "day before"}, {last + 1, T(9, 0), 0, "day after"}};
    const char* kinds[] = {" ", "A", "P", "T", "D"};
    for (int i = 0; i < 60; ++i) {
      entries.push_back({first + i * 12, T(8 + i % 9, 0), 0, "entry " + std::to_string(i), kinds[i % 5], i % 4});
    }
    testing::AddEntries(w.ctx(), entries);
    w.ctx().isam.CloseAll();
    original_ = ReadBytes("Calendar.MDB");
  }

  // Runs DeleteDateRange over the range (T entries deleted, D entries
  // kept) on the database opened anew, with a commit hook when given, and
  // returns the calendar it leaves.
  std::vector<std::string> Delete(std::function<void()> hook = {}) {
    Context& ctx = w.ctx();
    if (!store::OpenDatabase(ctx.isam, ctx.GroupTable)) throw std::runtime_error("no database");
    if (hook) ctx.isam.SetCommitHookForTesting(std::move(hook));
    DeleteDateRange(ctx, first, last, true, false);
    ctx.isam.SetCommitHookForTesting({});
    std::vector<std::string> all = Calendar(ctx);
    ctx.isam.CloseAll();
    return all;
  }

  // The calendar file as SetUp left it, without the journal a kill left.
  void PutBackTheOriginal() {
    std::filesystem::remove("Calendar.MDB-journal");
    std::ofstream("Calendar.MDB", std::ios::binary | std::ios::trunc) << original_;
  }

  static std::string ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string original_;
};

// Killed before one of its commits (at the start, in the middle, near the
// end and before the last one, of the moves) and run again over the same
// range, the deletion ends exactly as one uninterrupted run ends: every
// permanent entry a year on, not two.
TEST_F(InterruptedDeletion, RunAgainEndsAsOneRunEnds) {
  int commits = 0;
  const std::vector<std::string> once = Delete([&] { ++commits; });
  ASSERT_GE(commits, 40) << "a commit after each stretch of days, and one of the moves";
  for (int kill_at : {1, 2, commits / 2, commits - 2, commits - 1, commits}) {
    SCOPED_TRACE("killed before commit " + std::to_string(kill_at) + " of " + std::to_string(commits));
    PutBackTheOriginal();
    const std::string child = testing::RunInChild([&] {
      int seen = 0;
      Delete([&] {
        if (++seen == kill_at) ::raise(SIGKILL);
      });
      return std::string("not killed");
    });
    ASSERT_EQ(child, "the child process died");
    EXPECT_EQ(Delete(), once);
  }
}

// A second run after a complete one is a deletion of its own: the
// permanent entries of the range's first year, moved into its second by
// the first run, move once more; all else stays.
TEST_F(InterruptedDeletion, ASecondCompleteRunMovesThePermanentEntriesAgain) {
  auto entries = [&] {
    Context& ctx = w.ctx();
    if (!store::OpenDatabase(ctx.isam, ctx.GroupTable)) throw std::runtime_error("no database");
    std::map<std::string, store::AppointmentRecord> by_event;
    for (const store::AppointmentRecord& e : testing::ReadAll(ctx)) by_event[e.EVENT] = e;
    ctx.isam.CloseAll();
    return by_event;
  };
  Delete();
  const auto once = entries();
  Delete();
  const auto twice = entries();
  ASSERT_EQ(twice.size(), once.size());
  int moved_again = 0;
  for (const auto& [event, entry] : once) {
    store::AppointmentRecord expected = entry;
    if (entry.DATE >= first && entry.DATE <= last && entry.MERIDIAN == "P") {
      ++moved_again;
      expected.DATE += YearForwardDays(entry.DATE);
      expected.LEAD += YearForwardDays(entry.DATE);
    }
    ASSERT_EQ(twice.count(event), 1u) << event;
    EXPECT_EQ(store::ToRecord(twice.at(event)), store::ToRecord(expected)) << event;
  }
  EXPECT_GE(moved_again, 5);
}

// Readers beside the deletion (another program reading the calendar in
// short snapshots, as pelm --agenda does) neither fail nor change how it
// ends: with a reader's whole snapshot before each of its commits, while
// its stretch of work is still open, the deletion ends exactly as one run
// without readers ends.
TEST_F(InterruptedDeletion, ReadersBesideItChangeNothing) {
  const std::vector<std::string> alone = Delete();
  PutBackTheOriginal();
  int go[2], done[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::close(go[1]);
    ::close(done[0]);
    ::signal(SIGPIPE, SIG_IGN);
    try {
      engine::Isam isam;
      isam.OpenTable(store::kTimeChannel, store::kCalendarFile, "Time", store::AppointmentLayout(),
                     engine::OpenMode::kReadOnly);
      isam.SetIndex(store::kTimeChannel, "CalDate");
      // A snapshot each time the deletion asks for one, until it stops.
      for (char byte; ::read(go[0], &byte, 1) == 1;) {
        isam.ReadSnapshot(store::kTimeChannel, [&] {
          engine::Record r;
          for (isam.MoveFirst(store::kTimeChannel); !isam.AtEnd(store::kTimeChannel);
               isam.MoveNext(store::kTimeChannel)) {
            isam.Retrieve(store::kTimeChannel, r);
          }
        });
        if (::write(done[1], "r", 1) != 1) ::_exit(2);
      }
      ::_exit(0);
    } catch (...) {
      ::_exit(1);
    }
  }
  ::close(go[0]);
  ::close(done[1]);
  int snapshots = 0;
  const std::vector<std::string> beside = Delete([&] {
    char byte;
    if (::write(go[1], "g", 1) == 1 && ::read(done[0], &byte, 1) == 1) ++snapshots;
  });
  ::close(go[1]);
  ::close(done[0]);
  int status = 0;
  ::waitpid(reader, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader failed";
  EXPECT_GE(snapshots, 40);
  EXPECT_EQ(beside, alone);
}

// The box opens from the start on each run, so each script repeats the answers that lead to the
// prompt under test. The bells add up across runs unless they are reset.
TEST_F(DeleteRangeTest, TheBoxAndItsPrompts) {
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(9, 40, 41), std::string(41, '\xB1'));
  EXPECT_EQ(con().TextAt(19, 40, 41), std::string(41, '\xB1'));
  EXPECT_EQ(con().GetCell(9, 40).attr, platform::Attr(9, 15));
  EXPECT_EQ(con().TextAt(10, 52, 19), "Select APPOINTMENTS");
  EXPECT_EQ(con().TextAt(11, 57, 9), "to Delete");
  EXPECT_EQ(con().GetCell(10, 52).attr, platform::Attr(4, 15));
  EXPECT_EQ(con().TextAt(18, 46, 31), "ESC, F1 - Exit, F2 - Start Over");
  EXPECT_EQ(con().TextAt(13, 48, 14), "Beginning Date");
  EXPECT_EQ(con().TextAt(15, 48, 11), "Ending Date");
  EXPECT_EQ(con().GetCell(13, 48).attr, platform::Attr(9, 15));

  con().Type("0301");
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(13, 63, 4), "0301");
  // F2 drops the four digits without a bell, and the 12 typed afterwards stands at the start of
  // the 14-column field.
  con().Type("0301").Key(k::F(2)).Type("12");  // F2 starts the date over
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(13, 63, 14), "12" + std::string(12, ' '));
  EXPECT_EQ(con().Bells(), 0);
  con().Type("12\r");
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(16, 50, 19), "Invalid Date Format");
  EXPECT_EQ(con().TextAt(13, 63, 14), std::string(14, ' ')) << "the refused digits are blanked";
  EXPECT_EQ(con().Bells(), 1);

  // The good date is shown in words from column 46, over the label and the field, and the message
  // left by the refused one is blanked.
  con().Type("0301\r03012026\r");  // a bad date, then a good one
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(13, 46, 28), "  Mar   1,  2026" + std::string(12, ' '));
  EXPECT_EQ(con().GetCell(13, 48).attr, platform::Attr(1, 15));
  EXPECT_EQ(con().TextAt(16, 50, 25), std::string(25, ' '));
  con().Type("03012026\r0331\r");
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(16, 50, 19), "Invalid Date Format");
  EXPECT_EQ(con().TextAt(15, 63, 14), std::string(14, ' '));

  con().Type("03012026\r03312026\r");
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(14, 48, 8), "Delete :");
  EXPECT_EQ(con().TextAt(15, 53, 24), "\"T\" entries (Y)es (N)o ?");
  // The shorter key line is padded to 33 columns so that nothing remains of the longer one, which
  // offered F1 and F2 as well.
  EXPECT_EQ(con().TextAt(18, 46, 33), "ESC - Exit" + std::string(23, ' '));
  EXPECT_EQ(con().TextAt(13, 45, 34), std::string(34, ' '));

  // Type only queues the keys; the bell for x rings during the run, so resetting the count after
  // it is in time.
  con().Type("03012026\r03312026\rx");  // any other key rings and asks again
  con().ResetBells();
  RunUntilKeysRunOut();
  EXPECT_EQ(con().Bells(), 1);
  con().Type("03012026\r03312026\rn");
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(15, 50, 28), "   \"D\" entries (Y)es (N)o ? ");
}

TEST_F(DeleteRangeTest, TheMixedRangeReportsOneDate) {
  Add({
      {mar10 - 20, T(9, 0), 0, "February"},
      {mar10, T(9, 0), 0, "ordinary"},
      {mar10, T(10, 0), 0, "to-do", "A"},
      {mar10, 0, 0, "permanent", "P", 7},
      {mar10 + 30, T(9, 0), 0, "April"},
  });
  // The two n answers keep kinds T and D, which this range does not hold. Of the March entries the
  // to-do stays and the permanent one moves a year on, which leaves the ordinary one as the single
  // deletion.
  con().Type("03012026\r03312026\rnn");
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(15, 46, 29), "Done. 1 date has been deleted") << con().Screen();
  // "Done. " fills columns 46 to 51 and "1 date has" columns 52 to 61. Checking both ends of the
  // count text shows that the colour changes exactly there and changes back for " been deleted".
  EXPECT_EQ(con().GetCell(15, 46).attr, platform::Attr(9, 15));
  EXPECT_EQ(con().GetCell(15, 52).attr, platform::Attr(4, 15));
  EXPECT_EQ(con().GetCell(15, 61).attr, platform::Attr(4, 15));
  EXPECT_EQ(con().GetCell(15, 62).attr, platform::Attr(9, 15));
  EXPECT_EQ(con().TextAt(14, 47, 30), std::string(30, ' '));
  EXPECT_EQ(Events(), (std::vector<std::string>{"February", "to-do", "April", "permanent"}));
  auto all = All();
  EXPECT_EQ(all[3].DATE, SerialOf(2027, 3, 10));
  EXPECT_EQ(all[3].LEAD, SerialOf(2027, 3, 10) - 7);
}

TEST_F(DeleteRangeTest, TheCountTextAndTheClearedBoxAfterAnyKey) {
  struct Case {
    std::vector<Entry> entries;
    std::string line;  // row 15 from column 46
  };
  const Case cases[] = {
      {{{mar10, T(9, 0), 0, "one"}, {mar10, T(9, 30), 0, "two"}}, "Done.  2 dates have been deleted"},
      {{{mar10, T(9, 0), 0, "to-do", "A"}}, "Done. No dates have been deleted"},
  };
  for (const Case& c : cases) {
    testing::World w;
    testing::AddEntries(w.ctx(), c.entries);
    w.con().Type("03102026\r03102026\ryy");
    ASSERT_TRUE(testing::StopsForAKey([&] { DeleteAppointments(w.ctx()); }));
    EXPECT_EQ(w.con().TextAt(15, 46, static_cast<int>(c.line.size())), c.line);
    EXPECT_GE(w.con().Bells(), 1);

    // The first run stopped at the key wait after the count, so the same keys are scripted again
    // with one more to pass it. By then the deletions of the first case are already done, and this
    // run looks at the cleared box, not at the count.
    w.con().Type("03102026\r03102026\ryy").Key(k::Enter);
    DeleteAppointments(w.ctx());
    EXPECT_EQ(w.con().KeysLeft(), 0u);
    for (int row = 9; row <= 19; ++row) {
      EXPECT_EQ(w.con().TextAt(row, 40, 41), std::string(41, ' ')) << row;
      EXPECT_EQ(w.con().GetCell(row, 40).attr, platform::Attr(14, 1)) << row;
      EXPECT_EQ(w.con().GetCell(row, 80).attr, platform::Attr(14, 1)) << row;
    }
  }
}

// However wide the count, the line stays inside the box (columns 41-79),
// its border and the menu beside it untouched.
TEST_F(DeleteRangeTest, TheCountFitsTheBoxWhateverItsWidth) {
  struct Case {
    std::int64_t count;
    int col;             // where "Done. " starts
    const char* row15;   // from there
    const char* row16;   // from the count's column, when the line is broken
  };
  // The box has 39 columns inside. With 999 the line is 34 long and fills 46 to 79; each further
  // digit moves its start one column left, until 99999999 fills 41 to 79. One digit more needs 40,
  // so " been deleted" goes to the next row and the line starts at 46 again. The largest count
  // makes even the first part 37 long, which moves it to 43.
  const Case cases[] = {
      {999, 46, "Done.  999 dates have been deleted", ""},
      {1000, 45, "Done.  1000 dates have been deleted", ""},
      {10000, 44, "Done.  10000 dates have been deleted", ""},
      {1000000, 42, "Done.  1000000 dates have been deleted", ""},
      {99999999, 41, "Done.  99999999 dates have been deleted", ""},
      {100000000, 46, "Done.  100000000 dates have", " been deleted"},
      {INT64_MAX, 43, "Done.  9223372036854775807 dates have", " been deleted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    testing::World w;
    DrawBox(w.ctx(), 9, 40, 39, 10, 9, 15);
    SetColour(w.ctx(), 14, 1);
    // ShowDeletedCount is called without the menu, so a block of M in columns 1 to 39 takes its
    // place and shows any character written too far left.
    for (int row = 9; row <= 19; ++row) PrintAt(w.ctx(), row, 1, std::string(39, 'M'));
    w.con().Key(k::Enter);
    ShowDeletedCount(w.ctx(), c.count);
    const std::string row15 = c.row15;
    EXPECT_EQ(w.con().TextAt(15, c.col, static_cast<int>(row15.size())), row15) << w.Screen();
    EXPECT_EQ(w.con().TextAt(15, 41, c.col - 41), std::string(c.col - 41, ' '));
    const int end = c.col + static_cast<int>(row15.size());
    // When the line reaches column 79, end is 80 and the width compared is 0; otherwise the rest
    // of the row must be blank.
    EXPECT_EQ(w.con().TextAt(15, end, 80 - end), std::string(80 - end, ' '));
    const std::string row16 = c.row16;
    // For a line kept on one row this compares empty texts; the broken ones continue under the
    // count, six columns in, after "Done. ".
    EXPECT_EQ(w.con().TextAt(16, c.col + 6, static_cast<int>(row16.size())), row16);
    // Column c.col + 6 holds the blank before the number, so the first digit is at + 7.
    EXPECT_EQ(w.con().GetCell(15, c.col + 7).attr, platform::Attr(4, 15)) << "the count in red";
    for (int row = 9; row <= 19; ++row) {
      EXPECT_EQ(w.con().GetCell(row, 40).ch, 177) << row;
      EXPECT_EQ(w.con().GetCell(row, 80).ch, 177) << row;
      EXPECT_EQ(w.con().TextAt(row, 1, 39), std::string(39, 'M')) << row;
    }
  }
}

TEST_F(DeleteRangeTest, LeavingAtAnyPromptDeletesNothing) {
  struct Case {
    const char* where;
    const char* typed;  // the keys before the one that leaves
    platform::Key leave;
  };
  // The last case leaves after a y to the T question: nothing may be deleted until both questions
  // are answered. "03" with F1 leaves in the middle of a date.
  const Case cases[] = {
      {"beginning date", "", k::Esc},
      {"beginning date", "03", k::F(1)},
      {"ending date", "03102026\r", k::Esc},
      {"ending date", "03102026\r", k::F(1)},
      {"T question", "03102026\r03102026\r", k::Esc},
      {"D question", "03102026\r03102026\ry", k::Esc},
  };
  for (const Case& c : cases) {
    testing::World w;
    testing::AddEntries(w.ctx(), {{mar10, T(9, 0), 0, "ordinary"}, {mar10, 0, 0, "permanent", "P"}});
    w.con().Type(c.typed).Key(c.leave);
    DeleteAppointments(w.ctx());
    // An empty queue shows that the leaving key was read; had the box asked again, the call would
    // not have returned here.
    EXPECT_EQ(w.con().KeysLeft(), 0u) << c.where;
    auto all = testing::ReadAll(w.ctx());
    // The untimed permanent entry comes first as long as it keeps its day; had it been moved a
    // year on, it would come last.
    EXPECT_EQ(testing::EventsOf(all), (std::vector<std::string>{"permanent", "ordinary"})) << c.where;
    EXPECT_EQ(all[0].DATE, mar10) << c.where;
    EXPECT_EQ(w.con().TextAt(13, 48, 14), std::string(14, ' ')) << c.where;
    EXPECT_EQ(w.ctx().isam.GetIndex(store::kTimeChannel), "CalDate") << c.where;
  }
}

}  // namespace
}  // namespace pelm

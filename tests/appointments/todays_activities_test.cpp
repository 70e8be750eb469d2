// Today's activities: the date texts, the announcement window, the
// carry-forward of overdue to-do entries, the three lists with their rows
// and paging, the empty calendar, and the question that offers to make an
// appointment.
#include "appointments/todays_activities.h"

#include <gtest/gtest.h>

#include <limits>

#include "appointments/calendar.h"
#include "model/activities.h"
#include "model/text.h"
#include "platform/keys.h"
#include "support/bare_context.h"
#include "support/world.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using testing::Entry;
using testing::T;

TEST(ActivityDates, OrdinalSuffixes) {
  struct Case {
    int day;
    const char* suffix;
  };
  const Case cases[] = {{1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},  {10, "th"}, {11, "th"},
                        {12, "th"}, {13, "th"}, {21, "st"}, {22, "nd"}, {23, "rd"}, {30, "th"},
                        {31, "st"}};
  for (const Case& c : cases) EXPECT_EQ(OrdinalSuffix(c.day), c.suffix) << c.day;
}

TEST(ActivityDates, FullAndShortTexts) {
  EXPECT_EQ(FullDateText(SerialOf(2026, 12, 21)), "Monday, Dec 21st,  2026");
  EXPECT_EQ(FullDateText(SerialOf(2027, 1, 3)), "Sunday, Jan 3rd,  2027");
  EXPECT_EQ(ShortDateText(SerialOf(2026, 12, 23)), "Wedensday,23rd");
  EXPECT_EQ(ShortDateText(SerialOf(2026, 12, 12)), "Saturday,12th");
}

TEST(ActivityDates, AnEntryIsAnnouncedFromItsLeadDayToTheDayBefore) {
  const DaySerial date = SerialOf(2026, 12, 23);
  struct Case {
    int lead_days;
    int days_before;  // today = date - days_before
    bool announced;
  };
  const Case cases[] = {
      {3, 4, false}, {3, 3, true}, {3, 1, true}, {3, 0, false},  // never on its own day
      {1, 1, true},  {1, 2, false},                               // a one-day lead shows the day before
      {0, 1, false}, {0, 0, false},                               // no lead: never announced
      {3, -1, false},                                             // nor once it is past
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsAnnounced(date - c.lead_days, date, date - c.days_before), c.announced)
        << "lead " << c.lead_days << ", " << c.days_before << " days before";
}

// Today is Monday, 21 December 2026.
class ActivitiesTest : public ::testing::Test {
 protected:
  static testing::WorldOptions Options() {
    testing::WorldOptions o;
    o.now = {2026, 12, 21, 8, 0, 0};
    return o;
  }
  testing::World world{Options()};
  const DaySerial today = SerialOf(2026, 12, 21);

  platform::HeadlessConsole& con() { return world.con(); }
  Context& ctx() { return world.ctx(); }
  void Add(const std::vector<Entry>& entries) { testing::AddEntries(ctx(), entries); }

  // The start-up of "V": carry forward, then the screen, up to the next
  // key wait that the script does not answer.
  void ShowUntilKeysRunOut() {
    CarryForwardToDo(ctx());
    ASSERT_TRUE(testing::StopsForAKey([&] { TodaysActivities(ctx()); })) << con().Screen();
  }
  bool AtQuestion() { return con().TextAt(24, 16, 11) == "Do you wish"; }
  std::string At(int row, int col, std::size_t length) {
    return con().TextAt(row, col, static_cast<int>(length));
  }
  void ExpectText(int row, int col, const std::string& text, int fg = 14) {
    EXPECT_EQ(At(row, col, text.size()), text) << "row " << row << "\n" << con().Screen();
    EXPECT_EQ(con().GetCell(row, col).attr, platform::Attr(fg, 1)) << "row " << row << ", " << text;
  }
};

TEST_F(ActivitiesTest, HeaderAndUpcomingEvents) {
  Add({
      {today + 2, T(19, 0), 0, "Office party", " ", 3},
      {today + 1, T(10, 0), 0, "Car service", " ", 1},  // a one-day lead shows today
      {today + 2, T(9, 0), 0, "No lead"},
      {today + 3, 0, 0, "Wrap presents", "A", 5},  // to-do entries are never upcoming
      {today + 30, 0, 0, "Later", " ", 10},
      {today - 1, 0, 0, "Yesterday", " ", 5},
  });
  ShowUntilKeysRunOut();
  ASSERT_TRUE(AtQuestion()) << con().Screen();

  EXPECT_EQ(con().Row(1), "\xC9" + std::string(78, '\xCD') + "\xBB");
  EXPECT_EQ(con().Row(2), "\xBA" + std::string(78, ' ') + "\xBA");
  EXPECT_EQ(con().Row(4), con().Row(2));
  EXPECT_EQ(con().Row(5), "\xC8" + std::string(78, '\xCD') + "\xBC");
  EXPECT_EQ(con().GetCell(1, 1).attr, platform::Attr(12, 1));
  ExpectText(3, 28, "Monday, Dec 21st,  2026", 10);
  EXPECT_EQ(con().TextAt(3, 27, 1), " ");

  ExpectText(6, 5, " Upcoming Events . . . ", 11);
  ExpectText(8, 10, "Tuesday,22nd");
  ExpectText(8, 28, "Car service");
  ExpectText(9, 10, "Wedensday,23rd");
  ExpectText(9, 28, "Office party");
  for (int row = 10; row <= 23; ++row) EXPECT_EQ(con().Line(row), "") << row;
}

// The walk of the upcoming list ends a full lead limit after today: an
// entry 365 days ahead with the longest lead is still announced.
TEST_F(ActivitiesTest, TheLongestLeadIsAnnouncedOnItsFirstDay) {
  Add({
      {today + 365, T(10, 0), 0, "A year ahead", " ", 365},
      {today + 365, T(11, 0), 0, "Not yet", " ", 364},
  });
  ShowUntilKeysRunOut();
  ExpectText(8, 28, "A year ahead");
  EXPECT_EQ(con().Line(9), "") << con().Screen();
}

TEST_F(ActivitiesTest, ToDoCarriedForwardAndScheduledWithEndAndComments) {
  Add({
      {today - 3, 0, 0, "Call plumber", "A", 2},
      {today + 1, 0, 0, "Buy tree", "A"},
      {today, T(9, 45), T(0, 30), "Dentist", " ", 0, "Bring the x-rays"},
      {today - 3, T(8, 0), 0, "Old meeting"},
  });
  ShowUntilKeysRunOut();
  ASSERT_TRUE(AtQuestion()) << con().Screen();

  ExpectText(7, 5, " Today's Activities . . .", 11);
  ExpectText(9, 7, " To Do . . .", 11);
  EXPECT_EQ(con().TextAt(11, 1, 26), std::string(26, ' '));  // no time
  ExpectText(11, 27, "Call plumber");
  ExpectText(13, 7, " Scheduled Events . . .", 11);
  ExpectText(15, 10, " 9:45 A. M.");
  ExpectText(15, 27, "Dentist");
  ExpectText(16, 6, "til 10:15 A. M.");
  EXPECT_EQ(con().Line(17), "");
  ExpectText(18, 29, "Bring the x-rays");
  EXPECT_EQ(con().Screen().find("Buy tree"), std::string::npos);
  EXPECT_EQ(con().Screen().find("Old meeting"), std::string::npos);

  // The overdue to-do entry now belongs to today, without a lead or time;
  // tomorrow's is untouched.
  auto all = testing::ReadAll(ctx());
  ASSERT_EQ(testing::EventsOf(all),
            (std::vector<std::string>{"Old meeting", "Call plumber", "Dentist", "Buy tree"}));
  EXPECT_EQ(all[1].DATE, today);
  EXPECT_EQ(all[1].LEAD, today);
  EXPECT_EQ(all[3].DATE, today + 1);
  EXPECT_EQ(all[3].LEAD, today + 1);
}

TEST_F(ActivitiesTest, EntryOfTodayIsListedByItsKind) {
  struct Case {
    const char* kind;
    int row;  // where its event appears: under " To Do" (11) or under " Scheduled" (9)
  };
  const Case cases[] = {{" ", 9}, {"P", 9}, {"T", 9}, {"D", 9}, {"A", 11}};
  for (const Case& c : cases) {
    testing::World w(Options());
    testing::AddEntries(w.ctx(), {{today, 0, 0, "The entry", c.kind}});
    CarryForwardToDo(w.ctx());
    ASSERT_TRUE(testing::StopsForAKey([&] { TodaysActivities(w.ctx()); }));
    const std::string screen = w.Screen();
    EXPECT_EQ(w.con().TextAt(c.row, 27, 9), "The entry") << c.kind << "\n" << screen;
    EXPECT_EQ(screen.find("The entry"), screen.rfind("The entry")) << c.kind;  // listed once
    const bool todo = c.row == 11;
    EXPECT_EQ(screen.find(" To Do . . .") != std::string::npos, todo) << c.kind;
    EXPECT_EQ(screen.find(" Scheduled Events . . .") != std::string::npos, !todo) << c.kind;
  }
}

TEST_F(ActivitiesTest, CarryForwardRewritesEveryOverdueToDoOnce) {
  // Rewritten entries move to today's place in the index, among and past
  // entries still to be examined.
  Add({
      {today - 9, 0, 0, "Zebra", "A", 4},
      {today - 5, 0, 0, "Apple", "A"},
      {today - 5, 0, 0, "Mango", "A"},
      {today - 1, 0, 0, "Kiwi", "A", 1},
      {today, 0, 0, "Banana", "A"},
      {today + 1, 0, 0, "Cherry", "A", 1},
      {today - 5, T(9, 0), 0, "Plain", " ", 2},
      {today - 5, 0, 0, "Yearly", "P", 2},
  });
  ctx().isam.SetIndex(store::kTimeChannel, "Permanent");
  CarryForwardToDo(ctx());
  EXPECT_EQ(ctx().isam.GetIndex(store::kTimeChannel), "CalDate");

  for (const store::AppointmentRecord& r : testing::ReadAll(ctx())) {
    const std::string event = RTrim(r.EVENT);
    const bool moved = r.MERIDIAN == "A" && event != "Cherry";
    if (moved) {
      EXPECT_EQ(r.DATE, today) << event;
      EXPECT_EQ(r.LEAD, today) << event;
      EXPECT_EQ(r.TIME, 0) << event;
    } else {
      EXPECT_NE(r.DATE, today) << event;
      EXPECT_NE(r.LEAD, r.DATE) << event;  // the lead it was given
    }
  }
  EXPECT_EQ(testing::ReadAll(ctx()).size(), 8u);
}

// Runs the "V" screen with `page_keys` keys for its page breaks and
// stops at the next key wait.
void ShowWithKeys(testing::World& w, int page_keys) {
  for (int i = 0; i < page_keys; ++i) w.con().Key(k::Space);
  ASSERT_TRUE(testing::StopsForAKey([&] { TodaysActivities(w.ctx()); })) << w.Screen();
}

// The first page ends once the row counter passes 20; the next page repeats
// the header with the date and the list's own headers before its next line.
TEST_F(ActivitiesTest, LongListsPageAfterRow20AndRepeatTheirHeaders) {
  struct Header {
    int row, col;
    std::string text;
  };
  struct Case {
    std::string kind;
    int first_row;  // the row of the list's first entry on a page
    std::vector<Header> headers;
  };
  const Case cases[] = {
      {"A", 11, {{7, 5, " Today's Activities . . ."}, {9, 7, " To Do . . ."}}},
      {" ", 9, {{7, 7, " Scheduled Events . . ."}}},
  };
  for (const Case& c : cases) {
    testing::World w(Options());
    std::vector<Entry> entries;
    for (int i = 1; i <= 15; ++i)
      entries.push_back({today, c.kind == "A" ? 0 : T(8, i), 0, "Entry " + std::to_string(100 + i), c.kind});
    testing::AddEntries(w.ctx(), entries);
    const int per_page = 21 - c.first_row;
    SCOPED_TRACE("kind '" + c.kind + "'");

    ShowWithKeys(w, 0);  // waits at the end of the first page
    EXPECT_EQ(w.con().Line(24), "") << "no question yet";
    EXPECT_EQ(w.con().TextAt(c.first_row, 27, 9), "Entry 101");
    EXPECT_EQ(w.con().TextAt(20, 27, 9), "Entry " + std::to_string(100 + per_page)) << w.Screen();

    ShowWithKeys(w, 1);
    EXPECT_EQ(w.con().TextAt(3, 28, 23), "Monday, Dec 21st,  2026");
    for (const Header& h : c.headers)
      EXPECT_EQ(w.con().TextAt(h.row, h.col, static_cast<int>(h.text.size())), h.text) << w.Screen();
    EXPECT_EQ(w.con().TextAt(c.first_row, 27, 9), "Entry " + std::to_string(101 + per_page));
    EXPECT_EQ(w.con().TextAt(24, 16, 11), "Do you wish");
  }
}

// Twelve upcoming entries leave the row counter at 20, where no page
// break is due; the to-do header and entry below would need rows 21-25,
// so the page breaks before them instead of writing below the screen.
TEST_F(ActivitiesTest, AListThatWouldRunPastTheScreenStartsANewPage) {
  std::vector<Entry> entries;
  for (int i = 1; i <= 12; ++i) entries.push_back({today + 1, T(8, i), 0, "Upcoming " + std::to_string(i), " ", 2});
  entries.push_back({today, 0, 0, "Water the plants", "A"});
  Add(entries);

  testing::World& w = world;
  ShowWithKeys(w, 0);
  EXPECT_EQ(w.con().TextAt(19, 28, 11), "Upcoming 12");
  for (int row = 20; row <= 25; ++row) EXPECT_EQ(w.con().Line(row), "") << row << "\n" << w.Screen();

  ShowWithKeys(w, 1);
  ExpectText(7, 5, " Today's Activities . . .", 11);
  ExpectText(9, 7, " To Do . . .", 11);
  ExpectText(11, 27, "Water the plants");
  EXPECT_EQ(w.Screen().find("Upcoming Events"), std::string::npos);
}

TEST_F(ActivitiesTest, ADamagedEntryWhoseEndPassesThe32BitRangeIsListed) {
  Add({{today, std::numeric_limits<std::int32_t>::max(), T(1, 0), "Damaged"}});
  ShowWithKeys(world, 0);
  ExpectText(9, 27, "Damaged");
  EXPECT_EQ(con().TextAt(10, 6, 4), "til ");
}

TEST_F(ActivitiesTest, NothingToListShowsTheEmptyCalendar) {
  const std::vector<std::vector<Entry>> calendars = {
      {},
      {{today - 1, T(9, 0), 0, "Yesterday"},
       {today + 7, T(9, 0), 0, "Next week"},
       {today + 1, 0, 0, "Tomorrow's to-do", "A", 1}},
  };
  for (const auto& entries : calendars) {
    testing::World w(Options());
    testing::AddEntries(w.ctx(), entries);
    CarryForwardToDo(w.ctx());
    ShowWithKeys(w, 0);
    EXPECT_EQ(w.con().TextAt(10, 26, 27), "Calendar is Empty for Today") << w.Screen();
    EXPECT_EQ(w.con().GetCell(10, 26).attr, platform::Attr(14, 1));
    EXPECT_EQ(w.con().Bells(), 1);
    EXPECT_EQ(w.con().TextAt(24, 16, 11), "Do you wish");
    EXPECT_EQ(w.con().Line(6), "");
  }
}

TEST_F(ActivitiesTest, YesRunsTheSessionInAddModeAndNoEndsTheScreen) {
  Add({{today, T(9, 0), 0, "Meeting"}});
  con().Type("y");
  ASSERT_TRUE(testing::StopsForAKey([&] { TodaysActivities(ctx()); }));
  EXPECT_EQ(con().TextAt(1, 38, 5), " Add ") << con().Screen();

  // F1 ends the session, which ends the loop; the screen is cleared.
  con().Type("y").Key(k::F(1));
  TodaysActivities(ctx());
  EXPECT_EQ(ctx().SessionMode, " Add ");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(con().Line(row), "") << row;

  con().Type("n");
  TodaysActivities(ctx());
  EXPECT_EQ(con().KeysLeft(), 0u);
  EXPECT_EQ(con().Line(3), "");
  EXPECT_EQ(ctx().isam.GetIndex(store::kTimeChannel), "CalDate");
}

}  // namespace
}  // namespace pelm

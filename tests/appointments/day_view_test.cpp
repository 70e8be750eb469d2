// The day view: list texts, the seven-line window and its keys, stepping
// across days within 1980-2100, and the form it leaves behind.
#include "appointments/day_view.h"

#include <gtest/gtest.h>

#include <limits>

#include "appointments/calendar.h"
#include "appointments/form.h"
#include "model/text.h"
#include "platform/keys.h"
#include "support/world.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using testing::T;

// The text is 70 characters: 20 for the times and 50 for the event, so the event starts at the
// same place whatever the times are. Both parts are compared padded, so trailing blanks count too.
TEST(DayViewText, StartEndAndEventLineUp) {
  struct Case {
    std::int32_t time, duration;
    const char* times;  // the first 20 characters
  };
  const Case cases[] = {
      {T(9, 30), T(1, 0), " 9:30 to 10:30 a"},
      {T(14, 0), 0, " 2:00 p"},
      {T(11, 45), T(0, 30), "11:45 to 12:15 p"},  // the end's minutes are carried
      {T(0, 30), 0, "12:30 a"},                   // half past midnight
      {T(0, 30), T(1, 0), "12:30 to  1:30 a"},
      {0, 0, ""},                                 // no time: 5 blanks, 11 blanks
  };
  for (const Case& c : cases) {
    store::AppointmentRecord r = testing::RecordOf({1, c.time, c.duration, "Event text"});
    std::string text = DayListText(r);
    ASSERT_EQ(text.size(), 70u);
    EXPECT_EQ(text.substr(0, 20), Pad(c.times, 20)) << c.times;
    EXPECT_EQ(text.substr(20), Pad("Event text", 50));
  }
  // A damaged record whose end passes the 32-bit range: the end is held
  // there, and the event keeps its place.
  store::AppointmentRecord damaged =
      testing::RecordOf({1, std::numeric_limits<std::int32_t>::max(), T(1, 0), "Event text"});
  // The end would be the largest 32-bit value plus an hour. Only the event half is checked here;
  // what the times half shows is left open.
  EXPECT_EQ(DayListText(damaged).substr(20), Pad("Event text", 50));
}

// Each move returns whether the window moved. Entries are counted from 1.
TEST(DayViewWindow, TenEntriesPageBySeven) {
  DayWindow w(10);
  EXPECT_EQ(w.first(), 1);
  EXPECT_EQ(w.last(), 7);
  EXPECT_FALSE(w.Up());
  EXPECT_FALSE(w.PageUp());
  // A full page on would start at 8, but the window is held so that it stays full: 10 - 7 + 1 = 4.
  EXPECT_TRUE(w.PageDown());
  EXPECT_EQ(w.first(), 4);
  EXPECT_EQ(w.last(), 10);
  EXPECT_FALSE(w.Down());
  EXPECT_FALSE(w.PageDown());
  EXPECT_TRUE(w.PageUp());
  EXPECT_EQ(w.first(), 1);
  // One line down from 1-7 gives 2-8.
  EXPECT_TRUE(w.Down());
  EXPECT_EQ(w.last(), 8);
  EXPECT_TRUE(w.Up());
  EXPECT_EQ(w.first(), 1);
}

TEST(DayViewWindow, SevenOrFewerEntriesNeverScroll) {
  for (int count : {0, 1, 7}) {
    DayWindow w(count);
    // Each call is reached only when the one before it returned false, so a pass means that all
    // four moves were refused.
    EXPECT_FALSE(w.Up() || w.Down() || w.PageUp() || w.PageDown()) << count;
    // With no entries last() is 0.
    EXPECT_EQ(w.last(), count);
  }
}

class DayViewTest : public testing::ScreenTest {
 protected:
  const DaySerial day = SerialOf(2026, 12, 22);
  void SetUp() override {
    ctx().SessionMode = " Edit ";
    DrawAppointmentForm(ctx());
  }
  // Entries "Entry 01" ... at 8:00, 8:10, ... on `date`.
  void FillDay(DaySerial date, int count) {
    std::vector<testing::Entry> entries;
    // From i = 7 on the minutes reach 60 and more, so the order of the entries relies on T still
    // rising there.
    for (int i = count; i >= 1; --i)  // stored backwards: the index orders them
      entries.push_back({date, T(8, 10 * (i - 1)), 0, "Entry " + std::string(i < 10 ? "0" : "") + std::to_string(i)});
    testing::AddEntries(ctx(), entries);
  }
  // The events on the seven window rows, blank rows left out.
  std::vector<std::string> WindowEvents() {
    std::vector<std::string> events;
    // Leaving out blank rows means the result tells the order of the events, not the rows they
    // stand on. On an empty day the notice in row 17 would be picked up as an event.
    for (int row = 14; row <= 20; ++row) {
      std::string e = RTrim(con().TextAt(row, 24, 50));
      if (!e.empty()) events.push_back(e);
    }
    return events;
  }
  std::vector<std::string> Events(int from, int to) {
    std::vector<std::string> events;
    // The names must match those FillDay stores.
    for (int i = from; i <= to; ++i) events.push_back("Entry " + std::string(i < 10 ? "0" : "") + std::to_string(i));
    return events;
  }
  // Opens the view of `date` with the keys scripted so far and stops at the
  // next key wait.
  void ViewUntilKeysRunOut(DaySerial date) {
    // `date` is this helper's own copy, so a day stepped to inside the view doesn't reach the
    // caller. Tests that check the day call DayView directly.
    ASSERT_TRUE(testing::StopsForAKey([&] { DayView(ctx(), date); }));
  }
};

TEST_F(DayViewTest, TenEntriesShowSevenAtATime) {
  FillDay(day, 10);
  // Entries on the next day show that the window ends with the day's own tenth entry.
  FillDay(day + 1, 2);
  ViewUntilKeysRunOut(day);
  EXPECT_EQ(WindowEvents(), Events(1, 7));
  EXPECT_EQ(con().Line(24), Blanks(15) + "ESC, F1 - End, F8 - Previous Day, F9 - Next Day");
  EXPECT_EQ(con().TextAt(14, 3, 20), Pad(" 8:00 a", 20));
  EXPECT_EQ(con().GetCell(14, 1).ch, 186);
  EXPECT_EQ(con().GetCell(14, 1).attr, platform::Attr(12, 1));
  EXPECT_EQ(con().GetCell(14, 4).attr, platform::Attr(10, 1)) << "times in light green";
  EXPECT_EQ(con().GetCell(14, 24).attr, platform::Attr(14, 1)) << "events in yellow";

  con().Keys({k::PgDn});
  ViewUntilKeysRunOut(day);
  EXPECT_EQ(WindowEvents(), Events(4, 10));

  con().ResetBells();
  // Every run opens the view anew at entries 1-7, so the first PgDn is needed again to reach 4-10.
  con().Keys({k::PgDn, k::Down, k::PgDn});
  ViewUntilKeysRunOut(day);
  EXPECT_EQ(WindowEvents(), Events(4, 10));
  EXPECT_EQ(con().Bells(), 2) << "Down and PgDn at the last entry";

  con().ResetBells();
  // The window starts at 4, then 1, stays at 1 for the refused Up, then goes to 2 and 3, which
  // shows 3-9.
  con().Keys({k::PgDn, k::PgUp, k::Up, k::Down, k::Down});
  ViewUntilKeysRunOut(day);
  EXPECT_EQ(WindowEvents(), Events(3, 9));
  EXPECT_EQ(con().Bells(), 1) << "Up at the first entry";
}

TEST_F(DayViewTest, ExactlySevenEntriesDoNotScroll) {
  FillDay(day, 7);
  // Four refused moves ring four times; Esc then closes the view, so it returns by itself.
  con().Keys({k::Up, k::Down, k::PgUp, k::PgDn, k::Esc});
  DaySerial date = day;
  DayView(ctx(), date);
  EXPECT_EQ(con().Bells(), 4);
  EXPECT_EQ(date, day);
}

TEST_F(DayViewTest, TheDayTheViewClosesOnGoesBackToTheForm) {
  FillDay(day + 2, 1);  // the last entries of the table
  testing::AddEntries(ctx(), {{day + 2, T(9, 30), T(1, 0), "With an end"}, {day + 2, 0, 0, "Untimed"}});
  DaySerial date = day;
  // One step lands on the 23rd, which has no entries: empty days are shown, not skipped.
  con().Keys({k::F(9)});
  ViewUntilKeysRunOut(date);
  EXPECT_EQ(con().TextAt(17, 31, 17), "Calendar is Empty");
  EXPECT_EQ(con().TextAt(4, 17, 26), Pad("Wedensday, Dec  23,  2026", 26));

  con().Keys({k::F(9), k::F(9)});
  ViewUntilKeysRunOut(day);
  EXPECT_EQ(WindowEvents(), (std::vector<std::string>{"Untimed", "Entry 01", "With an end"}));
  EXPECT_EQ(con().TextAt(14, 3, 20), Blanks(20)) << "an entry without a time comes first";
  EXPECT_EQ(con().TextAt(16, 3, 20), Pad(" 9:30 to 10:30 a", 20));
  // The times start in column 3 and " 9:30 " takes six characters, so "to" begins in column 9.
  EXPECT_EQ(con().GetCell(16, 9).attr, platform::Attr(14, 1)) << "\"to\" stands out in yellow";

  date = day;
  con().Keys({k::F(9), k::F(9), k::Enter});
  DayView(ctx(), date);
  EXPECT_EQ(date, day + 2);
  EXPECT_EQ(con().TextAt(4, 17, 26), Pad("Thursday, Dec  24,  2026", 26));
  // Rows 14 and 21 are left out because the form's own text returns there; row 24 held the view's
  // key line.
  for (int row : {13, 15, 17, 18, 19, 20, 23, 24}) EXPECT_EQ(con().Line(row), "") << row;
  EXPECT_EQ(con().TextAt(14, 4, 12), "Comment #1 :") << "the labels are drawn again";
  EXPECT_EQ(con().TextAt(21, 19, 16), "F1 - End Session") << "and the key lines";
  EXPECT_EQ(ctx().isam.GetIndex(store::kTimeChannel), "CalDate");
}

TEST_F(DayViewTest, TheViewStaysWithin1980To2100) {
  // The step past either end is refused with one bell and the view stays open, so F1 is needed to
  // close it.
  for (auto [start, key] : {std::pair{kFirstDay, k::F(8)}, std::pair{kLastDay, k::F(9)}}) {
    con().ResetBells();
    DaySerial date = start;
    con().Keys({key, k::F(1)});
    DayView(ctx(), date);
    EXPECT_EQ(date, start);
    EXPECT_EQ(con().Bells(), 1);
  }
  DaySerial date = kLastDay;
  con().Keys({k::F(8), k::Esc});
  DayView(ctx(), date);
  // Leaving with Esc keeps the day stepped to, just as Enter does.
  EXPECT_EQ(date, kLastDay - 1);
}

}  // namespace
}  // namespace pelm

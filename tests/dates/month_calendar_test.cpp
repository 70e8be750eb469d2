// The month calendar: the month-and-year prompt and the grid, read back
// from the headless screen while the grid waits for its closing key (the
// key script runs out there), and after it closes.
#include "dates/month_calendar.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/bare_context.h"
#include "platform/keys.h"
#include "shell/screen.h"

namespace pelm {
namespace {

namespace keys = platform::keys;
using platform::Attr;
using platform::KeyScriptExhausted;
using testing::BareContext;

// The screen of an entry while the grid waits for Enter or Esc.
std::string GridScreen(BareContext& w, const char* entry) {
  EXPECT_THROW(ShowMonthCalendar(w.ctx, entry), KeyScriptExhausted);
  return w.con.Screen();
}

constexpr const char* kMarch1991 =
    " 1|  ESC to EXIT              Calendar - - Project-a-Month\n"
    " 2|╔═════════════════════════════════ Mar,  1991 ═════════════════════════════════╗\n"
    " 3|║                                                                              ║\n"
    " 4|║         Sun      Mon      Tue      Wed      Thr      Fri      Sat            ║\n"
    " 5|║      ┌────────┬────────┬────────┬────────┬────────┬────────┬────────┐        ║\n"
    " 6|║      │        │        │        │        │        │        │        │        ║\n"
    " 7|║      │        │        │        │        │        │       1│       2│        ║\n"
    " 8|║      ├────────┼────────┼────────┼────────┼────────┼────────┼────────┤        ║\n"
    " 9|║      │        │        │        │        │        │        │        │        ║\n"
    "10|║      │       3│       4│       5│       6│       7│       8│       9│        ║\n"
    "11|║      ├────────┼────────┼────────┼────────┼────────┼────────┼────────┤        ║\n"
    "12|║      │        │        │        │        │        │        │        │        ║\n"
    "13|║      │      10│      11│      12│      13│      14│      15│      16│        ║\n"
    "14|║      ├────────┼────────┼────────┼────────┼────────┼────────┼────────┤        ║\n"
    "15|║      │        │        │        │        │        │        │        │        ║\n"
    "16|║      │      17│      18│      19│      20│      21│      22│      23│        ║\n"
    "17|║      ├────────┼────────┼────────┼────────┼────────┼────────┼────────┤        ║\n"
    "18|║      │        │        │        │        │        │        │        │        ║\n"
    "19|║      │      24│      25│      26│      27│      28│      29│      30│        ║\n"
    "20|║      ├────────┼────────┼────────┼────────┼────────┼────────┼────────┤        ║\n"
    "21|║      │        │        │        │        │        │        │        │        ║\n"
    "22|║      │      31│        │        │        │        │        │        │        ║\n"
    "23|╚══════└────────┴────────┴────────┴────────┴────────┴────────┴────────┘════════╝\n"
    "24|\n"
    "25|\n";

// A Friday start with 31 days: six week rows from row 5, the bottom border
// over the frame's bottom line.
TEST(MonthCalendar, March1991FillsSixWeekRows) {
  BareContext w;
  EXPECT_EQ(GridScreen(w, "0391"), kMarch1991);
}

TEST(MonthCalendar, EveryPartHasItsColours) {
  BareContext w;
  GridScreen(w, "0391");
  auto attr = [&](int row, int col) { return w.con.GetCell(row, col).attr; };
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(attr(1, col), Attr(1, 15)) << "title bar " << col;
  for (int col : {1, 34, 47, 80}) EXPECT_EQ(attr(2, col), Attr(12, 9)) << "top line " << col;
  for (int col = 35; col <= 46; ++col) EXPECT_EQ(attr(2, col), Attr(1, 15)) << "month title " << col;
  for (auto [row, col] : {std::pair{3, 1}, {3, 2}, {12, 75}, {22, 80}, {23, 1}, {23, 72}, {23, 80}})
    EXPECT_EQ(attr(row, col), Attr(12, 9)) << "frame " << row << "," << col;
  EXPECT_EQ(attr(4, 11), Attr(14, 1));
  EXPECT_EQ(attr(4, 67), Attr(14, 1));
  for (auto [row, col] : {std::pair{5, 8}, {6, 12}, {7, 8}, {7, 52}, {23, 8}, {23, 71}})
    EXPECT_EQ(attr(row, col), Attr(11, 15)) << "grid " << row << "," << col;
  // Day 1 in the Friday cell (bar 53): " 1" in the number colours, the
  // rest of the cell in the grid colours.
  EXPECT_EQ(attr(7, 59), Attr(11, 15));
  EXPECT_EQ(attr(7, 60), Attr(5, 15));
  EXPECT_EQ(attr(7, 61), Attr(5, 15));
  EXPECT_EQ(attr(22, 16), Attr(5, 15));  // day 31 alone on the sixth row
  EXPECT_EQ(attr(22, 25), Attr(11, 15));
  EXPECT_EQ(attr(24, 1), Attr(10, 1));   // below the frame: the cleared screen
}

struct GridCase {
  const char* entry;
  const char* title;  // the month title at row 2, column 35
  int first_cell;     // cell of day 1: 0 Sunday ... 6 Saturday
  int length;
  int weeks;  // week rows drawn; the grid's top border is on row 5 for six, 6 for five
};

// Every cell of every day line holds the right number, or nothing.
TEST(MonthCalendar, DaysStandInTheirCells) {
  const GridCase cases[] = {
      {"0292", " Feb,  1992 ", 6, 29, 5},    // Saturday start, 29 days
      {"0391", " Mar,  1991 ", 5, 31, 6},    // Friday start, 31 days
      {"061990", " Jun,  1990 ", 5, 30, 6},  // Friday start: six rows though five would do
      {"0287", " Feb,  1987 ", 0, 28, 5},    // four weeks exactly, fifth row empty
      {"0392", " Mar,  1992 ", 0, 31, 5},    // Sunday start: day 1 in the first cell
      {"022000", " Feb,  2000 ", 2, 29, 5},  // 2000 is a leap year
      {"022100", " Feb,  2100 ", 1, 28, 5},  // 2100 is not
      {"0180", " Jan,  1980 ", 2, 31, 5},    // the first month, a Tuesday start
      {"122100", " Dec,  2100 ", 3, 31, 5},  // the last month
      {"0880", " Aug,  1980 ", 5, 31, 6},    // Friday start, 31 days
      {"1180", " Nov,  1980 ", 6, 30, 6},    // Saturday start with 30 days needs six rows
      {"0592", " May,  1992 ", 5, 31, 6},
  };
  for (const GridCase& c : cases) {
    BareContext w;
    const std::string screen = GridScreen(w, c.entry);
    SCOPED_TRACE(std::string(c.entry) + "\n" + screen);
    EXPECT_EQ(w.con.TextAt(2, 35, 12), c.title);
    const int top = c.weeks == 6 ? 5 : 6;
    EXPECT_EQ(w.con.TextAt(top - 1, 11, 3), "Sun");
    EXPECT_EQ(w.con.GetCell(top, 8).ch, 218);
    EXPECT_EQ(w.con.GetCell(top, 71).ch, 191);
    const int bottom = top + 3 * c.weeks;
    EXPECT_EQ(w.con.GetCell(bottom, 8).ch, 192);
    EXPECT_EQ(w.con.GetCell(bottom, 71).ch, 217);
    for (int row = bottom + 1; row <= 22; ++row) EXPECT_EQ(w.con.TextAt(row, 2, 78), std::string(78, ' ')) << row;

    for (int week = 1; week <= c.weeks; ++week) {
      const int row = top + 3 * week - 1;
      for (int cell = 0; cell < 7; ++cell) {
        const int bar = 8 + 9 * cell;
        const int day = 7 * (week - 1) + cell - c.first_cell + 1;
        char number[12] = "  ";
        if (day >= 1 && day <= c.length) std::snprintf(number, sizeof number, "%2d", day);
        EXPECT_EQ(w.con.GetCell(row, bar).ch, 179) << "row " << row << " bar " << bar;
        EXPECT_EQ(w.con.TextAt(row, bar + 1, 8), std::string(6, ' ') + number) << "row " << row << " bar " << bar;
      }
      EXPECT_EQ(w.con.GetCell(row, 71).ch, 179);
    }
  }
}

// The grid of every month of the range in the week of `week_start`, while
// it waits for its closing key: `check` gets the month (as the standard
// library's calendar has it) and the screen.
template <class Check>
void ForEveryMonth(platform::WeekStart week_start, const Check& check) {
  for (int y = 1980; y <= 2100; ++y) {
    for (unsigned m = 1; m <= 12; ++m) {
      char entry[8];
      std::snprintf(entry, sizeof entry, "%02u%04d", m, y);
      BareContext w;
      w.ctx.settings.week_start = week_start;
      EXPECT_THROW(ShowMonthCalendar(w.ctx, entry), KeyScriptExhausted);
      SCOPED_TRACE(std::string(entry) + "\n" + w.con.Screen());
      check(std::chrono::year{y} / std::chrono::month{m}, w.con);
    }
  }
}

// The cases above give day 1's cell by hand; the weekday itself comes from
// the standard library's calendar for every month of the range.
TEST(MonthCalendar, DayOneFallsOnItsWeekdayInEveryMonth) {
  using namespace std::chrono;
  ForEveryMonth(platform::WeekStart::kSunday, [](year_month ym, platform::HeadlessConsole& con) {
    const int cell = static_cast<int>(weekday{sys_days{ym / 1}}.c_encoding());
    const bool six = cell == 5 || (cell == 6 && year_month_day_last{ym / last}.day() >= day{30});
    const int row = six ? 7 : 8;  // first day line
    ASSERT_EQ(con.TextAt(row, 8 + 9 * cell + 7, 2), " 1");
  });
}

constexpr const char* kFebruary2027MondayWeeks =
    " 1|  ESC to EXIT              Calendar - - Project-a-Month\n"
    " 2|╔═════════════════════════════════ Feb,  2027 ═════════════════════════════════╗\n"
    " 3|║                                                                              ║\n"
    " 4|║                                                                              ║\n"
    " 5|║         Mon      Tue      Wed      Thr      Fri      Sat      Sun            ║\n"
    " 6|║      ┌────────┬────────┬────────┬────────┬────────┬────────┬────────┐        ║\n"
    " 7|║      │        │        │        │        │        │        │        │        ║\n"
    " 8|║      │       1│       2│       3│       4│       5│       6│       7│        ║\n"
    " 9|║      ├────────┼────────┼────────┼────────┼────────┼────────┼────────┤        ║\n"
    "10|║      │        │        │        │        │        │        │        │        ║\n"
    "11|║      │       8│       9│      10│      11│      12│      13│      14│        ║\n"
    "12|║      ├────────┼────────┼────────┼────────┼────────┼────────┼────────┤        ║\n"
    "13|║      │        │        │        │        │        │        │        │        ║\n"
    "14|║      │      15│      16│      17│      18│      19│      20│      21│        ║\n"
    "15|║      ├────────┼────────┼────────┼────────┼────────┼────────┼────────┤        ║\n"
    "16|║      │        │        │        │        │        │        │        │        ║\n"
    "17|║      │      22│      23│      24│      25│      26│      27│      28│        ║\n"
    "18|║      ├────────┼────────┼────────┼────────┼────────┼────────┼────────┤        ║\n"
    "19|║      │        │        │        │        │        │        │        │        ║\n"
    "20|║      │        │        │        │        │        │        │        │        ║\n"
    "21|║      └────────┴────────┴────────┴────────┴────────┴────────┴────────┘        ║\n"
    "22|║                                                                              ║\n"
    "23|╚══════════════════════════════════════════════════════════════════════════════╝\n"
    "24|\n"
    "25|\n";

// Monday weeks: the columns run Monday to Sunday. February 2027 starts on
// a Monday and fills four weeks exactly; the grid keeps five rows.
TEST(MonthCalendar, February2027InMondayWeeks) {
  BareContext w;
  w.ctx.settings.week_start = platform::WeekStart::kMonday;
  EXPECT_EQ(GridScreen(w, "022027"), kFebruary2027MondayWeeks);
}

// With Monday weeks every month gets the rows it needs, five at least: a
// month whose last day would fall past the fifth row gets a sixth, and no
// other does.
TEST(MonthCalendar, MondayWeeksTakeTheRowsTheMonthNeeds) {
  using namespace std::chrono;
  ForEveryMonth(platform::WeekStart::kMonday, [](year_month ym, platform::HeadlessConsole& con) {
    const int cell = static_cast<int>(weekday{sys_days{ym / 1}}.iso_encoding()) - 1;
    const int length = static_cast<int>(unsigned(year_month_day_last{ym / last}.day()));
    const int weeks = std::max(5, (cell + length + 6) / 7);
    const int top = weeks == 6 ? 5 : 6;
    ASSERT_EQ(con.TextAt(top - 1, 11, 3), "Mon");
    ASSERT_EQ(con.TextAt(top - 1, 65, 3), "Sun");
    ASSERT_EQ(con.TextAt(top + 2, 8 + 9 * cell + 7, 2), " 1");
    const int last_cell = (cell + length - 1) % 7;
    const int last_row = top + 3 * ((cell + length - 1) / 7) + 2;
    ASSERT_EQ(con.TextAt(last_row, 8 + 9 * last_cell + 7, 2), std::to_string(length));
    ASSERT_EQ(con.GetCell(top + 3 * weeks, 8).ch, 192) << "the bottom border";
  });
}

TEST(MonthCalendar, OnlyEnterOrEscCloses) {
  for (platform::Key close : {keys::Enter, keys::Esc}) {
    BareContext w;
    w.con.Keys({platform::Key::Char('x'), keys::F(1), keys::Space, keys::Down, close});
    ShowMonthCalendar(w.ctx, "0292");
    EXPECT_EQ(w.con.Bells(), 4);
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col)
        ASSERT_EQ(w.con.GetCell(row, col), (platform::Cell{' ', Attr(14, 1)})) << row << "," << col;
  }
}

// A monochrome adapter turns every colour request into black on bright
// white, so the grid is one colour throughout.
TEST(MonthCalendar, MonochromeGridIsBlackOnBrightWhite) {
  BareContext w;
  w.ctx.AdapterType = "MDA";
  GridScreen(w, "0391");
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(w.con.GetCell(row, col).attr, Attr(0, 15)) << row << "," << col;
}

// --- The prompt -------------------------------------------------------------

// Fills the screen with a marker, as the menu screen would be.
void FillScreen(BareContext& w) {
  SetColour(w.ctx, 4, 15);
  for (int row = 1; row <= 25; ++row) PrintAt(w.ctx, row, 1, std::string(row == 25 ? 79 : 80, 'M'));
}

TEST(MonthCalendar, PromptBoxHoldsItsTexts) {
  BareContext w;
  FillScreen(w);
  EXPECT_THROW(ProjectMonth(w.ctx), KeyScriptExhausted);
  EXPECT_EQ(w.con.TextAt(6, 44, 38), "M" + std::string(36, '\xB1') ) << w.con.Screen();
  EXPECT_EQ(w.con.TextAt(19, 45, 36), std::string(36, '\xB1'));
  EXPECT_EQ(w.con.GetCell(12, 45).ch, 177);
  EXPECT_EQ(w.con.GetCell(12, 80).ch, 177);
  EXPECT_EQ(w.con.GetCell(12, 45).attr, Attr(9, 15));
  EXPECT_EQ(w.con.GetCell(20, 45).ch, 'M');
  EXPECT_EQ(w.con.TextAt(7, 68, 12), "ALT+H = Help");
  EXPECT_EQ(w.con.GetCell(7, 68).attr, Attr(4, 15));
  EXPECT_EQ(w.con.TextAt(9, 50, 14), "Month and Year");
  EXPECT_EQ(w.con.GetCell(9, 50).attr, Attr(9, 15));
  EXPECT_EQ(w.con.TextAt(16, 50, 26), "F1 - Exit, F2 - Start Over");
  EXPECT_EQ(w.con.GetCell(16, 75).attr, Attr(9, 15));
}

TEST(MonthCalendar, EscOrF1AtThePromptClearsTheBoxOnly) {
  for (platform::Key leave : {keys::Esc, keys::F(1)}) {
    BareContext w;
    FillScreen(w);
    w.con.Type("12");
    w.con.Key(leave);
    ProjectMonth(w.ctx);
    EXPECT_EQ(w.ctx.DigitKey, 1);
    for (int row = 6; row <= 19; ++row) {
      EXPECT_EQ(w.con.TextAt(row, 44, 37), "M" + std::string(36, ' ')) << row;
      EXPECT_EQ(w.con.GetCell(row, 45).attr, Attr(14, 1));
    }
    EXPECT_EQ(w.con.TextAt(5, 45, 36), std::string(36, 'M'));
    EXPECT_EQ(w.con.TextAt(20, 45, 36), std::string(36, 'M'));
  }
}

TEST(MonthCalendar, AnAcceptedEntryShowsItsGridAndEndsWithDigitKey0) {
  BareContext w;
  w.con.Type("0292\r");
  EXPECT_THROW(ProjectMonth(w.ctx), KeyScriptExhausted);
  EXPECT_EQ(w.con.TextAt(2, 35, 12), " Feb,  1992 ");
  EXPECT_EQ(w.con.Bells(), 0);

  BareContext closed;
  closed.con.Type("061990\r\r");
  ProjectMonth(closed.ctx);
  EXPECT_EQ(closed.ctx.DigitKey, 0);
  EXPECT_EQ(closed.con.Line(2), "");
  EXPECT_EQ(closed.con.GetCell(2, 1).attr, Attr(14, 1));
}

// MMYY reads its two-digit year as every date does: 80-99 the 1900s, 00-79
// the 2000s. The month comes first in every date order.
TEST(MonthCalendar, TwoDigitYearsReachTo2079AndTheMonthComesFirst) {
  struct Case { const char* entry; platform::DateOrder order; const char* title; };
  const Case cases[] = {
      {"0127", platform::DateOrder::kMdy, " Jan,  2027 "}, {"1279", platform::DateOrder::kMdy, " Dec,  2079 "},
      {"0100", platform::DateOrder::kMdy, " Jan,  2000 "}, {"0180", platform::DateOrder::kMdy, " Jan,  1980 "},
      {"1299", platform::DateOrder::kMdy, " Dec,  1999 "}, {"0127", platform::DateOrder::kDmy, " Jan,  2027 "},
      {"012027", platform::DateOrder::kYmd, " Jan,  2027 "},
  };
  for (const Case& c : cases) {
    BareContext w;
    w.ctx.settings.date_order = c.order;
    w.con.Type(std::string(c.entry) + "\r");
    EXPECT_THROW(ProjectMonth(w.ctx), KeyScriptExhausted) << c.entry;
    EXPECT_EQ(w.con.Bells(), 0) << c.entry;
    EXPECT_EQ(w.con.TextAt(2, 35, 12), c.title) << c.entry;
  }
}

// Each rejected entry beeps once and the prompt reads again, the echo left
// standing; a later good entry still opens its grid.
TEST(MonthCalendar, RejectedEntriesBeepAndThePromptReadsAgain) {
  struct Case { const char* entry; const char* why; };
  const Case cases[] = {
      {"1392", "month 13"},  {"0092", "month 00"},    {"012101", "2101"},
      {"12345", "five digits"}, {"", "empty"}, {"02", "month alone"}, {"011979", "1979 in four digits"},
      {"9-92", "\"9-\" is above \"12\" as a text"},
  };
  for (const Case& c : cases) {
    BareContext w;
    w.con.Type(std::string(c.entry) + "\r");
    w.con.Type("0391\r");
    EXPECT_THROW(ProjectMonth(w.ctx), KeyScriptExhausted) << c.why;
    EXPECT_EQ(w.con.Bells(), 1) << c.why;
    EXPECT_EQ(w.con.TextAt(2, 35, 12), " Mar,  1991 ") << c.why;
  }
}

TEST(MonthCalendar, TheEchoStaysUntilF2) {
  BareContext w;
  w.con.Type("012101\r13\r");
  EXPECT_THROW(ProjectMonth(w.ctx), KeyScriptExhausted);
  EXPECT_EQ(w.con.Bells(), 2);
  EXPECT_EQ(w.con.TextAt(9, 65, 6), "132101");  // the shorter entry over the old one
  EXPECT_EQ(w.con.GetCell(9, 65).attr, Attr(4, 15));

  BareContext cleared;
  cleared.con.Type("012101\r");
  cleared.con.Key(keys::F(2));
  EXPECT_THROW(ProjectMonth(cleared.ctx), KeyScriptExhausted);
  EXPECT_EQ(cleared.con.TextAt(9, 65, 14), std::string(14, ' '));
  EXPECT_EQ(cleared.con.GetCell(9, 76).attr, Attr(4, 15));
  EXPECT_EQ(cleared.con.GetCell(9, 77).ch, ' ');
  EXPECT_EQ(cleared.con.GetCell(9, 80).ch, 177);
}

}  // namespace
}  // namespace pelm

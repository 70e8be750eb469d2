// The calendar tools end to end: the real pelm in tmux, from the main menu
// through the Calendar menu to the month calendar and both calculators.
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelm_e2e.h"

namespace pelm::e2e {
namespace {

namespace fs = std::filesystem;


// March 1991 as the grid shows it: six week rows, day 1 on a Friday.
const std::vector<std::string> kMarch1991 = {
    "  ESC to EXIT              Calendar - - Project-a-Month",
    "╔═════════════════════════════════ Mar,  1991 ═════════════════════════════════╗",
    "║                                                                              ║",
    "║         Sun      Mon      Tue      Wed      Thr      Fri      Sat            ║",
    "║      ┌────────┬────────┬────────┬────────┬────────┬────────┬────────┐        ║",
    "║      │        │        │        │        │        │        │        │        ║",
    "║      │        │        │        │        │        │       1│       2│        ║",
    "║      ├────────┼────────┼────────┼────────┼────────┼────────┼────────┤        ║",
    "║      │        │        │        │        │        │        │        │        ║",
    "║      │       3│       4│       5│       6│       7│       8│       9│        ║",
    "║      ├────────┼────────┼────────┼────────┼────────┼────────┼────────┤        ║",
    "║      │        │        │        │        │        │        │        │        ║",
    "║      │      10│      11│      12│      13│      14│      15│      16│        ║",
    "║      ├────────┼────────┼────────┼────────┼────────┼────────┼────────┤        ║",
    "║      │        │        │        │        │        │        │        │        ║",
    "║      │      17│      18│      19│      20│      21│      22│      23│        ║",
    "║      ├────────┼────────┼────────┼────────┼────────┼────────┼────────┤        ║",
    "║      │        │        │        │        │        │        │        │        ║",
    "║      │      24│      25│      26│      27│      28│      29│      30│        ║",
    "║      ├────────┼────────┼────────┼────────┼────────┼────────┼────────┤        ║",
    "║      │        │        │        │        │        │        │        │        ║",
    "║      │      31│        │        │        │        │        │        │        ║",
    "╚══════└────────┴────────┴────────┴────────┴────────┴────────┴────────┘════════╝",
};

using DatesEndToEnd = PelmTest;

// The first rows of the screen, for a comparison with a whole grid.
std::vector<std::string> Rows(const TmuxSession& s, std::size_t count) {
  std::vector<std::string> rows = s.Capture();
  rows.resize(count);
  return rows;
}

TEST_F(DatesEndToEnd, MonthCalendarAndBothCalculatorsFromTheCalendarMenu) {
  TmuxSession s({kPelm}, Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("Press any key to CONTINUE")) << s.Screen();
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitForText("UtilitieS")) << s.Screen();

  // Calendar menu, then the month calendar of March 1991.
  s.SendLiteral("c");
  ASSERT_TRUE(s.WaitForText("Project - a - Month")) << s.Screen();
  s.SendLiteral("p");
  ASSERT_TRUE(s.WaitForText("Month and Year")) << s.Screen();
  s.SendLiteral("0391");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(2, "Mar,  1991")) << s.Screen();
  s.WaitUntil([](const std::vector<std::string>& rows) {
    return rows.size() >= kMarch1991.size() && rows[kMarch1991.size() - 1] == kMarch1991.back();
  });
  const std::vector<std::string> rows = Rows(s, kMarch1991.size());
  for (std::size_t i = 0; i < kMarch1991.size(); ++i) EXPECT_EQ(rows[i], kMarch1991[i]) << "row " << i + 1;

  // The day numbers stand out from the grid in colour, on the same background.
  const auto cells = s.CaptureStyled();
  const StyledCell& bar = cells[6][52];     // row 7, column 53: the Friday cell's bar
  const StyledCell& day = cells[6][60];     // row 7, column 61: day 1
  const StyledCell& title = cells[0][2];    // row 1, column 3: "E" of the title bar
  EXPECT_EQ(day.text, "1");
  EXPECT_NE(day.fg, bar.fg);
  EXPECT_EQ(day.bg, bar.bg);
  EXPECT_EQ(title.bg, bar.bg);

  // Enter closes the grid; the main menu comes back.
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("UtilitieS")) << s.Screen();

  // Days between the first and the last day of the calendar.
  s.SendLiteral("c");
  ASSERT_TRUE(s.WaitForText("Days Between Two Date")) << s.Screen();
  s.SendLiteral("d");
  ASSERT_TRUE(s.WaitForText("First Date")) << s.Screen();
  s.SendLiteral("010180");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(12, "Tuesday, Jan  1,  1980")) << s.Screen();
  s.SendLiteral("12312100");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(16, "There are 44,194 days between the two dates.")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(14, "Friday, Dec  31,  2100")) << s.Screen();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitUntil([](const std::vector<std::string>& rows) {
    return rows.size() >= 16 && rows[15].find("There are") == std::string::npos;
  })) << s.Screen();

  // Calendar arithmetic: thirty days back from 1 January 1992, the minus
  // typed after the digits.
  EXPECT_TRUE(s.WaitForText("Calendar Arithmetic")) << s.Screen();
  s.SendLiteral("a");
  ASSERT_TRUE(s.WaitForText("Base Date - ")) << s.Screen();
  s.SendLiteral("010192");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(12, "Wedensday, Jan  1,  1992")) << s.Screen();
  s.SendLiteral("30-");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(14, "less ( 30 ) days is")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(16, "Monday, Dec  2,  1991")) << s.Screen();

  // Any other key starts a new calculation; Esc in its day count closes
  // the box, Esc the calendar menu.
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitUntil([](const std::vector<std::string>& rows) {
    return rows.size() >= 14 && rows[13].find("Number of Days - ") != std::string::npos;
  })) << s.Screen();
  s.SendLiteral("010192");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(12, "Wedensday, Jan  1,  1992")) << s.Screen();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitUntil([](const std::vector<std::string>& rows) {
    return rows.size() >= 12 && rows[11].find("Wedensday") == std::string::npos;
  })) << s.Screen();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitUntil([](const std::vector<std::string>& rows) {
    for (const std::string& row : rows)
      if (row.find("Project - a - Month") != std::string::npos) return false;
    return true;
  })) << s.Screen();

  // The Esc that left the day count is spent: the appointment session opened
  // next waits at its date prompt, and F1 brings the main menu back.
  s.SendLiteral("a");
  ASSERT_TRUE(s.WaitForRow(1, " Edit ")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(4, "Date :")) << s.Screen();
  s.SendKeys({"F1"});
  ASSERT_TRUE(s.WaitForRow(1, "ESC to Exit")) << s.Screen();
  ASSERT_TRUE(s.WaitForText("UtilitieS")) << s.Screen();
  s.SendKeys({"Escape"});
  // The program ends with status 0 and gives the terminal back as it was.
  std::optional<TmuxSession::Exit> exit = s.WaitForExit();
  ASSERT_TRUE(exit.has_value()) << s.Screen();
  EXPECT_EQ(exit->status, 0);
  EXPECT_TRUE(exit->settings_kept);
}

}  // namespace
}  // namespace pelm::e2e

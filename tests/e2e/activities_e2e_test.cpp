// Today's activities end to end: the real pelm in tmux. Two entries are
// made through "pelm A" - a to-do entry dated three days ago and an entry
// this morning with an end and a comment - and "pelm V" then shows the
// to-do entry carried forward to today and the scheduled one with its end
// and comment; N ends the program. On an empty calendar "pelm V" says so,
// and Y opens the session in add mode.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelm_e2e.h"

namespace pelm::e2e {
namespace {

using ActivitiesEndToEnd = PelmTest;

// The local calendar day `days` from now, as the program's clock reads it.
std::tm DayFromNow(int days) {
  std::time_t t = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// "mmddyyyy", as the Date field takes it.
std::string TypedDate(const std::tm& tm) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d%02d%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
  return text;
}

// The end of today's full date in the header: "Dec 21st,  2026".
std::string HeaderDateTail(const std::tm& tm) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int d = tm.tm_mday;
  const char* suffix = (d >= 11 && d <= 13) ? "th" : d % 10 == 1 ? "st" : d % 10 == 2 ? "nd" : d % 10 == 3 ? "rd" : "th";
  return std::string(kMonths[tm.tm_mon]) + " " + std::to_string(d) + suffix + ",  " +
         std::to_string(tm.tm_year + 1900);
}

TEST_F(ActivitiesEndToEnd, OverdueToDoAndTodaysEntryAreListed) {
  {
    TmuxSession s({kPelm, "A"}, Options());
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForRow(1, " Edit ")) << s.Screen();
    s.SendKeys({"F3"});
    ASSERT_TRUE(s.WaitForRow(1, " Add ")) << s.Screen();

    // A to-do entry of three days ago: no time, kind A.
    s.SendLiteral(TypedDate(DayFromNow(-3)));
    s.SendKeys({"Enter"});
    s.SendLiteral("0");
    s.SendKeys({"Enter", "Enter"});  // no time, no lead
    s.SendLiteral("a");
    s.SendKeys({"Enter"});
    s.SendLiteral("Call the plumber");
    s.SendKeys({"F7"});
    ASSERT_TRUE(RowLacks(s, 12, "Call the plumber")) << s.Screen();

    // This morning from 9:45 for 30 minutes, with a comment.
    s.SendLiteral(TypedDate(DayFromNow(0)));
    s.SendKeys({"Enter"});
    s.SendLiteral("9.45a");
    s.SendKeys({"Enter"});
    s.SendLiteral("0.30");
    s.SendKeys({"Enter", "Enter", "Enter"});  // duration, no lead, no kind
    s.SendLiteral("Dentist");
    s.SendKeys({"Enter"});
    s.SendLiteral("Bring the x-rays");
    s.SendKeys({"F7"});
    ASSERT_TRUE(RowLacks(s, 12, "Dentist")) << s.Screen();
    s.SendKeys({"F1"});
    ASSERT_TRUE(Ended(s)) << s.Screen();
  }

  TmuxSession s({kPelm, "V"}, Options(24));
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(24, "Do you wish to make an appointment ? (Y)es  (N)o")) << s.Screen();
  const std::vector<std::string> rows = s.Capture();
  EXPECT_NE(RowOf(rows, 3).find(HeaderDateTail(DayFromNow(0))), std::string::npos) << s.Screen();
  EXPECT_EQ(RowOf(rows, 7), "     Today's Activities . . .") << s.Screen();
  EXPECT_EQ(RowOf(rows, 9), "       To Do . . .");
  EXPECT_EQ(RowOf(rows, 11), std::string(26, ' ') + "Call the plumber");
  EXPECT_EQ(RowOf(rows, 13), "       Scheduled Events . . .");
  EXPECT_EQ(RowOf(rows, 15), "          9:45 A. M.      Dentist");
  EXPECT_EQ(RowOf(rows, 16), "     til 10:15 A. M.");
  EXPECT_EQ(RowOf(rows, 18), std::string(28, ' ') + "Bring the x-rays");

  s.SendLiteral("n");
  ASSERT_TRUE(Ended(s)) << s.Screen();
}

TEST_F(ActivitiesEndToEnd, EmptyCalendarThenYesOpensTheAddForm) {
  TmuxSession s({kPelm, "v"}, Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(10, "Calendar is Empty for Today")) << s.Screen();
  ASSERT_TRUE(s.WaitForRow(24, "Do you wish to make an appointment")) << s.Screen();
  s.SendLiteral("x");  // neither Y nor N: asked again
  s.SendLiteral("Y");
  ASSERT_TRUE(s.WaitForRow(1, " Add ")) << s.Screen();
  s.SendKeys({"F1"});
  ASSERT_TRUE(Ended(s)) << s.Screen();
}

}  // namespace
}  // namespace pelm::e2e

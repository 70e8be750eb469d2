// The user's conventions end to end: the real pelm in tmux with a settings
// file of day-month order, the 24-hour clock and Monday weeks, its printer
// and character set. An entry typed as 04012027 at 14.30 is stored as 4
// January 2027, 14:30 (read with sqlite3) and shown 14:30 in the form and
// the day view; the appointment report prints a page for each day to the
// file's printer, in its character set, under a heading with the day
// before the month; the month calendar of January 2027 starts its first
// row on Monday; an entry of today at 14.30 is shown 14:30 in today's
// activities under today's date, day first. A line the file cannot use is told
// on standard error before the screen and again after it.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelm_e2e.h"

namespace pelm::e2e {
namespace {

namespace fs = std::filesystem;

class ConventionsEndToEnd : public PelmTest {
 protected:
  // A settings file of the test's own; the environment names no printer
  // and no character set, so that the file's are used.
  TmuxOptions WithSettings(const std::string& text) {
    fs::create_directories(dir_ / "config/pelm");
    std::ofstream(dir_ / "config/pelm/pelm.conf") << text;
    TmuxOptions o = Options();
    o.env = {"XDG_CONFIG_HOME=" + (dir_ / "config").string(), "PELM_PRINTER=", "PELM_CHARSET="};
    return o;
  }
  std::string Settings() const {
    return "# day first, the 24-hour clock, Monday weeks\n"
           "date-order = dmy\n"
           "clock = 24\n"
           "week-start = monday\n"
           "printer = " + (dir_ / "printed.txt").string() + "\n"
           "charset = CP437\n";
  }
};

// Today as the program's clock reads it.
std::tm Today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// Adds an entry in the add form and waits for the form to be empty again.
::testing::AssertionResult AddEntry(TmuxSession& s, const std::string& date, const std::string& shown_date,
                                    const std::string& time, const std::string& shown_time,
                                    const std::string& duration, const std::string& event) {
  s.SendLiteral(date);
  s.SendKeys({"Enter"});
  if (!s.WaitForRow(4, shown_date)) return ::testing::AssertionFailure() << s.Screen();
  s.SendLiteral(time);
  s.SendKeys({"Enter"});
  if (!s.WaitForRow(6, "Time : " + shown_time)) return ::testing::AssertionFailure() << s.Screen();
  s.SendLiteral(duration);
  s.SendKeys({"Enter", "Enter", "Enter"});  // the duration, no lead, no kind
  s.SendLiteral(event);
  if (!s.WaitForRow(12, event)) return ::testing::AssertionFailure() << s.Screen();
  s.SendKeys({"F7"});
  if (!RowLacks(s, 12, event)) return ::testing::AssertionFailure() << s.Screen();
  return ::testing::AssertionSuccess();
}

TEST_F(ConventionsEndToEnd, DayFirstTwentyFourHourClockAndMondayWeeks) {
  const TmuxOptions options = WithSettings(Settings());
  {
    TmuxSession s({kPelm, "A"}, options);
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForRow(1, " Edit ")) << s.Screen();
    s.SendKeys({"F3"});
    ASSERT_TRUE(s.WaitForRow(1, " Add ")) << s.Screen();
    ASSERT_TRUE(AddEntry(s, "04012027", "Monday,  4 Jan  2027", "14.30", "14:30", "1.00", "Dentist"));
    ASSERT_TRUE(AddEntry(s, "050127", "Tuesday,  5 Jan  2027", "9:00", "09:00", "0", "Review"));

    // The day view of 4 January from the Time field.
    s.SendLiteral("040127");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(4, "Monday,  4 Jan  2027")) << s.Screen();
    s.SendKeys({"M-v"});
    ASSERT_TRUE(s.WaitForRow(14, "14:30 to 15:30       Dentist")) << s.Screen();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(RowLacks(s, 14, "Dentist")) << s.Screen();
    s.SendKeys({"F1"});
    ASSERT_TRUE(Ended(s)) << s.Screen();
  }
  EXPECT_EQ(StoredRows(dir_ / "Calendar.MDB",
                       "SELECT date('1979-12-31', DATE || ' days'), TIME / 3600, TIME % 3600 FROM Time "
                       "WHERE EVENT = 'Dentist'"),
            std::vector<std::string>{"2027-01-04|14|30"});

  // The report, a page for each day, and the month calendar.
  {
    TmuxSession s({kPelm}, options);
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForRow(23, ">> Press any key to CONTINUE <<")) << s.Screen();
    s.SendLiteral("x");
    ASSERT_TRUE(s.WaitForRow(1, "ESC to Exit")) << s.Screen();
    ASSERT_TRUE(OpenAppointmentReports(s)) << s.Screen();
    s.SendLiteral("d");
    ASSERT_TRUE(s.WaitForRow(11, "Print Selective Dates")) << s.Screen();
    s.SendLiteral("01012027");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(13, "  1 Jan  2027")) << s.Screen();
    s.SendLiteral("310127");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(15, " 31 Jan  2027")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(16, "Print ALL events in selected range ?")) << s.Screen();
    s.SendLiteral("y");
    ASSERT_TRUE(s.WaitForRow(14, "Print HardCopy")) << s.Screen();
    s.SendLiteral("p");
    ASSERT_TRUE(s.WaitForRow(15, "Separate page for each day . .")) << s.Screen();
    s.SendLiteral("y");
    ASSERT_TRUE(RowLacks(s, 15, "Separate page")) << s.Screen();
    ASSERT_TRUE(RowLacks(s, 11, "Print")) << s.Screen();
    const std::string rule = "  " + std::string(75, '\xCD');  // code page 437, as the file's charset asks
    EXPECT_EQ(FileText(dir_ / "printed.txt"),
              "  Monday,  4th Jan  2027\r\n" + rule + "\r\n\r\n     14:30 to 15:30      Dentist" +
                  std::string(43, ' ') + "\r\n\r\n\f"
                  "  Tuesday,  5th Jan  2027\r\n" + rule + "\r\n\r\n     09:00" + std::string(15, ' ') + "Review" +
                  std::string(44, ' ') + "\r\n\r\n\f");

    // From the Reports menu back to the main menu, then the month calendar.
    s.SendKeys({"Escape"});
    ASSERT_TRUE(RowLacks(s, 11, "Appointments")) << s.Screen();
    s.SendLiteral("c");
    ASSERT_TRUE(s.WaitForRow(3, "Project - a - Month")) << s.Screen();
    s.SendLiteral("p");
    ASSERT_TRUE(s.WaitForText("Month and Year")) << s.Screen();
    s.SendLiteral("012027");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(2, " Jan,  2027 ")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(5, "║         Mon      Tue      Wed      Thr      Fri      Sat      Sun")) << s.Screen();
    // 1 January 2027 is a Friday: the fifth cell of the first row.
    EXPECT_TRUE(s.WaitForRow(8, "║      │        │        │        │        │       1│       2│       3│"))
        << s.Screen();
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(1, "ESC to Exit")) << s.Screen();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(Ended(s)) << s.Screen();
  }

  // Today's activities: an entry made today at 14.30, under today's date
  // with the day first.
  const std::tm today = Today();
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int d = today.tm_mday;
  const std::string typed_today = (d < 10 ? "0" : "") + std::to_string(d) + (today.tm_mon < 9 ? "0" : "") +
                                  std::to_string(today.tm_mon + 1) + std::to_string(today.tm_year + 1900);
  const char* suffix = (d >= 11 && d <= 13) ? "th" : d % 10 == 1 ? "st" : d % 10 == 2 ? "nd" : d % 10 == 3 ? "rd" : "th";
  const std::string day_month =
      std::to_string(d) + suffix + " " + kMonths[today.tm_mon] + "  " + std::to_string(today.tm_year + 1900);
  {
    TmuxSession s({kPelm, "A"}, options);
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForRow(1, " Edit ")) << s.Screen();
    s.SendKeys({"F3"});
    ASSERT_TRUE(s.WaitForRow(1, " Add ")) << s.Screen();
    const std::string form_date = std::to_string(d) + " " + kMonths[today.tm_mon] + "  " +
                                  std::to_string(today.tm_year + 1900);
    ASSERT_TRUE(AddEntry(s, typed_today, form_date, "14.30", "14:30", "0", "Standup"));
    s.SendKeys({"F1"});
    ASSERT_TRUE(Ended(s)) << s.Screen();
  }
  TmuxSession s({kPelm, "V"}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(24, "Do you wish to make an appointment ?")) << s.Screen();
  EXPECT_NE(RowOf(s.Capture(), 3).find(", " + day_month), std::string::npos) << s.Screen();
  EXPECT_TRUE(s.WaitForText("         14:30            Standup")) << s.Screen();
  s.SendLiteral("n");
  ASSERT_TRUE(Ended(s)) << s.Screen();
}

// The screen hides what was said before it: a line the file cannot use is
// told when pelm starts and again when it ends, and the rest of the file
// is used.
TEST_F(ConventionsEndToEnd, AProblemOfTheFileIsToldAgainWhenPelmEnds) {
  TmuxOptions options = WithSettings("clock = 24\ncolour = blue\n");
  const std::string err = (dir_ / "err.txt").string();
  TmuxSession s({"sh", "-c", "exec \"$0\" A 2>\"$1\"", kPelm, err}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(1, " Edit ")) << s.Screen();
  s.SendKeys({"F1"});
  ASSERT_TRUE(Ended(s)) << s.Screen();
  const std::string problem =
      "pelm: " + (dir_ / "config/pelm/pelm.conf").string() + ": line 2: unknown key \"colour\"; it is passed over\n";
  EXPECT_EQ(FileText(err), problem + problem);
}

}  // namespace
}  // namespace pelm::e2e

// The appointment reports end to end: the real pelm in tmux. Two entries
// are made in the appointment session; then Reports -> Appointments ->
// Select Dates shows them on the monitor, and N at the closing question
// brings back the whole main menu with "Reports" highlighted. A second
// journey prints to a printer command that fails at first: the failure box
// appears, the Reports menu stays, and the same report printed again once
// the printer is ready reaches it.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelm_e2e.h"

namespace pelm::e2e {
namespace {

namespace fs = std::filesystem;

using ReportsEndToEnd = PelmTest;

// From the banner to the main menu, then two entries on 22 December 2026
// through the appointment session, back at the main menu.
void MakeTwoEntries(TmuxSession& s) {
  ASSERT_TRUE(s.WaitForRow(23, ">> Press any key to CONTINUE <<")) << s.Screen();
  s.SendLiteral(" ");
  ASSERT_TRUE(s.WaitForRow(11, "Reports")) << s.Screen();
  s.SendLiteral("a");
  ASSERT_TRUE(s.WaitForRow(1, " Edit ")) << s.Screen();
  s.SendKeys({"F3"});
  ASSERT_TRUE(s.WaitForRow(1, " Add ")) << s.Screen();
  struct Made {
    const char* time;
    const char* duration;
    const char* event;
  };
  for (const Made& m : {Made{"9.00a", "1.00", "Staff meeting"}, Made{"2.30", "", "Dentist"}}) {
    s.SendLiteral("12222026");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(4, "Tuesday, Dec  22,  2026")) << s.Screen();
    s.SendLiteral(m.time);
    s.SendKeys({"Enter"});
    s.SendLiteral(m.duration);
    s.SendKeys({"Enter", "Enter", "Enter"});  // duration, no lead, no kind
    s.SendLiteral(m.event);
    s.SendKeys({"F7"});
    ASSERT_TRUE(RowLacks(s, 12, m.event)) << s.Screen();
  }
  s.SendKeys({"F1"});
  ASSERT_TRUE(s.WaitForRow(11, "Reports")) << s.Screen();
  ASSERT_TRUE(RowLacks(s, 1, " Add ")) << s.Screen();
}

void EnterDecember(TmuxSession& s) {
  s.SendLiteral("d");
  ASSERT_TRUE(s.WaitForRow(11, "Print Selective Dates")) << s.Screen();
  s.SendLiteral("12012026");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(13, "Dec   1,  2026")) << s.Screen();
  s.SendLiteral("12312026");
  ASSERT_TRUE(s.WaitForRow(15, "Ending Date      12312026")) << s.Screen();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(16, "Print ALL events in selected range ?")) << s.Screen();
  // The accepted date takes the place of the digits typed for it.
  EXPECT_TRUE(s.WaitForRow(15, "Dec  31,  2026")) << s.Screen();
  EXPECT_TRUE(RowLacks(s, 15, "12312026")) << s.Screen();
}

TEST_F(ReportsEndToEnd, ShownOnTheMonitorThenBackToTheWholeMainMenu) {
  TmuxSession s({kPelm}, Options(24));
  ASSERT_TRUE(s.Started()) << s.Error();
  MakeTwoEntries(s);
  ASSERT_TRUE(OpenAppointmentReports(s)) << s.Screen();
  EnterDecember(s);

  s.SendLiteral("y");
  ASSERT_TRUE(s.WaitForRow(16, "Display on Monitor")) << s.Screen();
  s.SendLiteral("d");
  ASSERT_TRUE(s.WaitForRow(3, "  Dec,  2026")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(1, "P E L M"));
  EXPECT_TRUE(s.WaitForRow(4, "     Tuesday, 22nd"));
  // Times from column 6, events from column 26.
  EXPECT_TRUE(s.WaitForRow(5, "      9:00 to 10:00 a    Staff meeting")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(6, "      2:30 p" + std::string(13, ' ') + "Dentist")) << s.Screen();
  ASSERT_TRUE(s.WaitForRow(24, "Do you wish to make an appointment ? (Y)es  (N)o")) << s.Screen();

  s.SendLiteral("n");
  ASSERT_TRUE(s.WaitForRow(3, " Calendar")) << s.Screen();
  ASSERT_TRUE(s.WaitForRow(1, "ESC to Exit")) << s.Screen();
  ASSERT_TRUE(RowLacks(s, 5, "Staff meeting")) << s.Screen();
  EXPECT_TRUE(RowLacks(s, 24, "Do you wish")) << s.Screen();
  EXPECT_TRUE(RowLacks(s, 11, "Appointments")) << "the Reports menu is gone\n" << s.Screen();

  // "Reports" carries the highlight bar, in the colours of the bar (light
  // red behind it, as behind the title bar); "Calendar" does not.
  const auto cells = s.CaptureStyled();
  const StyledCell& title = cells.at(0).at(10);
  const StyledCell& reports = cells.at(10).at(2);
  const StyledCell& calendar = cells.at(2).at(2);
  EXPECT_EQ(reports.bg, title.bg);
  EXPECT_NE(calendar.bg, title.bg);

  s.SendKeys({"Escape"});
  std::optional<TmuxSession::Exit> exit = s.WaitForExit();
  ASSERT_TRUE(exit.has_value()) << s.Screen();
  EXPECT_EQ(exit->status, 0);
  EXPECT_TRUE(exit->settings_kept);
}

TEST_F(ReportsEndToEnd, APrinterThatFailsShowsTheBoxAndTheNextPrintReachesIt) {
  // The printer command takes every job but reports a failure until the
  // file "ready" exists.
  TmuxOptions options = Options(24);
  options.env.push_back("PELM_PRINTER=|cat >> printed.txt; test -e ready");
  TmuxSession s({kPelm}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  MakeTwoEntries(s);
  ASSERT_TRUE(OpenAppointmentReports(s)) << s.Screen();
  EnterDecember(s);
  s.SendLiteral("y");
  ASSERT_TRUE(s.WaitForRow(14, "Print HardCopy")) << s.Screen();
  s.SendLiteral("p");
  ASSERT_TRUE(s.WaitForRow(15, "Separate page for each day . .")) << s.Screen();
  s.SendLiteral("n");
  ASSERT_TRUE(s.WaitForRow(15, "Printer malfunction")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(17, "Please correct and restart")) << s.Screen();

  s.SendLiteral(" ");
  ASSERT_TRUE(RowLacks(s, 15, "Printer malfunction")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(11, "Appointments")) << "the Reports menu stays\n" << s.Screen();

  std::ofstream(dir_ / "ready") << "";
  fs::remove(dir_ / "printed.txt");
  // Still in the Reports menu: its Appointments entry again.
  s.SendLiteral("a");
  ASSERT_TRUE(s.WaitForRow(11, "Print APPIONTMENTS")) << s.Screen();
  EnterDecember(s);
  s.SendLiteral("y");
  ASSERT_TRUE(s.WaitForRow(14, "Print HardCopy")) << s.Screen();
  s.SendLiteral("p");
  ASSERT_TRUE(s.WaitForRow(15, "Separate page for each day . .")) << s.Screen();
  s.SendLiteral("y");
  ASSERT_TRUE(RowLacks(s, 15, "Separate page")) << s.Screen();
  EXPECT_EQ(RowOf(s.Capture(), 15).find("Printer malfunction"), std::string::npos) << s.Screen();

  const std::string printed = FileText(dir_ / "printed.txt");
  EXPECT_NE(printed.find("  Tuesday, Dec 22nd,  2026\r\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Staff meeting"), std::string::npos) << printed;
  EXPECT_EQ(printed.back(), '\f');

  ASSERT_TRUE(s.WaitForRow(11, "Appointments")) << "the Reports menu stays\n" << s.Screen();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(RowLacks(s, 11, "Appointments")) << s.Screen();
  s.SendKeys({"Escape"});
  std::optional<TmuxSession::Exit> exit = s.WaitForExit();
  ASSERT_TRUE(exit.has_value()) << s.Screen();
  EXPECT_EQ(exit->status, 0);
}

}  // namespace
}  // namespace pelm::e2e

// The name reports end to end: the real pelm in tmux. Two cards are added
// in the card session (pelm N); then the Reports menu prints the rolodex
// cards, the mailing labels, the alphabetized listing and the dump into
// LPT1.PRN, each from its "Select Items" box where it has one, and stays
// on the screen after each. A second journey prints the rolodex cards to
// a printer command that fails at first: the failure box appears at row
// 15, the Reports menu stays, and the report printed again once the
// printer is ready reaches it.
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

using NameReportsEndToEnd = PelmTest;

// Two cards through the add screen of pelm N, which then ends.
void AddTwoCards(const TmuxOptions& options) {
  TmuxSession s({kPelm, "N"}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(21, "F3 - Add")) << s.Screen();
  s.SendKeys({"F3"});
  ASSERT_TRUE(s.WaitForRow(23, "F7 - Committ")) << s.Screen();
  s.SendLiteral("Ann *Lee");
  s.SendKeys({"Enter", "Enter"});  // name, business
  s.SendLiteral("1 Main St");
  s.SendKeys({"Enter", "Enter"});  // street, suite
  s.SendLiteral("Chicago");
  s.SendKeys({"Enter"});
  s.SendLiteral("il");
  s.SendKeys({"Enter"});
  s.SendLiteral("60601");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(8, "60601")) << s.Screen();
  s.SendKeys({"F7"});
  ASSERT_TRUE(RowLacks(s, 2, "Ann Lee")) << s.Screen();
  s.SendLiteral("Bob *Zimmer");
  s.SendKeys({"F7"});
  ASSERT_TRUE(RowLacks(s, 2, "Bob")) << s.Screen();
  s.SendKeys({"F3"});  // back to the search, then the end of the session
  ASSERT_TRUE(s.WaitForRow(1, "Edit")) << s.Screen();
  s.SendKeys({"F1"});
  std::optional<TmuxSession::Exit> exit = s.WaitForExit();
  ASSERT_TRUE(exit.has_value()) << s.Screen();
  EXPECT_EQ(exit->status, 0);
}

// From the banner to the Reports menu.
void OpenReportsMenu(TmuxSession& s) {
  ASSERT_TRUE(s.WaitForRow(23, ">> Press any key to CONTINUE <<")) << s.Screen();
  s.SendLiteral(" ");
  ASSERT_TRUE(s.WaitForRow(11, "Reports")) << s.Screen();
  s.SendLiteral("r");
  ASSERT_TRUE(s.WaitForRow(13, "Rolodex Cards")) << s.Screen();
}

// Starts a report of the Reports menu by its letter; with a title it asks
// for the range first, and gets "FIRST" through "LAST": every card.
void PrintReport(TmuxSession& s, const char* letter, const char* title) {
  s.SendLiteral(letter);
  if (title != nullptr) {
    ASSERT_TRUE(s.WaitForRow(11, "Select Items")) << s.Screen();
    EXPECT_TRUE(s.WaitForRow(12, title)) << s.Screen();
    s.SendKeys({"F1", "F1"});
  }
}

TEST_F(NameReportsEndToEnd, TheFourReportsPrintAndTheMenuStays) {
  AddTwoCards(Options());
  TmuxSession s({kPelm}, Options(24));
  ASSERT_TRUE(s.Started()) << s.Error();
  OpenReportsMenu(s);

  const fs::path printer = dir_ / "LPT1.PRN";
  struct Report {
    const char* letter;
    const char* title;   // under "Select Items"; none for the dump
    std::string printed;  // a line that only this report prints
  };
  const Report reports[] = {
      {"r", "for Rolodex Cards", "  Chicago,    IL   60601\r\n"},
      {"m", "Mailing Labels", " Chicago, IL   60601\r\n"},
      {"l", "Alpha Listing", std::string(31, ' ') + "Listings  - L's\r\n"},
      {"d", nullptr, std::string(16, ' ') + "Surname : Zimmer"},
  };
  for (const Report& r : reports) {
    fs::remove(printer);
    PrintReport(s, r.letter, r.title);
    // The dump draws nothing: its job is done when its last form feed is.
    ASSERT_TRUE(s.WaitUntil([&](const std::vector<std::string>&) {
      const std::string text = FileText(printer);
      return text.find("Bob Zimmer") != std::string::npos && text.find(r.printed) != std::string::npos;
    })) << r.letter << "\n" << FileText(printer);
    EXPECT_TRUE(RowLacks(s, 11, "Select Items")) << s.Screen();
    EXPECT_TRUE(s.WaitForRow(13, "Rolodex Cards")) << "the Reports menu stays\n" << s.Screen();
    // The whole job may be written before the report has ended.
    EXPECT_TRUE(RowLacks(s, 19, "ESC to ABORT")) << s.Screen();
  }

  s.SendKeys({"Escape"});
  ASSERT_TRUE(RowLacks(s, 13, "Rolodex Cards")) << s.Screen();
  s.SendKeys({"Escape"});
  std::optional<TmuxSession::Exit> exit = s.WaitForExit();
  ASSERT_TRUE(exit.has_value()) << s.Screen();
  EXPECT_EQ(exit->status, 0);
}

TEST_F(NameReportsEndToEnd, APrinterThatFailsShowsTheBoxAndTheNextPrintReachesIt) {
  AddTwoCards(Options());
  // The printer command takes every job but reports a failure until the
  // file "ready" exists.
  TmuxOptions options = Options(24);
  options.env.push_back("PELM_PRINTER=|cat >> printed.txt; test -e ready");
  TmuxSession s({kPelm}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  OpenReportsMenu(s);

  PrintReport(s, "r", "for Rolodex Cards");
  ASSERT_TRUE(s.WaitForRow(16, "Printer malfunction")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(18, "Please correct and restart")) << s.Screen();
  s.SendLiteral(" ");
  ASSERT_TRUE(RowLacks(s, 16, "Printer malfunction")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(13, "Rolodex Cards")) << "the Reports menu stays\n" << s.Screen();

  std::ofstream(dir_ / "ready") << "";
  fs::remove(dir_ / "printed.txt");
  PrintReport(s, "r", "for Rolodex Cards");
  ASSERT_TRUE(s.WaitUntil([&](const std::vector<std::string>&) {
    return FileText(dir_ / "printed.txt").find("  Bob Zimmer") != std::string::npos;
  })) << FileText(dir_ / "printed.txt");
  EXPECT_TRUE(RowLacks(s, 11, "Select Items")) << s.Screen();
  EXPECT_EQ(RowOf(s.Capture(), 16).find("Printer malfunction"), std::string::npos) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(13, "Rolodex Cards")) << s.Screen();

  s.SendKeys({"Escape"});
  ASSERT_TRUE(RowLacks(s, 13, "Rolodex Cards")) << s.Screen();
  s.SendKeys({"Escape"});
  std::optional<TmuxSession::Exit> exit = s.WaitForExit();
  ASSERT_TRUE(exit.has_value()) << s.Screen();
  EXPECT_EQ(exit->status, 0);
}

}  // namespace
}  // namespace pelm::e2e

// Start-up and the menus end to end: the real pelm in tmux. Without an
// argument the banner comes first and its key is consumed; the menus open
// and close, and in monochrome show where their highlight is; Esc leaves a
// cleared screen. An unknown one-character argument ends at once without
// creating a file; a missing Manager.MDB is copied from beside the program,
// and where there is none the help-file message ends pelm.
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


class StartupEndToEnd : public PelmTest {
 protected:
  // The tests place Manager.MDB themselves where they need it.
  bool WithManager() const override { return false; }
  void PlaceManager() { fs::copy_file(kManager, dir_ / "Manager.MDB"); }
};

TEST_F(StartupEndToEnd, BannerMenusAndEscOut) {
  PlaceManager();
  TmuxSession s({kPelm}, Options(24));
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(23, ">> Press any key to CONTINUE <<")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(22, "Version 1.5"));

  // "r" dismisses the banner; it must not open the reports menu.
  s.SendLiteral("r");
  ASSERT_TRUE(s.WaitForRow(3, " Calendar")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(1, "ESC to Exit"));
  EXPECT_EQ(RowOf(s.Capture(), 11).find("Appointments"), std::string::npos) << s.Screen();

  struct SubMenu {
    const char* key;
    int row;
    const char* label;
  };
  for (SubMenu m : {SubMenu{"c", 3, "Project - a - Month"}, SubMenu{"S", 21, "Mail Merge"},
                    SubMenu{"Down", 0, ""}, SubMenu{"r", 19, "Dump Names"}}) {
    if (m.row == 0) {
      s.SendKeys({m.key});
      continue;
    }
    s.SendLiteral(m.key);
    ASSERT_TRUE(s.WaitForRow(m.row, m.label)) << m.key << "\n" << s.Screen();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitUntil([&](const std::vector<std::string>& rows) {
      return RowOf(rows, m.row).find(m.label) == std::string::npos;
    })) << m.key << "\n" << s.Screen();
  }
  // Arrows move the highlight through the sub-menus as well; Enter runs it.
  s.SendKeys({"Up", "Up", "Up", "Up", "Enter"});  // wraps to Calendar
  ASSERT_TRUE(s.WaitForRow(5, "Days Between Two Date")) << s.Screen();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitUntil([](const std::vector<std::string>& rows) {
    return RowOf(rows, 5).find("Days Between") == std::string::npos;
  })) << s.Screen();

  s.SendKeys({"Escape"});
  std::optional<TmuxSession::Exit> exit = s.WaitForExit();
  ASSERT_TRUE(exit.has_value()) << s.Screen();
  EXPECT_EQ(exit->status, 0);
  EXPECT_TRUE(exit->settings_kept);
  EXPECT_TRUE(fs::exists(dir_ / "Calendar.MDB"));
  EXPECT_TRUE(fs::exists(dir_ / "Names.MDB"));
}

TEST_F(StartupEndToEnd, AnUnknownSingleCharacterEndsAtOnceAndCreatesNoFile) {
  PlaceManager();
  TmuxSession s({kPelm, "x"}, Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  std::optional<TmuxSession::Exit> exit = s.WaitForExit();
  ASSERT_TRUE(exit.has_value()) << s.Screen();
  EXPECT_EQ(exit->status, 0);
  EXPECT_FALSE(fs::exists(dir_ / "Calendar.MDB"));
  EXPECT_FALSE(fs::exists(dir_ / "Names.MDB"));
}

// In a directory without Manager.MDB, pelm of this build copies the one
// the build made beside it and says so once the terminal is given back.
TEST_F(StartupEndToEnd, WithoutManagerTheBuiltOneIsCopiedIn) {
  TmuxSession s({kPelm}, Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(ThroughTheMenuAndOut(s));
  EXPECT_TRUE(SaysManagerWasCopied(s, kManager));
  EXPECT_EQ(FileText(dir_ / "Manager.MDB"), FileText(kManager));
}

// A pelm with no Manager.MDB anywhere shows the help-file message, ends
// with status 1 after one key and leaves the directory as it was.
TEST_F(StartupEndToEnd, WithoutManagerAnywhereTheHelpFileMessageEndsAfterOneKey) {
  const fs::path alone = fs::temp_directory_path() / ("pelm-alone-" + std::to_string(::getpid()));
  fs::create_directories(alone);
  fs::copy_file(kPelm, alone / "pelm", fs::copy_options::overwrite_existing);
  TmuxSession s({(alone / "pelm").string()}, Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(5, "P E L M is unable to find the HELP file,")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(6, "Manager.MDB, in the current working directory."));
  EXPECT_TRUE(s.WaitForRow(9, "restart P E L M."));
  s.SendLiteral("q");
  std::optional<TmuxSession::Exit> exit = s.WaitForExit();
  fs::remove_all(alone);
  ASSERT_TRUE(exit.has_value()) << s.Screen();
  EXPECT_EQ(exit->status, 1);
  EXPECT_TRUE(exit->settings_kept);
  EXPECT_TRUE(fs::is_empty(dir_));
}

// With NO_COLOR the entries are drawn in reverse video with their hot
// letters in normal video; the highlighted entry is in normal video over
// its whole bar, and moves with Down.
TEST_F(StartupEndToEnd, MonochromeMenusShowWhereTheHighlightIs) {
  PlaceManager();
  TmuxOptions options = Options();
  options.env.push_back("NO_COLOR=1");
  TmuxSession s({kPelm}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(23, ">> Press any key to CONTINUE <<")) << s.Screen();
  s.SendLiteral("x");
  ASSERT_TRUE(s.WaitForRow(3, " Calendar")) << s.Screen();
  // Row r, column c (1-based), reverse video or not.
  auto reverse = [](const std::vector<std::vector<StyledCell>>& cells, int r, int c) {
    const std::size_t row = static_cast<std::size_t>(r - 1), col = static_cast<std::size_t>(c - 1);
    return row < cells.size() && col < cells[row].size() && cells[row][col].reverse;
  };
  // The cells that are not as the menu with its highlight on `row` shows
  // them ("row column").
  auto wrong = [&](int row) {
    const auto cells = s.CaptureStyled();
    std::vector<std::string> found;
    auto expect = [&](int r, int c, bool reversed) {
      if (reverse(cells, r, c) != reversed) found.push_back(std::to_string(r) + " " + std::to_string(c));
    };
    for (int c = 1; c <= 15; ++c) expect(row, c, false);
    for (int other = 3; other <= 11; other += 2) {
      if (other == row) continue;
      expect(other, other == 9 ? 10 : 2, false);  // the hot letter: the S of UtilitieS, the first of the rest
      for (int c = 3; c <= 6; ++c) expect(other, c, true);
    }
    return found;
  };
  for (int row : {3, 5}) {
    // The menu comes in pieces and the highlight moves in two: all of it
    // is waited for.
    s.WaitUntil([&](const std::vector<std::string>&) { return wrong(row).empty(); });
    EXPECT_EQ(wrong(row), std::vector<std::string>{}) << "highlight on row " << row << "\n" << s.Screen();
    s.SendKeys({"Down"});
  }
  s.SendKeys({"Escape"});
  EXPECT_TRUE(Ended(s)) << s.Screen();
}

// "--" ends the options, so a name beginning with "-" reaches the card
// search; a lone "-" ends at once like any other single character.
TEST_F(StartupEndToEnd, AfterTheOptionsANameMayBeginWithAMinus) {
  PlaceManager();
  {
    TmuxSession s({kPelm, "--dir", dir_.string(), "--", "-smith"}, Options());
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForText("Name Line 1 :")) << s.Screen();
    s.SendKeys({"F1"});
    EXPECT_TRUE(Ended(s)) << s.Screen();
  }
  fs::remove(dir_ / "Calendar.MDB");
  fs::remove(dir_ / "Names.MDB");
  TmuxSession s({kPelm, "-"}, Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  EXPECT_TRUE(Ended(s)) << s.Screen();
  EXPECT_FALSE(fs::exists(dir_ / "Names.MDB"));
}

TEST_F(StartupEndToEnd, ADamagedDatabaseEndsWithAClearMessage) {
  PlaceManager();
  {
    std::FILE* f = std::fopen((dir_ / "Calendar.MDB").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("these are not the appointments you are looking for\n", f);
    std::fclose(f);
  }
  TmuxSession s({kPelm, "A"}, Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  std::optional<TmuxSession::Exit> exit = s.WaitForExit();
  ASSERT_TRUE(exit.has_value()) << s.Screen();
  EXPECT_EQ(exit->status, 1);
  EXPECT_TRUE(exit->settings_kept);
  EXPECT_TRUE(s.WaitForText("Calendar.MDB")) << s.Screen();
}

}  // namespace
}  // namespace pelm::e2e

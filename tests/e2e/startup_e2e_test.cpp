// Start-up and the menus end to end: the real pelm in tmux. Without an
// argument the banner comes first and its key is consumed; the menus open
// and close; Esc leaves a cleared screen. An unknown one-character argument
// ends at once without creating a file, and a directory without Manager.MDB
// shows the help-file message.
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

TEST_F(StartupEndToEnd, WithoutManagerTheHelpFileMessageEndsAfterOneKey) {
  TmuxSession s({kPelm}, Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(5, "P E L M is unable to find the HELP file,")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(6, "Manager.MDB, in the current working directory."));
  EXPECT_TRUE(s.WaitForRow(9, "restart P E L M."));
  s.SendLiteral("q");
  std::optional<TmuxSession::Exit> exit = s.WaitForExit();
  ASSERT_TRUE(exit.has_value()) << s.Screen();
  EXPECT_EQ(exit->status, 0);
  EXPECT_FALSE(fs::exists(dir_ / "Manager.MDB"));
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

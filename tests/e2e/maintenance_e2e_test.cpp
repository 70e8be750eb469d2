// pelmutl end to end in tmux: over the files a run of pelm made, it clears
// the screen, shows nothing else, leaves the backups and no batch, and pelm
// starts again on the packed files; copied away from its tools, it shows
// one line for each tool it cannot find.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelm_e2e.h"

namespace pelm::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kPelmutl = (fs::path(kPelm).parent_path() / "pelmutl").string();

class MaintenanceEndToEnd : public PelmTest {
 protected:
  // A terminal whose search path holds none of the engine's tools.
  TmuxOptions Plain() const {
    TmuxOptions o = Options(25);
    o.env = {"PATH=/usr/bin:/bin"};
    return o;
  }
  // Starts pelm, which makes Calendar.MDB and Names.MDB, and leaves it.
  void RunPelmOnce() {
    TmuxSession s({kPelm}, Plain());
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForText(">> Press any key to CONTINUE <<")) << s.Screen();
    s.SendLiteral("x");
    ASSERT_TRUE(s.WaitForText("ESC to Exit")) << s.Screen();
    s.SendKeys({"Escape"});
    auto exit = s.WaitForExit();
    ASSERT_TRUE(exit.has_value()) << s.Screen();
    ASSERT_EQ(exit->status, 0);
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
};

// The rows that hold text, leaving out those with `mark`.
std::vector<std::string> RowsWithText(const std::vector<std::string>& rows, const std::string& mark) {
  std::vector<std::string> text;
  for (const std::string& row : rows) {
    if (!row.empty() && row.find(mark) == std::string::npos) text.push_back(row);
  }
  return text;
}

TEST_F(MaintenanceEndToEnd, ClearsTheScreenAndLeavesPackedFilesThatPelmOpens) {
  RunPelmOnce();
  ASSERT_EQ(Files(), (std::set<std::string>{"Calendar.MDB", "Manager.MDB", "Names.MDB"}));

  TmuxSession s({"sh", "-c", "echo 'text from before the batch'; exec \"$0\"", kPelmutl}, Plain());
  ASSERT_TRUE(s.Started()) << s.Error();
  auto exit = s.WaitForExit();
  ASSERT_TRUE(exit.has_value()) << s.Screen();
  EXPECT_EQ(exit->status, 0);
  EXPECT_TRUE(exit->settings_kept);
  // Nothing but the cleared screen and the shell's note of the exit.
  EXPECT_EQ(RowsWithText(s.Capture(), "[program exited"), std::vector<std::string>{}) << s.Screen();
  EXPECT_EQ(Files(), (std::set<std::string>{"Calendar.MDB", "Calendar.bak", "Manager.MDB", "Manager.bak",
                                            "Names.MDB", "Names.bak"}));

  TmuxSession again({kPelm}, Plain());
  ASSERT_TRUE(again.Started()) << again.Error();
  EXPECT_TRUE(again.WaitForRow(22, "Version 1.5")) << again.Screen();
}

TEST_F(MaintenanceEndToEnd, AwayFromItsToolsEachMissingToolShowsOneLine) {
  RunPelmOnce();
  const fs::path alone = dir_ / "alone";
  fs::create_directory(alone);
  fs::copy_file(kPelmutl, alone / "pelmutl");

  TmuxSession s({(alone / "pelmutl").string()}, Plain());
  ASSERT_TRUE(s.Started()) << s.Error();
  auto exit = s.WaitForExit();
  ASSERT_TRUE(exit.has_value()) << s.Screen();
  EXPECT_EQ(exit->status, 0);
  const std::vector<std::string> rows = s.Capture();
  const std::vector<std::string> expected = {
      "Bad command or file name: proisamd",
      "Bad command or file name: \\pelm\\isamrepr",
      "Bad command or file name: \\pelm\\isampack",
      "Bad command or file name: \\pelm\\isamrepr",
      "Bad command or file name: \\pelm\\isampack",
      "Bad command or file name: \\pelm\\isamrepr",
      "Bad command or file name: \\pelm\\isampack",
      "Bad command or file name: proisamd",
  };
  ASSERT_GE(rows.size(), expected.size()) << s.Screen();
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + static_cast<long>(expected.size())), expected)
      << s.Screen();
  EXPECT_EQ(Files(), (std::set<std::string>{"Calendar.MDB", "Manager.MDB", "Names.MDB", "alone"}));
}

}  // namespace
}  // namespace pelm::e2e

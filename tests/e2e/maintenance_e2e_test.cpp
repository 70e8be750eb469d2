// pelmutl end to end in tmux: over the files a run of pelm made, it clears
// the screen, shows one line for each file, leaves the backups and no
// batch, and pelm starts again on the packed files; copied away from its
// tools, it shows one line for each tool it cannot find and says of each
// file that its tools cannot be found; while pelm runs, it and every other
// program on the directory is refused.
#include <signal.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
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
  // Starts pelm's card session and waits for its screen.
  std::unique_ptr<TmuxSession> StartCardSession() {
    auto s = std::make_unique<TmuxSession>(std::vector<std::string>{kPelm, "N"}, Plain());
    EXPECT_TRUE(s->Started()) << s->Error();
    EXPECT_TRUE(s->WaitForRow(1, "Edit   Full Name")) << s->Screen();
    return s;
  }
  // Runs `words` to its end; its exit status (-1 when it did not end).
  int RunToTheEnd(const std::vector<std::string>& words, TmuxSession::Exit* exit = nullptr,
                  std::vector<std::string>* screen = nullptr) {
    TmuxSession s(words, Plain());
    EXPECT_TRUE(s.Started()) << s.Error();
    std::optional<TmuxSession::Exit> ended = s.WaitForExit();
    EXPECT_TRUE(ended.has_value()) << s.Screen();
    if (screen) *screen = s.Capture();
    if (ended && exit) *exit = *ended;
    return ended ? ended->status : -1;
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
  // The cleared screen, the line of each file, and the shell's note of the exit.
  EXPECT_EQ(RowsWithText(s.Capture(), "[program exited"),
            (std::vector<std::string>{"Names.MDB: sound", "Calendar.MDB: sound", "Manager.MDB: sound"}))
      << s.Screen();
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
  EXPECT_EQ(exit->status, 1) << "no file was repaired";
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
      "Names.MDB: isamrepr cannot be found; isampack cannot be found",
      "Calendar.MDB: isamrepr cannot be found; isampack cannot be found",
      "Manager.MDB: isamrepr cannot be found; isampack cannot be found",
  };
  ASSERT_GE(rows.size(), expected.size()) << s.Screen();
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + static_cast<long>(expected.size())), expected)
      << s.Screen();
  EXPECT_EQ(Files(), (std::set<std::string>{"Calendar.MDB", "Manager.MDB", "Names.MDB", "alone"}));
}

// The rows of a screen run together without their blanks, so that a line
// the terminal wrapped reads whole.
std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) {
    for (char c : row) {
      if (c != ' ') text += c;
    }
  }
  return text;
}

// Every file of the data directory with its bytes.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = FileText(e.path());
  return files;
}

// While pelm works on the data directory, a second pelm (an import among
// them), pelmutl and the engine's tools each say that the files are in use, and by which program,
// and end with status 1 having changed nothing (pelmutl leaves no batch and
// no backup); an export, which only reads, runs beside it. Once pelm has
// ended, pelmutl runs, its tools under its lock.
TEST_F(MaintenanceEndToEnd, WhilePelmRunsTheOtherProgramsAreRefusedAndChangeNothing) {
  RunPelmOnce();
  std::unique_ptr<TmuxSession> pelm = StartCardSession();
  const std::optional<int> pid = pelm->ProgramPid();
  ASSERT_TRUE(pid);
  const std::map<std::string, std::string> before = Contents(dir_);
  const std::string tools = fs::path(kPelm).parent_path().string();

  const std::vector<std::vector<std::string>> others = {
      {kPelmutl},
      {kPelm},
      {kPelm, "N"},
      {kPelm, "--import", "Names.MDB"},
      {tools + "/isampack", "names.mdb"},
      {tools + "/isamrepr", "calendar.mdb"}};
  for (const std::vector<std::string>& words : others) {
    const std::string name = fs::path(words[0]).filename().string();
    SCOPED_TRACE(name);
    TmuxSession::Exit exit{};
    std::vector<std::string> screen;
    EXPECT_EQ(RunToTheEnd(words, &exit, &screen), 1);
    EXPECT_TRUE(exit.settings_kept);
    const std::string said = name + ": " + fs::canonical(dir_).string() +
                             ": the files are in use by another program (pelm, process " + std::to_string(*pid) + ")";
    EXPECT_NE(Joined(screen).find(Joined({said})), std::string::npos) << Joined(screen);
    EXPECT_EQ(Contents(dir_), before);
  }
  EXPECT_EQ(RunToTheEnd({kPelm, "--export", "vcard", "--output", "/dev/null"}), 0);
  EXPECT_EQ(Contents(dir_), before);
  EXPECT_TRUE(pelm->WaitForRow(1, "Edit   Full Name")) << pelm->Screen();

  pelm->SendKeys({"F1"});
  ASSERT_TRUE(Ended(*pelm)) << pelm->Screen();
  EXPECT_EQ(RunToTheEnd({kPelmutl}), 0);
  EXPECT_EQ(Files(), (std::set<std::string>{"Calendar.MDB", "Calendar.bak", "Manager.MDB", "Manager.bak",
                                            "Names.MDB", "Names.bak"}));
}

TEST_F(MaintenanceEndToEnd, AKilledPelmLeavesNoLock) {
  RunPelmOnce();
  std::unique_ptr<TmuxSession> pelm = StartCardSession();
  const std::optional<int> pid = pelm->ProgramPid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(::kill(*pid, SIGKILL), 0);
  ASSERT_TRUE(pelm->WaitForExit().has_value()) << pelm->Screen();
  EXPECT_EQ(RunToTheEnd({kPelmutl}), 0);
  EXPECT_TRUE(Files().count("Names.bak"));
}

}  // namespace
}  // namespace pelm::e2e

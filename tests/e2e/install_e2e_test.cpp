// The installed programs end to end: the build installed with
// `cmake --install` into a prefix of the test's own, then its pelm started
// in an empty data directory (it copies the installed Manager.MDB and says
// so after it ends) and its pelmutl run over the result (it finds the
// engine's tools in libexec/pelm).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelm_e2e.h"

namespace pelm::e2e {
namespace {

namespace fs = std::filesystem;

class InstalledEndToEnd : public PelmTest {
 protected:
  bool WithManager() const override { return false; }
  void SetUp() override {
    PelmTest::SetUp();
    if (IsSkipped()) return;
    prefix_ = dir_.string() + "-prefix";
    fs::remove_all(prefix_);
    const std::string command = std::string("'") + PELM_CMAKE + "' --install '" + PELM_BUILD_DIR + "' --prefix '" +
                                prefix_ + "' >/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(prefix_, ec);
    PelmTest::TearDown();
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  std::string prefix_;
};

TEST_F(InstalledEndToEnd, AFirstStartTakesTheInstalledHelpFileAndPelmutlFindsItsTools) {
  const std::string installed = prefix_ + "/share/pelm/Manager.MDB";
  TmuxOptions options = Options();
  options.cwd = "/";
  {
    TmuxSession s({prefix_ + "/bin/pelm", "--dir", dir_.string()}, options);
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(ThroughTheMenuAndOut(s));
    EXPECT_TRUE(SaysManagerWasCopied(s, installed));
  }
  EXPECT_EQ(FileText(dir_ / "Manager.MDB"), FileText(installed));
  EXPECT_EQ(Files(), (std::set<std::string>{"Calendar.MDB", "Manager.MDB", "Names.MDB"}));

  // A search path without the tools: pelmutl takes them from libexec/pelm.
  options.env = {"PATH=/usr/bin:/bin", "PELM_DIR=" + dir_.string()};
  TmuxSession s({prefix_ + "/bin/pelmutl"}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(Ended(s)) << s.Screen();
  EXPECT_EQ(Files(), (std::set<std::string>{"Calendar.MDB", "Calendar.bak", "Manager.MDB", "Manager.bak",
                                            "Names.MDB", "Names.bak"}));
}

}  // namespace
}  // namespace pelm::e2e

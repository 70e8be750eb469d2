// The work of pelm outlives the end of the program while it waits for a
// key. A SIGKILL, which it cannot notice or clean up after: what it stored
// before the wait must be in the file, because the wait began by committing
// it, and no rollback journal is left (no transaction was open). A
// termination signal: pelm ends with the signal's status and gives the
// terminal back. Either way the next pelm shows the entry.
#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelm_e2e.h"

namespace pelm::e2e {
namespace {

namespace fs = std::filesystem;

class DurabilityEndToEnd : public PelmTest {
 protected:
  // Kills pelm with SIGKILL and waits until it is gone.
  void Kill(TmuxSession& s) {
    std::optional<int> pid = s.ProgramPid();
    ASSERT_TRUE(pid.has_value()) << s.Screen();
    ASSERT_EQ(::kill(*pid, SIGKILL), 0);
    std::optional<TmuxSession::Exit> exit = s.WaitForExit();
    ASSERT_TRUE(exit.has_value()) << s.Screen();
    EXPECT_EQ(exit->status, 128 + SIGKILL);
  }
  // pelm A: an entry without a time on 22 December 2026, stored with F7.
  void StoreUntimedEntry(TmuxSession& s, const std::string& event) {
    ASSERT_TRUE(s.WaitForRow(1, " Edit ")) << s.Screen();
    s.SendKeys({"F3"});
    ASSERT_TRUE(s.WaitForRow(1, " Add ")) << s.Screen();
    s.SendLiteral("12222026");
    s.SendKeys({"Enter"});
    s.SendLiteral("0");
    s.SendKeys({"Enter", "Enter", "Enter"});  // no time, no lead, no kind
    s.SendLiteral(event);
    // The typed event is on the screen before F7 stores it and clears the form.
    ASSERT_TRUE(s.WaitForRow(12, event)) << s.Screen();
    s.SendKeys({"F7"});
    // Stored: the form starts afresh and waits for the next date.
    ASSERT_TRUE(RowLacks(s, 12, event)) << s.Screen();
  }
  // A new pelm A finds `event` as the first entry of 22 December 2026.
  void ExpectFirstEntryOfTheDay(const std::string& event) {
    TmuxSession s({kPelm, "A"}, Options());
    ASSERT_TRUE(s.WaitForRow(1, " Edit ")) << s.Screen();
    s.SendLiteral("12222026");
    s.SendKeys({"Enter"});
    s.SendLiteral("0");  // no time: the first entry of the day
    s.SendKeys({"Enter"});
    EXPECT_TRUE(s.WaitForRow(12, event)) << s.Screen();
    s.SendKeys({"F1"});
    EXPECT_TRUE(Ended(s)) << s.Screen();
  }
  // Files of the data directory that a cut-off transaction leaves behind.
  std::vector<std::string> Journals() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (name.find("-journal") != std::string::npos) found.push_back(name);
    }
    return found;
  }
};

TEST_F(DurabilityEndToEnd, AnAppointmentStoredBeforeAKeyWaitOutlivesSigkill) {
  {
    TmuxSession s({kPelm, "A"}, Options());
    ASSERT_TRUE(s.Started()) << s.Error();
    StoreUntimedEntry(s, "Survives the kill");
    Kill(s);
  }
  EXPECT_EQ(Journals(), std::vector<std::string>{});
  ExpectFirstEntryOfTheDay("Survives the kill");
}

TEST_F(DurabilityEndToEnd, TerminationSignalsKeepTheWorkAndGiveTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP}) {
    const std::string event = "Signal " + std::to_string(sig);
    {
      TmuxSession s({kPelm, "A"}, Options());
      ASSERT_TRUE(s.Started()) << s.Error();
      StoreUntimedEntry(s, event);
      std::optional<int> pid = s.ProgramPid();
      ASSERT_TRUE(pid.has_value());
      ::kill(*pid, sig);
      std::optional<TmuxSession::Exit> exit = s.WaitForExit();
      ASSERT_TRUE(exit.has_value()) << s.Screen();
      EXPECT_EQ(exit->status, 128 + sig);
      EXPECT_TRUE(exit->settings_kept);
    }
    ExpectFirstEntryOfTheDay(event);
    // Each round starts from an empty calendar, so that the entry found is
    // the one that round stored ("Signal 1" would also match "Signal 15").
    std::filesystem::remove(dir_ / "Calendar.MDB");
  }
}

TEST_F(DurabilityEndToEnd, ACardStoredBeforeAKeyWaitOutlivesSigkill) {
  {
    TmuxSession s({kPelm, "N"}, Options());
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForRow(1, "Edit   Full Name")) << s.Screen();
    s.SendKeys({"F3"});
    ASSERT_TRUE(s.WaitForRow(23, "F7 - Committ")) << s.Screen();
    s.SendLiteral("Ann *Lee");
    ASSERT_TRUE(s.WaitForRow(2, "Ann *Lee")) << s.Screen();
    s.SendKeys({"F7"});
    // Stored: an empty card follows and waits for the next name.
    ASSERT_TRUE(RowLacks(s, 2, "Ann *Lee")) << s.Screen();
    Kill(s);
  }
  EXPECT_EQ(Journals(), std::vector<std::string>{});

  TmuxSession s({kPelm, "N"}, Options());
  ASSERT_TRUE(s.WaitForRow(1, "Edit   Full Name")) << s.Screen();
  s.SendLiteral("an");
  s.SendKeys({"Enter"});
  EXPECT_TRUE(s.WaitForRow(2, "Ann Lee")) << s.Screen();
  s.SendKeys({"F1"});
  EXPECT_TRUE(Ended(s)) << s.Screen();
}

}  // namespace
}  // namespace pelm::e2e

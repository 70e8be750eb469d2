// The appointment session end to end: the real pelm started with "A" in
// tmux. Two overlapping entries are added (the second meets the conflict
// box), the table is browsed with F9, one entry is deleted, and F1 ends the
// program; a second run shows that only the other entry is left.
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


using AppointmentsEndToEnd = PelmTest;

// The session started in its edit mode, then F3 to its add mode.
::testing::AssertionResult InAddMode(TmuxSession& s) {
  if (!s.Started()) return ::testing::AssertionFailure() << s.Error();
  if (!s.WaitForRow(1, " Edit ")) return ::testing::AssertionFailure() << s.Screen();
  s.SendKeys({"F3"});
  if (!s.WaitForRow(1, " Add ")) return ::testing::AssertionFailure() << s.Screen();
  return ::testing::AssertionSuccess();
}

TEST_F(AppointmentsEndToEnd, AddTwoOverlappingEntriesBrowseDeleteAndLeave) {
  {
    TmuxSession s({kPelm, "A"}, Options());
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForRow(1, "Appointments")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(1, " Edit ")) << s.Screen();

    // F3: add mode. The first entry, 9:00 A.M. for an hour.
    s.SendKeys({"F3"});
    ASSERT_TRUE(s.WaitForRow(1, " Add ")) << s.Screen();
    s.SendLiteral("12222026");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(4, "Tuesday, Dec  22,  2026")) << s.Screen();
    s.SendLiteral("9.00a");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(6, "9:00 A. M.")) << s.Screen();
    s.SendLiteral("1.00");
    s.SendKeys({"Enter", "Enter", "Enter"});  // duration, no lead, no kind
    s.SendLiteral("Staff meeting");
    s.SendKeys({"F7"});
    ASSERT_TRUE(RowLacks(s, 12, "Staff meeting")) << s.Screen();  // stored; the form is empty

    // The second entry, 9:30 A.M.: the first one covers its start.
    s.SendLiteral("12222026");
    s.SendKeys({"Enter"});
    s.SendLiteral("9.30a");
    s.SendKeys({"Enter"});
    s.SendLiteral("1.00");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(18, "Potential Conflict")) << s.Screen();
    EXPECT_TRUE(s.WaitForRow(19, "Staff meeting")) << s.Screen();
    EXPECT_TRUE(s.WaitForRow(20, "9:00 A. M.")) << s.Screen();
    s.SendKeys({"Space"});
    ASSERT_TRUE(s.WaitForRow(18, "Do you wish to VIEW APPOINTMENTS (Y) (N) ?")) << s.Screen();
    s.SendLiteral("n");
    ASSERT_TRUE(RowLacks(s, 18, "VIEW APPOINTMENTS")) << s.Screen();
    s.SendKeys({"Enter", "Enter"});
    s.SendLiteral("Review");
    s.SendKeys({"F7"});
    ASSERT_TRUE(RowLacks(s, 12, "Review")) << s.Screen();

    // F3: edit mode. Enter shows the first entry, F9 the next.
    s.SendKeys({"F3"});
    ASSERT_TRUE(s.WaitForRow(1, " Edit ")) << s.Screen();
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(12, "Staff meeting")) << s.Screen();
    s.SendKeys({"F9"});
    ASSERT_TRUE(s.WaitForRow(12, "Review")) << s.Screen();
    EXPECT_TRUE(s.WaitForRow(6, "9:30 A. M.")) << s.Screen();

    // F10 deletes it; back at the date prompt F9 wraps to the first entry.
    s.SendKeys({"F10"});
    ASSERT_TRUE(RowLacks(s, 12, "Review")) << s.Screen();
    s.SendKeys({"F9"});
    ASSERT_TRUE(s.WaitForRow(12, "Staff meeting")) << s.Screen();

    // F1 ends the session, and with it the program started with "A".
    s.SendKeys({"F1"});
    ASSERT_TRUE(Ended(s)) << s.Screen();
  }

  // Only the first entry is left: F9 from it comes round to it again.
  TmuxSession s({kPelm, "a"}, Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(1, " Edit ")) << s.Screen();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(12, "Staff meeting")) << s.Screen();
  s.SendKeys({"F9"});
  ASSERT_TRUE(s.WaitForRow(12, "Staff meeting")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(6, "9:00 A. M.")) << s.Screen();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(Ended(s)) << s.Screen();
}

// The time typed in the edit form is stored as it is echoed: "a9.30" is
// 9:30 A.M., "12.30a" half past midnight; F7 in the Duration field stores
// the new duration. The rows are read back with the sqlite3 program.
TEST_F(AppointmentsEndToEnd, EditedTimesAreStoredAsEchoed) {
  const auto stored = [&] { return StoredRows(dir_ / "Calendar.MDB", "SELECT TIME, DURATION FROM Time"); };
  TmuxSession s({kPelm, "A"}, Options());
  ASSERT_TRUE(InAddMode(s));
  s.SendLiteral("12222026");
  s.SendKeys({"Enter"});
  s.SendLiteral("2.");
  s.SendKeys({"Enter"});
  s.SendLiteral("1.00");
  s.SendKeys({"Enter", "Enter", "Enter"});
  s.SendLiteral("Call");
  s.SendKeys({"F7"});
  ASSERT_TRUE(RowLacks(s, 12, "Call")) << s.Screen();
  s.SendKeys({"F3"});
  ASSERT_TRUE(s.WaitForRow(1, " Edit ")) << s.Screen();

  // "a9.30" in the Time field, then a new duration ended with F7.
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(6, "2:00 P. M.")) << s.Screen();
  s.SendKeys({"Enter"});
  s.SendLiteral("a9.30");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(6, "9:30 A. M.")) << s.Screen();
  s.SendLiteral("0.45");
  s.SendKeys({"F7"});
  ASSERT_TRUE(RowLacks(s, 12, "Call")) << s.Screen();  // committed: the date prompt
  EXPECT_EQ(stored(), (std::vector<std::string>{"32430|45"}));  // 9 * 3600 + 30, 45 minutes

  // "12.30a": half past midnight, shown as 12:30 A.M. in the form and in
  // the day view.
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(6, "9:30 A. M.")) << s.Screen();
  s.SendKeys({"Enter"});
  s.SendLiteral("12.30a");
  s.SendKeys({"F7"});
  ASSERT_TRUE(RowLacks(s, 12, "Call")) << s.Screen();
  EXPECT_EQ(stored(), (std::vector<std::string>{"30|45"}));
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(6, "Time : 12:30 A. M.")) << s.Screen();
  s.SendKeys({"Enter", "M-v"});
  ASSERT_TRUE(s.WaitForText("12:30 to  1:15 a     Call")) << s.Screen();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(RowLacks(s, 14, "12:30 to")) << s.Screen();
  s.SendKeys({"F1"});
  ASSERT_TRUE(Ended(s)) << s.Screen();
}

// The add form echoes a time in the one form stored times are shown in,
// refuses a lead that would begin before 1980, and types a character
// without a code page 437 form as its nearest form. The rows are read back
// with the sqlite3 program.
TEST_F(AppointmentsEndToEnd, TimesLeadsAndTypedCharactersInTheAddForm) {
  TmuxSession s({kPelm, "A"}, Options());
  ASSERT_TRUE(InAddMode(s));
  s.SendLiteral("12222026");
  s.SendKeys({"Enter"});
  s.SendLiteral("0.30a");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(6, "Time : 12:30 A. M.")) << s.Screen();
  s.SendKeys({"Enter", "Enter", "Enter"});  // no duration, no lead, no kind
  s.SendLiteral("Dentist Dr. M\u00fcller \u2013 checkup");
  s.SendKeys({"Enter"});
  s.SendLiteral("Bring X-rays \u20ac20 copay");
  ASSERT_TRUE(s.WaitForRow(14, "Comment #1 : Bring X-rays EUR20 copay")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(12, "Event : Dentist Dr. M\u00fcller - checkup")) << s.Screen();
  s.SendKeys({"F7"});
  ASSERT_TRUE(RowLacks(s, 12, "Dentist")) << s.Screen();

  // A lead of 3 days on 1 January 1980 would begin before it.
  s.SendLiteral("01011980");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(4, "Tuesday, Jan  1,  1980")) << s.Screen();
  s.SendLiteral(".30a");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(6, "Time : 12:30 A. M.")) << s.Screen();
  s.SendKeys({"Enter"});
  s.SendLiteral("3");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(19, "Invalid Lead Time")) << s.Screen();
  s.SendKeys({"Enter", "Enter"});  // no lead after all, no kind
  s.SendLiteral("New Year");
  s.SendKeys({"F7"});
  ASSERT_TRUE(RowLacks(s, 12, "New Year")) << s.Screen();
  s.SendKeys({"F1"});
  ASSERT_TRUE(Ended(s)) << s.Screen();
  EXPECT_EQ(StoredRows(dir_ / "Calendar.MDB", "SELECT TIME, DATE - LEAD, EVENT, COMMENT1 FROM Time ORDER BY DATE"),
            (std::vector<std::string>{"30|0|New Year|", "30|0|Dentist Dr. M\u00fcller - checkup|Bring X-rays EUR20 copay"}));
}

}  // namespace
}  // namespace pelm::e2e

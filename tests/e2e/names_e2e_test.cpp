// The name card session end to end: the real pelm in tmux. Started with
// "N", two cards are added on the add screen, one is found, changed,
// browsed to and deleted, and F1 ends the program; started with "*le" the
// remaining card is shown at once in surname order. A second journey types
// accented letters and phone numbers written the usual ways and reads the
// stored card back with the sqlite3 program.
#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelm_e2e.h"

namespace pelm::e2e {
namespace {

using NamesEndToEnd = PelmTest;

TEST_F(NamesEndToEnd, AddFindChangeBrowseDeleteAndFindBySurname) {
  {
    TmuxSession s({kPelm, "N"}, Options());
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForRow(1, "Edit   Full Name")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(21, "F1 - End Session, F2 - Start Over, F3 - Add")) << s.Screen();

    // F3: the add screen. The first card, filed under its surname.
    s.SendKeys({"F3"});
    ASSERT_TRUE(s.WaitForRow(1, "Add")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(23, "F7 - Committ")) << s.Screen();
    s.SendLiteral("Ann *Lee");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(2, "Name Line 1 :       Ann Lee")) << s.Screen();
    s.SendLiteral("Acme Tools");
    s.SendKeys({"Enter", "Enter", "Enter", "Enter"});  // business, street, suite, city
    s.SendLiteral("il");
    s.SendKeys({"Enter"});
    s.SendLiteral("60601-1234");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(8, "60601-1234")) << s.Screen();
    s.SendLiteral("B");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(9, "B    Friends")) << s.Screen();
    s.SendLiteral("555-12");  // five digits: refused
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(10, "Invalid Format")) << s.Screen();
    s.SendLiteral("3125551234");
    s.SendKeys({"F7"});
    ASSERT_TRUE(RowLacks(s, 2, "Ann Lee")) << s.Screen();  // stored; an empty card follows

    s.SendLiteral("Bob *Zimmer");
    s.SendKeys({"F7"});
    ASSERT_TRUE(RowLacks(s, 2, "Bob")) << s.Screen();

    // F3: back to the search. Find, change the street, highlight.
    s.SendKeys({"F3"});
    ASSERT_TRUE(s.WaitForRow(1, "Edit")) << s.Screen();
    s.SendLiteral("an");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(2, "Ann Lee")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(7, "IL")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(11, "(312) 555-1234")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(19, "Enter Line Number to Change :")) << s.Screen();
    s.SendLiteral("c");
    s.SendLiteral("1 Main St");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(4, "Street Address :    1 Main St")) << s.Screen();

    // Browse: F9 shows Bob, and past the end the first card again.
    s.SendKeys({"F9"});
    ASSERT_TRUE(s.WaitForRow(2, "Bob Zimmer")) << s.Screen();
    EXPECT_TRUE(RowLacks(s, 4, "1 Main St")) << s.Screen();
    s.SendKeys({"F9"});
    ASSERT_TRUE(s.WaitForRow(2, "Ann Lee")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(4, "1 Main St")) << s.Screen();
    s.SendKeys({"F9"});
    ASSERT_TRUE(s.WaitForRow(2, "Bob Zimmer")) << s.Screen();

    // F10 deletes Bob at once; the search prompt comes back.
    s.SendKeys({"F10"});
    ASSERT_TRUE(RowLacks(s, 2, "Bob")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(21, "F1 - End Session, F2 - Start Over, F3 - Add")) << s.Screen();
    s.SendKeys({"F1"});
    ASSERT_TRUE(Ended(s)) << s.Screen();
  }
  {
    // The surname search from the command line lands on the card at once.
    TmuxSession s({kPelm, "*le"}, Options());
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForRow(1, "Edit   Surname")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(2, "Ann Lee")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(4, "1 Main St")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(19, "Enter Line Number to Change :")) << s.Screen();
    s.SendKeys({"F9"});  // Bob is gone: Ann Lee is the only card
    ASSERT_TRUE(s.WaitForRow(2, "Ann Lee")) << s.Screen();
    s.SendKeys({"F1"});
    ASSERT_TRUE(Ended(s)) << s.Screen();
  }
}

// "José Müller" and "Müller" in hexadecimal, in either encoding the
// database file may hold its texts in: the record's code page 437
// characters, or UTF-8.
const std::vector<std::string> kJoseMueller = {"4A6F7382204D816C6C6572|4D816C6C6572",
                                               "4A6F73C3A9204DC3BC6C6C6572|4DC3BC6C6C6572"};

// What is typed is stored as typed: accented letters from a UTF-8
// terminal, phone numbers written the usual ways, no card without a name,
// and on the card screen an opened zip or phone line left with Enter keeps
// its value.
TEST_F(NamesEndToEnd, TypedTextIsStoredAsTyped) {
  {
    TmuxSession s({kPelm, "N"}, Options());
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForRow(1, "Edit   Full Name")) << s.Screen();
    s.SendKeys({"F3"});
    ASSERT_TRUE(s.WaitForRow(1, "Add")) << s.Screen();
    s.SendLiteral("Jos\u00e9 *M\u00fcller");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(2, "Name Line 1 :       Jos\u00e9 M\u00fcller")) << s.Screen();
    s.SendKeys({"Enter", "Enter", "Enter", "Enter", "Enter"});  // B to F
    s.SendLiteral("60601");
    s.SendKeys({"Enter", "Enter"});  // the zip, the group
    s.SendLiteral("(312) 555-1234");
    s.SendKeys({"Enter"});
    s.SendLiteral("312.555.1234");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(12, "Home :     (312) 555-1234")) << s.Screen();
    EXPECT_TRUE(s.WaitForRow(11, "Work :     (312) 555-1234")) << s.Screen();
    EXPECT_TRUE(RowLacks(s, 10, "Invalid Format")) << s.Screen();
    s.SendKeys({"F7"});
    ASSERT_TRUE(RowLacks(s, 2, "Jos")) << s.Screen();

    // A name of nothing but the "*" is refused.
    s.SendLiteral("*");
    s.SendKeys({"F7"});
    ASSERT_TRUE(s.WaitForRow(18, "You must use a NAME")) << s.Screen();
    s.SendKeys({"F1"});
    ASSERT_TRUE(Ended(s)) << s.Screen();
  }
  const std::string numbers = "SELECT trim(ZIP), trim(WORK), trim(HOME) FROM Names";
  std::vector<std::string> rows = StoredRows(dir_ / "Names.MDB", numbers);
  ASSERT_EQ(rows, (std::vector<std::string>{"60601|3125551234|3125551234"})) << "one card, none blank";
  rows = StoredRows(dir_ / "Names.MDB", "SELECT hex(rtrim(NAME)), hex(rtrim(EXT)) FROM Names");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0] == kJoseMueller[0] || rows[0] == kJoseMueller[1]) << rows[0];
  {
    // The command line finds the card by its accented name; the zip line
    // and the work phone line, opened and left with Enter, keep their values.
    TmuxSession s({kPelm, "jos\u00e9"}, Options());
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForRow(2, "Jos\u00e9 M\u00fcller")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(19, "Enter Line Number to Change :")) << s.Screen();
    s.SendLiteral("g");
    s.SendKeys({"Enter"});
    s.SendLiteral("i");
    s.SendKeys({"Enter"});
    s.SendLiteral("j");
    s.SendLiteral("n/a");  // no digit: refused, and the number stays
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(10, "Invalid Format")) << s.Screen();
    s.SendKeys({"Enter"});
    ASSERT_TRUE(RowLacks(s, 10, "Invalid Format")) << s.Screen();
    EXPECT_TRUE(s.WaitForRow(8, "Zip Code :          60601")) << s.Screen();
    EXPECT_TRUE(s.WaitForRow(11, "Work :     (312) 555-1234")) << s.Screen();
    EXPECT_TRUE(s.WaitForRow(12, "Home :     (312) 555-1234")) << s.Screen();
    s.SendKeys({"F1"});
    ASSERT_TRUE(Ended(s)) << s.Screen();
  }
  EXPECT_EQ(StoredRows(dir_ / "Names.MDB", numbers), (std::vector<std::string>{"60601|3125551234|3125551234"}));
}

// Refused keys and entries leave the screen as it was: F5 on name line 1
// of the add screen keeps the typed name; a refused phone entry on a
// stored card shows the stored number again beside its message; after a
// group description is edited the window's key line and bottom edge are
// whole again.
TEST_F(NamesEndToEnd, RefusedKeysAndEntriesLeaveTheScreenAsItWas) {
  TmuxSession s({kPelm, "N"}, Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(1, "Edit   Full Name")) << s.Screen();
  s.SendKeys({"F3"});
  ASSERT_TRUE(s.WaitForRow(1, "Add")) << s.Screen();
  s.SendLiteral("John *Smith");
  ASSERT_TRUE(s.WaitForRow(2, "Name Line 1 :       John *Smith")) << s.Screen();
  s.SendKeys({"F5"});
  s.SendLiteral("s");  // typed after the name kept
  ASSERT_TRUE(s.WaitForRow(2, "Name Line 1 :       John *Smiths")) << s.Screen();
  s.SendKeys({"BSpace", "Enter"});
  ASSERT_TRUE(s.WaitForRow(2, "Name Line 1 :       John Smith")) << s.Screen();
  s.SendKeys({"Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter"});  // B to H
  s.SendLiteral("3125551234");
  s.SendKeys({"F7"});
  ASSERT_TRUE(RowLacks(s, 2, "John")) << s.Screen();

  // The card's work phone: "12" typed over it, then refused.
  s.SendKeys({"F3"});
  ASSERT_TRUE(s.WaitForRow(1, "Edit")) << s.Screen();
  s.SendLiteral("john");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(11, "Work :     (312) 555-1234")) << s.Screen();
  ASSERT_TRUE(s.WaitForRow(19, "Enter Line Number to Change :")) << s.Screen();
  s.SendLiteral("i12");
  ASSERT_TRUE(s.WaitForRow(11, "Work :     1212) 555-1234")) << s.Screen();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(10, "Invalid Format")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(11, "Work :     (312) 555-1234")) << s.Screen();
  s.SendKeys({"Enter"});  // an empty entry keeps the number
  ASSERT_TRUE(RowLacks(s, 10, "Invalid Format")) << s.Screen();

  // ALT+G at the line prompt; group q's description edited on the page
  // that shows it.
  s.SendKeys({"M-g"});
  ASSERT_TRUE(s.WaitForRow(3, "Review Groups")) << s.Screen();
  s.SendKeys({"End", "PgUp"});
  ASSERT_TRUE(s.WaitForRow(12, "q - ")) << s.Screen();
  const std::vector<std::string> opened = s.Capture();
  EXPECT_NE(RowOf(opened, 14).find("ESC - Cancel              F3 - Edit"), std::string::npos) << s.Screen();
  s.SendKeys({"F3"});
  s.SendLiteral("q");
  ASSERT_TRUE(s.WaitForRow(14, "Edit Group  q")) << s.Screen();
  s.SendLiteral("Quilters Guild");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForRow(12, "q - Quilters Guild")) << s.Screen();
  const std::vector<std::string> edited = s.Capture();
  EXPECT_EQ(RowOf(edited, 14), RowOf(opened, 14)) << s.Screen();
  EXPECT_EQ(RowOf(edited, 15), RowOf(opened, 15)) << s.Screen();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(RowLacks(s, 3, "Review Groups")) << s.Screen();
  s.SendKeys({"F1"});
  ASSERT_TRUE(Ended(s)) << s.Screen();
}

}  // namespace
}  // namespace pelm::e2e

namespace pelm::e2e {
namespace {

// The status of a shell command run in `dir`, its output into `out`.
int Shell(const std::filesystem::path& dir, const std::string& command, std::string& out) {
  FILE* pipe = ::popen(("cd '" + dir.string() + "' && " + command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  out.clear();
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int rc = ::pclose(pipe);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A phone's card imported, its street changed on the card screen: the
// export gives the card back as the phone wrote it, with only the address
// and REV changed.
TEST_F(NamesEndToEnd, ACardEditedOnTheScreenGoesOutWithOnlyThatChange) {
  const std::string fixture = std::string(PELM_LOSSLESS_FIXTURES) + "/phone-3.0.vcf";
  std::string out;
  ASSERT_EQ(Shell(dir_, std::string(kPelm) + " --import '" + fixture + "'", out), 0) << out;
  {
    TmuxSession s({kPelm, "anna"}, Options());
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForRow(2, "Anna Berger")) << s.Screen();
    ASSERT_TRUE(s.WaitForRow(19, "Enter Line Number to Change :")) << s.Screen();
    s.SendLiteral("c");
    s.SendLiteral("9 Maple Court");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(4, "Street Address :    9 Maple Court")) << s.Screen();
    s.SendKeys({"F1"});
    ASSERT_TRUE(Ended(s)) << s.Screen();
  }
  ASSERT_EQ(Shell(dir_, std::string(kPelm) + " --export vcard --output out.vcf", out), 0) << out;
  const std::string uid = "7d3c9b2e-51a4-4f0e-9c1d-2b8e6f0a4c17";
  ASSERT_EQ(Shell(dir_, "/usr/bin/python3 " + std::string(PELM_COMPARER) + " '" + fixture + "' out.vcf --exact --changed " +
                            uid + ":ADR " + uid + ":REV",
                  out),
            0)
      << out;
  EXPECT_NE(FileText(dir_ / "out.vcf").find("9 Maple Court"), std::string::npos);
}

}  // namespace
}  // namespace pelm::e2e

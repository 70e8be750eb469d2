// The name card session end to end: the real pelm in tmux. Started with
// "N", two cards are added on the add screen, one is found, changed,
// browsed to and deleted, and F1 ends the program; started with "*le" the
// remaining card is shown at once in surname order.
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

}  // namespace
}  // namespace pelm::e2e

// The "Select Items" box: the ranges its keys give, the keys it refuses,
// how it looks in both layouts and on a monochrome display, the way out
// with Esc, and the rule by which a card's group falls in a range.
#include "names/select_items.h"

#include <gtest/gtest.h>

#include "model/text.h"
#include "names/cards.h"
#include "platform/keys.h"
#include "shell/screen.h"
#include "support/world.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using platform::Attr;
using platform::Key;
using testing::StopsForAKey;

class SelectItemsTest : public testing::ScreenTest {
 protected:
  // "?" is no value that a selection gives, so finding it afterwards shows that the call did not
  // write there.
  std::string first = "?", last = "?";
  void Select(std::string_view title = "to Export NAMES", int layout = kUtilityLayout) {
    SelectItems(ctx(), first, last, title, layout);
  }
  // Runs the box until it asks for a key that the script does not have, which leaves the prompt on
  // the screen for the checks. The assertion ends only this helper, not the test that called it.
  void RunUntilKeysRunOut(std::string_view title = "to Export NAMES", int layout = kUtilityLayout) {
    ASSERT_TRUE(StopsForAKey([&] { Select(title, layout); })) << con().Screen();
  }
  // Paints the screen the way the menus leave it under the box.
  void PaintMenuScreen() {
    // The clearing takes on the colour set just before, so each cell carries it, and the Esc test
    // can tell a restored cell from one the box painted.
    SetColour(ctx(), 14, 1);
    ClearScreen(ctx());
  }
};

TEST_F(SelectItemsTest, KeysGiveTheRangeOrAreRefusedWithABeep) {
  const Key enter = k::Enter, f1 = k::F(1);
  auto ch = [](char c) { return Key::Char(c); };
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string first, last;
    int bells;
  };
  // Ranges run by character code. "\x01" to "@" (64) takes in the blank (32) of an ungrouped card
  // but no letter, since "A" is 65. "Z" (90) comes before "a" (97), so Z through a is in order and
  // a through Z is refused. In the last case 1, the blank, F2 and Down are refused at the first
  // prompt and "@" at the second, which makes five bells.
  const Case cases[] = {
      {"F1 then F1: every card", {f1, f1}, "\x01", "\x7f", 0},
      {"F1 then Enter: the ungrouped cards", {f1, enter}, "\x01", "@", 0},
      {"a letter and LAST", {ch('m'), f1}, "m", "\x7f", 0},
      {"one group", {ch('q'), ch('q')}, "q", "q", 0},
      {"Enter is valid only after FIRST", {ch('A'), enter, ch('C')}, "A", "C", 1},
      {"Z sorts before a", {ch('a'), ch('Z'), ch('c')}, "a", "c", 1},
      {"Z through a is a range", {ch('Z'), ch('a')}, "Z", "a", 0},
      {"a reversed range is asked again", {ch('m'), ch('D'), ch('m')}, "m", "m", 1},
      {"digits, blanks and other keys", {ch('1'), ch(' '), k::F(2), k::Down, ch('B'), ch('@'), ch('B')},
       "B", "B", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A world for each case keeps its bells and keys apart from those of the others.
    testing::World w;
    for (Key key : c.keys) w.con().Key(key);
    std::string f = "?", l = "?";
    SelectItems(w.ctx(), f, l, "Archive Names", kUtilityLayout);
    EXPECT_EQ(f, c.first);
    EXPECT_EQ(l, c.last);
    EXPECT_EQ(w.con().Bells(), c.bells);
    EXPECT_FALSE(SelectionCancelled(f, l));
    // No key may be left over, which shows that the box ended exactly on the last key of the case.
    EXPECT_EQ(w.con().KeysLeft(), 0u);
  }
}

TEST_F(SelectItemsTest, TheUtilityBoxAndItsPrompts) {
  PaintMenuScreen();
  RunUntilKeysRunOut("to Export NAMES", kUtilityLayout);
  // The box covers rows 8 to 19 and columns 40 to 80. Its border is drawn with code 177, one
  // character wide at each side, around 39 blanks.
  EXPECT_EQ(con().TextAt(8, 40, 41), std::string(41, '\xB1'));
  EXPECT_EQ(con().TextAt(19, 40, 41), std::string(41, '\xB1'));
  EXPECT_EQ(con().TextAt(13, 40, 41), "\xB1" + Blanks(39) + "\xB1");
  EXPECT_EQ(con().GetCell(8, 40).attr, Attr(9, 15));
  EXPECT_EQ(con().TextAt(20, 40, 1), " ") << "nothing below the box";
  EXPECT_EQ(con().TextAt(9, 51, 12), "Select Items");
  EXPECT_EQ(con().TextAt(10, 50, 15), "to Export NAMES");  // 40 + (35 - 15) / 2
  EXPECT_EQ(con().GetCell(10, 50).attr, Attr(1, 15));
  EXPECT_EQ(con().TextAt(17, 42, 12), "F1 - \"First\"");
  EXPECT_EQ(con().GetCell(17, 42).attr, Attr(4, 15));
  EXPECT_EQ(con().TextAt(18, 42, 11), "ESC to Exit");
  EXPECT_EQ(con().TextAt(12, 42, 17), "Include - Group :");
  EXPECT_EQ(con().GetCell(12, 42).attr, Attr(9, 15));
  EXPECT_EQ(con().CursorRow(), 12);
  // The prompt takes 17 columns from 42 to 58, one blank follows, and the answer begins in column
  // 60.
  EXPECT_EQ(con().CursorCol(), 60);
  EXPECT_TRUE(con().CursorVisible());

  // Each run begins a new selection at the first prompt, so the script gives the first letter
  // again every time.
  con().Type("C");
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(12, 60, 11), "C through  ");
  EXPECT_EQ(con().GetCell(12, 60).attr, Attr(4, 15));
  EXPECT_EQ(con().GetCell(12, 62).attr, Attr(9, 15));
  // The second help text is compared over the full 35 columns, so that nothing of the first may
  // show behind it.
  EXPECT_EQ(con().TextAt(17, 42, 35), Pad("F1 - \"Last\"", 35));
  // "C through  " fills columns 60 to 70, which puts the second answer in column 71.
  EXPECT_EQ(con().CursorCol(), 71);

  // The case of a letter is kept: "C" and "c" are two ends of a range, not the same group.
  con().Type("Cc");
  Select();
  EXPECT_EQ(first, "C");
  EXPECT_EQ(last, "c");
  EXPECT_EQ(con().TextAt(12, 60, 12), "C through  c");
  EXPECT_EQ(con().GetCell(12, 71).attr, Attr(4, 15));
  EXPECT_EQ(con().TextAt(17, 42, 35), Blanks(35)) << "the help line is cleared for the caller";
  EXPECT_EQ(con().TextAt(9, 51, 12), "Select Items") << "the box stays for the caller";
  EXPECT_FALSE(con().CursorVisible());
}

TEST_F(SelectItemsTest, TheReportBoxSitsLowerAndCentresItsTitle) {
  RunUntilKeysRunOut("Mailing Labels", kReportLayout);
  EXPECT_EQ(con().TextAt(10, 40, 41), std::string(41, '\xB1'));
  EXPECT_EQ(con().TextAt(20, 40, 41), std::string(41, '\xB1'));
  EXPECT_EQ(con().TextAt(11, 51, 12), "Select Items");
  EXPECT_EQ(con().TextAt(12, 50, 14), "Mailing Labels");
  // The 14 characters of the title start at 40 + (35 - 14) / 2 = 50, and the blank before them
  // shows that the title does not begin a column earlier.
  EXPECT_EQ(con().TextAt(12, 49, 1), " ");
  EXPECT_EQ(con().TextAt(14, 42, 17), "Include - Group :");
  EXPECT_EQ(con().TextAt(18, 42, 12), "F1 - \"First\"");
  EXPECT_EQ(con().TextAt(19, 42, 11), "ESC to Exit");
  EXPECT_EQ(con().CursorRow(), 14);
}

TEST_F(SelectItemsTest, FirstOffersTheUngroupedCards) {
  con().Key(k::F(1));
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(12, 60, 14), "FIRST through ");
  EXPECT_EQ(con().GetCell(12, 60).attr, Attr(4, 15));
  // The choice of Enter is offered only when the range starts at FIRST. Its part of the help
  // begins at the comma in column 55, 13 places after column 42, and has a colour of its own.
  EXPECT_EQ(con().TextAt(17, 42, 33), "F1 - \"Last\"  , ENTER - nonGrouped");
  EXPECT_EQ(con().GetCell(17, 55).attr, Attr(1, 15));
  // "FIRST" is four characters longer than a single letter, so the second answer moves from column
  // 71 to 75.
  EXPECT_EQ(con().CursorCol(), 75);

  con().Keys({k::F(1), k::Enter});
  Select();
  // The text replaces "Group :" and the whole answer behind it. The 27 columns compared make sure
  // that nothing of "FIRST through" remains.
  EXPECT_EQ(con().TextAt(12, 52, 27), Pad("Non Grouped Only", 27));
  EXPECT_EQ(con().TextAt(12, 42, 10), "Include - ");
  EXPECT_EQ(con().GetCell(12, 52).attr, Attr(4, 15));
}

TEST_F(SelectItemsTest, AMonochromeDisplayShowsTheUngroupedChoiceInReverse) {
  testing::WorldOptions options;
  options.colour = false;
  testing::World mono(options);
  mono.con().Keys({k::F(1), k::Enter});
  std::string f, l;
  SelectItems(mono.ctx(), f, l, "Mailing Labels", kReportLayout);
  // Without colours the choice stands out by swapping the two: white on black, inside a box that
  // is black on white.
  EXPECT_EQ(mono.con().GetCell(14, 52).attr, Attr(15, 0));
  EXPECT_EQ(mono.con().GetCell(14, 42).attr, Attr(0, 15));
  EXPECT_EQ(mono.con().GetCell(12, 50).attr, Attr(0, 15)) << "the title in black on white";

  // This run stops at the second prompt, where the part of the help about Enter is in reverse and
  // the part about F1 is not.
  mono.con().Key(k::F(1));
  ASSERT_TRUE(StopsForAKey([&] { SelectItems(mono.ctx(), f, l, "Mailing Labels", kReportLayout); }));
  EXPECT_EQ(mono.con().GetCell(18, 55).attr, Attr(15, 0));
  EXPECT_EQ(mono.con().GetCell(18, 42).attr, Attr(0, 15));
}

TEST_F(SelectItemsTest, EscAtEitherPromptClearsTheBoxAndCancels) {
  struct Case {
    std::vector<Key> keys;
    std::string first, last;
  };
  // The code of Esc, 27, is stored in whichever end was being asked for. A caller therefore has to
  // ask SelectionCancelled before it uses the two as a range.
  const Case cases[] = {
      {{k::Esc}, "\x1b", "?"},  // last keeps what it held
      {{Key::Char('D'), k::Esc}, "D", "\x1b"},
      {{k::F(1), k::Esc}, "\x01", "\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    PaintMenuScreen();
    // The case before wrote to both, and the first case depends on finding "?" in last.
    first = last = "?";
    for (Key key : c.keys) con().Key(key);
    Select();
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    EXPECT_TRUE(SelectionCancelled(first, last));
    for (int row = 8; row <= 19; ++row) {
      EXPECT_EQ(con().TextAt(row, 40, 41), Blanks(41)) << row;
      // The first and last columns of the box are checked for the menu colours, since blanks alone
      // would not show whether the box's white background had gone.
      EXPECT_EQ(con().GetCell(row, 40).attr, Attr(14, 1)) << row;
      EXPECT_EQ(con().GetCell(row, 80).attr, Attr(14, 1)) << row;
    }
  }
}

TEST_F(SelectItemsTest, AltGReviewsTheGroupsAndTheSamePromptWaitsAgain) {
  con().Keys({k::AltG});
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(14, 41, 12), "ESC - Cancel") << "the groups window is open";

  // The groups are looked at once from each prompt. Esc there closes only the groups window: the
  // selection goes on, and the "b" already given is kept.
  con().Keys({k::AltG, k::Esc, Key::Char('b'), k::AltG, k::Esc});
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(12, 42, 29), "Include - Group : b through  ");
  EXPECT_EQ(con().TextAt(17, 42, 11), "F1 - \"Last\"");
  EXPECT_EQ(con().TextAt(9, 51, 12), "Select Items");
  EXPECT_EQ(con().CursorCol(), 71);

  con().Keys({k::AltG, k::Esc, Key::Char('b'), k::AltG, k::Esc, Key::Char('d')});
  Select();
  EXPECT_EQ(first, "b");
  EXPECT_EQ(last, "d");
  // The bells were not reset between the three runs, so this covers all of them.
  EXPECT_EQ(con().Bells(), 0);
}

TEST(GroupRange, ACardIsTakenWhenItsGroupLiesBetweenTheLettersByCode) {
  const std::string all_first(1, kFirstGroup), all_last(1, kLastGroup), none(1, kNonGrouped);
  struct Case {
    std::string group, first, last;
    bool taken;
  };
  // The comparison is by code, so "C" (67) to "c" (99) takes in "Z" and "a" but neither "B" (66)
  // nor "d" (100). A blank group (32) lies below "A" and is left out of a range that starts with a
  // letter. A range with an empty end takes no card.
  const Case cases[] = {
      {" ", all_first, all_last, true},
      {"A", all_first, all_last, true},
      {"z", all_first, all_last, true},
      {" ", all_first, none, true},
      {"A", all_first, none, false},
      {"", all_first, none, true},  // an empty group is the blank
      {"Z", "C", "c", true},
      {"a", "C", "c", true},
      {"d", "C", "c", false},
      {"B", "C", "c", false},
      {" ", "A", all_last, false},
      {"Z", "Z", "a", true},
      {"a", "Z", "a", true},
      {"\x82", all_first, all_last, false},  // above every range
      {"A", "", "Z", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InGroupRange(c.group, c.first, c.last), c.taken)
        << "'" << c.group << "' in '" << c.first << "'..'" << c.last << "'";
  }
}

}  // namespace
}  // namespace pelm

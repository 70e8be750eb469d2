// The "Review Groups" window: its paging, its look and the restored screen,
// and the editing of a description, written through to table "Group".
#include "names/groups.h"

#include <gtest/gtest.h>

#include "model/card_rules.h"
#include "model/text.h"
#include "names/card_fields.h"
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

class GroupsTest : public testing::ScreenTest {
 protected:
  // Runs the window over the keys scripted so far; it stops at its next
  // key wait.
  void RunUntilKeysRunOut() {
    ASSERT_TRUE(StopsForAKey([&] { ReviewGroups(ctx()); })) << con().Screen();
  }
  // The letter shown on a row of the list.
  char LetterAt(int row) { return con().TextAt(row, 42, 1)[0]; }
  std::string DescriptionAt(int row) { return RTrim(con().TextAt(row, 46, 25)); }
};

TEST_F(GroupsTest, PagingKeysMoveTheListWithinItsLimits) {
  const Key pg = k::PgDn, dn = k::Down;
  struct Case {
    std::vector<Key> keys;
    char first;  // letter of the first group shown
  };
  const Case cases[] = {
      {{}, 'A'},
      {{k::End}, 'r'},                    // 44-52, the last page
      {{k::End, k::PgUp}, 'i'},           // 35-43
      {{k::End, k::PgUp, k::Home}, 'A'},  // 1-9
      {{dn}, 'B'},
      {{k::Up}, 'A'},
      {{k::PgUp}, 'A'},
      {{pg, pg, pg}, 'b'},                               // 28
      {{pg, pg, pg, dn, dn, dn, dn, dn, dn}, 'h'},       // 34
      {{pg, pg, pg, dn, dn, dn, dn, dn, dn, dn}, 'q'},   // Down from 34 jumps to 43
      {{pg, pg, pg, dn, dn, dn, dn, dn, dn, dn, dn}, 'q'},  // and stops there
      {{pg, pg, pg, dn, dn, dn, dn, dn, dn, dn, pg}, 'r'},  // PgDn from 43 reaches the end
      {{pg, pg, pg, pg}, 'k'},                           // 37
      {{pg, pg, pg, pg, pg}, 'r'},                       // 44, never past it
      {{k::End, dn}, 'q'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys.size()) + " keys, first " + c.first);
    for (Key key : c.keys) con().Key(key);
    RunUntilKeysRunOut();
    EXPECT_EQ(LetterAt(4), c.first);
    const int n = GroupNumberOf(c.first) + 8;
    EXPECT_EQ(LetterAt(12), n <= 26 ? static_cast<char>(n + 64) : static_cast<char>(n + 70));
    EXPECT_EQ(con().TextAt(4, 43, 2), " -");
  }
}

TEST_F(GroupsTest, TheWindowIsDrawnOverTheScreenAndRestoresIt) {
  auto paint = [&] {
    SetColour(ctx(), 14, 1);
    ClearScreen(ctx());
    for (int r = 1; r <= 24; ++r) {
      SetColour(ctx(), r % 16, 1 + r % 7);
      PrintAt(ctx(), r, 1, std::string(80, static_cast<char>('a' + r % 26)));
    }
  };
  paint();
  const std::string before = con().Screen();
  const platform::Cell under = con().GetCell(10, 60);

  con().Keys({Key::Char('x'), k::F(5)});  // an ordinary key and an unknown one beep
  RunUntilKeysRunOut();
  EXPECT_EQ(con().Bells(), 2);
  EXPECT_EQ(con().TextAt(3, 40, 37), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB3 Review Groups \xB3"
                                     "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(con().GetCell(3, 40).attr, Attr(4, 15));
  EXPECT_EQ(con().TextAt(13, 40, 1), "\xC8");
  EXPECT_EQ(con().TextAt(14, 41, 12), "ESC - Cancel");
  EXPECT_EQ(con().TextAt(14, 67, 9), "F3 - Edit");
  EXPECT_EQ(con().GetCell(14, 41).attr, Attr(1, 15));
  EXPECT_EQ(con().TextAt(15, 40, 1), "\xB1") << "the box under the frame";
  EXPECT_EQ(con().GetCell(15, 40).attr, Attr(7, 7));
  EXPECT_EQ(con().TextAt(16, 42, 37), std::string(37, '\xDB')) << "the shadow";
  EXPECT_EQ(con().TextAt(4, 77, 2), "\xDB\xDB");
  EXPECT_EQ(con().GetCell(16, 42).attr, Attr(0, 1));
  EXPECT_EQ(con().TextAt(16, 41, 1), "q") << "left of the shadow stays";
  EXPECT_EQ(LetterAt(4), 'A');
  EXPECT_EQ(con().GetCell(4, 42).attr, Attr(4, 15));
  EXPECT_EQ(DescriptionAt(4), "Family");
  EXPECT_EQ(con().GetCell(4, 46).attr, Attr(1, 15));

  for (Key close : {k::Esc, k::F(1)}) {
    paint();
    con().Keys({k::End, close});
    ReviewGroups(ctx());
    EXPECT_EQ(con().Screen(), before);
    EXPECT_EQ(con().GetCell(10, 60), under);
    EXPECT_EQ(con().Foreground(), 14);
    EXPECT_EQ(con().Background(), 1);
  }
}

TEST_F(GroupsTest, AnEditedDescriptionIsShownStoredAndSurvivesReopening) {
  con().Key(k::F(3));
  con().Type("q");
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(14, 60, 10), "Edit Group");
  EXPECT_EQ(con().TextAt(14, 72, 1), "q");
  EXPECT_EQ(con().GetCell(14, 72).attr, Attr(4, 15));
  EXPECT_TRUE(con().CursorVisible());

  con().Key(k::F(3));
  con().Type("qBook club\r");
  con().Keys({k::End, k::PgUp});
  RunUntilKeysRunOut();
  EXPECT_EQ(LetterAt(12), 'q');
  EXPECT_EQ(DescriptionAt(12), "Book club");
  EXPECT_EQ(con().TextAt(14, 67, 9), "F3 - Edit") << "the key line comes back";
  EXPECT_EQ(GroupDescription(ctx(), "q"), Pad("Book club", 25));
  EXPECT_EQ(ctx().LastKey, 0);

  ctx().isam.CloseAll();
  ctx().GroupTable = {};
  ASSERT_TRUE(store::OpenDatabase(ctx().isam, ctx().GroupTable));
  EXPECT_EQ(GroupDescription(ctx(), "q"), Pad("Book club", 25));
  EXPECT_EQ(GroupDescription(ctx(), "Q"), Pad(ctx().GroupTable[17].DESC, 25));
  EXPECT_NE(RTrim(ctx().GroupTable[17].DESC), "Book club") << "Q is another group";
}

// However the editing ends, the key line, the box's right edge beside it
// and its bottom edge, all written over while a description is edited,
// come back as the window showed them.
TEST_F(GroupsTest, AfterAnEditTheKeyLineAndTheBottomOfTheBoxComeBack) {
  auto rows = [&] {
    std::vector<platform::Cell> cells;
    for (int row = 14; row <= 15; ++row)
      for (int col = 40; col <= 76; ++col) cells.push_back(con().GetCell(row, col));
    return cells;
  };
  RunUntilKeysRunOut();
  const std::vector<platform::Cell> opened = rows();
  EXPECT_EQ(con().TextAt(14, 40, 37), "\xB1" "ESC - Cancel" + Blanks(14) + "F3 - Edit\xB1");
  EXPECT_EQ(con().TextAt(15, 40, 37), std::string(37, '\xB1'));

  const Key q = Key::Char('q');
  const std::vector<std::vector<Key>> edits = {
      {k::F(3), q},  // then the description below
      {k::F(3), q, k::Esc},
      {k::F(3), q, k::F(4)},
      {k::F(3), k::Esc},
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    SCOPED_TRACE(i);
    for (Key key : edits[i]) con().Key(key);
    if (i == 0) con().Type("Quilters Guild\r");
    RunUntilKeysRunOut();
    EXPECT_EQ(rows(), opened) << con().Screen();
  }
}

TEST_F(GroupsTest, GivingUpAnEditChangesNothing) {
  const std::string family = ctx().GroupTable[1].DESC;
  const Key a = Key::Char('A'), x = Key::Char('X');
  struct Case {
    std::vector<Key> keys;
    int bells;
    std::string mode = "";  // SessionMode of the screen under the window
    int document = 0;       // its DocumentFlag
  };
  const Case cases[] = {
      {{k::F(3), a, x, k::Esc}, 0},    // Esc in the description
      {{k::F(3), a, x, k::F(2)}, 0},
      {{k::F(3), a, x, k::AltV}, 0},
      {{k::F(3), Key::Char('1'), k::F(9), k::Esc}, 2},  // a digit and a key wait for a letter
      // Opened from a card screen, the editor also ends on keys that hand
      // back no text; none of them may wipe the description.
      {{k::F(3), a, x, k::F(6)}, 0, " Edit "},
      {{k::F(3), a, x, k::F(8)}, 0, " Edit "},
      {{k::F(3), a, x, k::F(9)}, 0, " Edit "},
      {{k::F(3), a, x, k::F(10)}, 0, " Edit "},
      {{k::F(3), a, x, k::AltF10}, 0, " Edit ", -1},
      {{k::F(3), a, x, k::AltF5}, 0, " Add ", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys.back().code) + c.mode);
    con().ResetBells();
    ctx().SessionMode = c.mode;
    ctx().DocumentFlag = c.document;
    for (Key key : c.keys) con().Key(key);
    con().Key(k::Esc);  // closes the window
    ReviewGroups(ctx());
    EXPECT_EQ(con().Bells(), c.bells);
    EXPECT_EQ(ctx().GroupTable[1].DESC, family);
    EXPECT_EQ(ctx().LastKey, 0);
  }
  ctx().isam.CloseAll();
  ASSERT_TRUE(store::OpenDatabase(ctx().isam, ctx().GroupTable));
  EXPECT_EQ(ctx().GroupTable[1].DESC, family);
}

TEST_F(GroupsTest, EraseEmptiesADescription) {
  con().Keys({k::F(3), Key::Char('A'), k::F(4), k::Esc});
  ReviewGroups(ctx());
  EXPECT_EQ(GroupDescription(ctx(), "A"), Blanks(25));
}

}  // namespace
}  // namespace pelm

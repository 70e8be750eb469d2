// Box geometry, the titled frame, the shadow and the single save buffer.
#include "shell/windows.h"

#include <gtest/gtest.h>

#include "shell/screen.h"
#include "support/bare_context.h"

namespace pelm {
namespace {

using platform::Cell;

// Checks the drawing and saving of screen rectangles by reading single cells back from a headless
// console. The fixture gives each test a fresh context and console, so the save buffer and the
// current colours start anew. Tests draw through ctx() and look through con(), with rows and
// columns counted from 1. Sizes passed to the box functions are not the outer sizes, so the
// expected edges are worked out from the top left corner.
class Windows : public ::testing::Test {
 protected:
  int Char(int r, int c) { return con().GetCell(r, c).ch; }
  testing::BareContext bare;
  Context& ctx() { return bare.ctx; }
  platform::HeadlessConsole& con() { return bare.con; }
};

TEST_F(Windows, DrawBoxCoversItsOuterEdgeExactly) {
  SetColour(ctx(), 14, 1);
  ClearScreen(ctx());
  // The right edge is left + width + 1 and the bottom is top + height: 45 + 34 + 1 = 80 and 6 + 13
  // = 19. The box thus ends exactly in the last column.
  DrawBox(ctx(), 6, 45, 34, 13, 9, 15);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const bool inside_box = r >= 6 && r <= 19 && c >= 45 && c <= 80;
      const bool edge = inside_box && (r == 6 || r == 19 || c == 45 || c == 80);
      const Cell cell = con().GetCell(r, c);
      if (edge) {
        EXPECT_EQ(cell.ch, 177) << r << "," << c;
      } else {
        EXPECT_EQ(cell.ch, ' ') << r << "," << c;
      }
      EXPECT_EQ(cell.attr, inside_box ? platform::Attr(9, 15) : platform::Attr(14, 1)) << r << "," << c;
    }
  }
  // DrawBox leaves its own colours set, so text printed next takes them without another SetColour.
  EXPECT_EQ(con().Foreground(), 9);
  EXPECT_EQ(con().Background(), 15);
}

TEST_F(Windows, SaveAndRestoreGiveBackCharactersAndColoursOfTheRectangleOnly) {
  // A patterned screen, so every cell differs.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      con().SetCell(r, c, Cell{static_cast<std::uint8_t>(33 + (r * 7 + c) % 90),
                               static_cast<std::uint8_t>((r + c) % 256)});
  // Row 0 and column 0 stay unused so that the array takes the same 1-based positions as GetCell.
  platform::Cell before[26][81];
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) before[r][c] = con().GetCell(r, c);

  // SaveRegion takes the same position and size as DrawBox and must cover the border too, here
  // rows 8 to 14 and columns 20 to 51. If it saved only the inside, the border cells would fail
  // the comparison below.
  SaveRegion(ctx(), 8, 20, 30, 6);
  DrawBox(ctx(), 8, 20, 30, 6, 9, 15);
  PrintAt(ctx(), 10, 22, "drawn inside the box");
  con().SetCell(3, 3, Cell{'X', 0x4F});  // outside: must stay changed
  RestoreRegion(ctx());

  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      if (r == 3 && c == 3) continue;
      EXPECT_EQ(con().GetCell(r, c), before[r][c]) << r << "," << c;
    }
  EXPECT_EQ(con().GetCell(3, 3).ch, 'X');
}

TEST_F(Windows, ASecondSaveReplacesTheFirst) {
  PrintAt(ctx(), 2, 2, "AAAA");
  PrintAt(ctx(), 12, 2, "BBBB");
  // Nothing is restored between the two saves, so the second overwrites the first. The single
  // restore then brings back row 12, while row 2 keeps its "xxxx".
  SaveRegion(ctx(), 2, 1, 5, 1);
  SaveRegion(ctx(), 12, 1, 5, 1);
  PrintAt(ctx(), 2, 2, "xxxx");
  PrintAt(ctx(), 12, 2, "yyyy");
  RestoreRegion(ctx());
  EXPECT_EQ(con().TextAt(12, 2, 4), "BBBB");
  EXPECT_EQ(con().TextAt(2, 2, 4), "xxxx");
}

TEST_F(Windows, TitledFrameSplitsTheEdgeAroundTheTitle) {
  struct Case {
    int width;
    int left_edge, right_edge;
  };
  // The title with its two blanks and two bars takes 17 columns. Width 35 leaves 18, split 9 and
  // 9; width 36 leaves 19, and the odd column goes to the right.
  for (Case c : {Case{35, 9, 9}, Case{36, 9, 10}}) {
    ClearScreen(ctx());
    DrawTitledFrame(ctx(), "Review Groups", 3, 40, c.width, 10, 4, 15);
    const std::string top = con().TextAt(3, 40, c.width + 2);
    std::string want = std::string(1, char(201)) + std::string(c.left_edge, char(205)) + char(179) +
                       " Review Groups " + char(179) + std::string(c.right_edge, char(205)) + char(187);
    EXPECT_EQ(top, want) << c.width;
    EXPECT_EQ(Char(4, 40), 186);
    EXPECT_EQ(Char(12, 40 + c.width + 1), 186);
    EXPECT_EQ(Char(13, 40), 200);
    EXPECT_EQ(Char(13, 40 + c.width + 1), 188);
  }
}

TEST_F(Windows, TitleTooLongForTheFrameIsLeftOut) {
  // The title alone is 20 characters, and 24 with its blanks and bars, so it can't fit a width of
  // 20 and the edge is drawn unbroken. An empty title gives the same plain edge, not an empty gap.
  DrawTitledFrame(ctx(), "A title far too long", 3, 10, 20, 4, 4, 15);
  EXPECT_EQ(con().TextAt(3, 10, 22), std::string(1, char(201)) + std::string(20, char(205)) + char(187));
  DrawTitledFrame(ctx(), "", 10, 10, 20, 4, 4, 15);
  EXPECT_EQ(con().TextAt(10, 10, 22), std::string(1, char(201)) + std::string(20, char(205)) + char(187));
}

TEST_F(Windows, ShadowAndClearBox) {
  // The shadow starts one row below and two columns right of the given corner, at row 4, column
  // 42, and reaches down to row 16. Row 3 and column 79 stay blank.
  DrawShadow(ctx(), 3, 40, 35, 12);
  EXPECT_EQ(con().TextAt(4, 42, 36), std::string(36, char(219)));
  EXPECT_EQ(con().TextAt(16, 42, 36), std::string(36, char(219)));
  EXPECT_EQ(Char(3, 42), ' ');
  EXPECT_EQ(Char(4, 78 + 1), ' ');
  EXPECT_EQ(con().GetCell(4, 42).attr, platform::Attr(0, 1));
  EXPECT_EQ(con().Foreground(), 14);

  // ClearBox clears `width` columns: w + 2 erases a box of width w.
  DrawBox(ctx(), 10, 28, 50, 10, 9, 15);
  ClearBox(ctx(), 10, 28, 52, 10, 14, 1);
  // The height works as in DrawBox: 10 clears eleven rows, 10 to 20, so the bottom border goes as
  // well.
  for (int r = 10; r <= 20; ++r) EXPECT_EQ(con().TextAt(r, 28, 52), std::string(52, ' ')) << r;
  EXPECT_EQ(con().GetCell(15, 79).attr, platform::Attr(14, 1));

  // On monochrome it clears in bright white on black.
  ctx().AdapterType = "MDA";
  // A height of 0 still clears the top row, which is why cell 1,1 can be checked.
  ClearBox(ctx(), 1, 1, 3, 0, 14, 1);
  EXPECT_EQ(con().GetCell(1, 1).attr, platform::Attr(15, 0));
}

}  // namespace
}  // namespace pelm

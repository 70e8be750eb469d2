// Colour rules on colour and monochrome adapters, and the title bar.
#include "shell/screen.h"

#include <gtest/gtest.h>

#include "support/bare_context.h"

namespace pelm {
namespace {

using testing::BareContext;

// Checks which colours really reach the console for a given adapter, and what the title bar and
// the key wait leave behind. Each test builds its own BareContext, calls the screen functions
// through its ctx and reads the outcome back from its con, so no colour, cursor or key state
// passes from one test to another.
TEST(Screen, ColourPairsOnColourAndMonochromeAdapters) {
  struct Case {
    const char* adapter;
    int fg, bg;            // asked for
    int want_fg, want_bg;  // shown
  };
  // "MDA" and an empty adapter name both show 0 on 15 whatever was asked: even 15 on 0 comes out
  // turned round.
  const Case cases[] = {
      {"VGA", 14, 1, 14, 1}, {"CGA", 4, 15, 4, 15}, {"EGA", 15, 12, 15, 12}, {"PGA", 9, 15, 9, 15},
      {"MDA", 14, 1, 0, 15}, {"", 14, 1, 0, 15},     {"MDA", 15, 0, 0, 15},
  };
  for (const Case& c : cases) {
    BareContext w;
    w.ctx.AdapterType = c.adapter;
    SetColour(w.ctx, c.fg, c.bg);
    EXPECT_EQ(w.con.Foreground(), c.want_fg) << c.adapter;
    EXPECT_EQ(w.con.Background(), c.want_bg) << c.adapter;
  }
}

TEST(Screen, MonoAccentAndMonoNormalOnlyActOnMonochrome) {
  BareContext colour;
  SetColour(colour.ctx, 1, 15);
  MonoAccent(colour.ctx);
  EXPECT_EQ(colour.con.Foreground(), 1);
  EXPECT_EQ(colour.con.Background(), 15);
  MonoNormal(colour.ctx);
  EXPECT_EQ(colour.con.Foreground(), 1);

  BareContext mono;
  mono.ctx.AdapterType = "MDA";
  SetColour(mono.ctx, 1, 15);
  // SetColour has already turned 1 on 15 into 0 on 15 here; MonoAccent swaps that to 15 on 0, and
  // MonoNormal swaps it back.
  MonoAccent(mono.ctx);
  EXPECT_EQ(mono.con.Foreground(), 15);
  EXPECT_EQ(mono.con.Background(), 0);
  MonoNormal(mono.ctx);
  EXPECT_EQ(mono.con.Foreground(), 0);
  EXPECT_EQ(mono.con.Background(), 15);
}

TEST(Screen, TitleBarFillsRowOneAndLeavesDefaultColours) {
  BareContext w;
  TitleBar(w.ctx);
  const std::string row = w.con.Row(1);
  // The string counts from 0 and the screen from 1, so row[79] is column 80 and substr(3, 11)
  // starts at column 4.
  EXPECT_EQ(static_cast<unsigned char>(row[0]), 127);
  EXPECT_EQ(static_cast<unsigned char>(row[79]), 127);
  EXPECT_EQ(row.substr(3, 11), "ESC to Exit");
  EXPECT_EQ(row.substr(35, 7), "P E L M");
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(w.con.GetCell(1, c).Foreground(), 14) << c;
    EXPECT_EQ(w.con.GetCell(1, c).Background(), 12) << c;
  }
  EXPECT_EQ(w.con.Foreground(), 14);
  EXPECT_EQ(w.con.Background(), 1);
  EXPECT_FALSE(w.con.CursorVisible());
  EXPECT_EQ(w.con.CursorRow(), 25);
  EXPECT_EQ(w.con.CursorCol(), 1);
}

TEST(Screen, WaitKeyConsumesOneKeyWithTheCursorHidden) {
  BareContext w;
  w.con.Type("ab");
  // The cursor is shown first so that finding it hidden afterwards proves WaitKey did it; two keys
  // are typed so that one left over proves it took just one.
  ShowCursorAt(w.ctx, 5, 5);
  WaitKey(w.ctx);
  EXPECT_EQ(w.con.KeysLeft(), 1u);
  EXPECT_FALSE(w.con.CursorVisible());
  EXPECT_EQ(w.con.CursorRow(), 25);
}

}  // namespace
}  // namespace pelm

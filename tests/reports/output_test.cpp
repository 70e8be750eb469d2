// What every report shares: the output choice box and its keys, the
// printer failure box, the report stream on the screen and on paper.
#include "reports/output.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/text.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "reports/printer_files.h"
#include "shell/screen.h"
#include "appointments/calendar.h"
#include "support/bare_context.h"
#include "support/world.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using platform::Attr;
using platform::Key;

// One scripted dialogue: all keys are queued before the call, so bells counts the refused keys
// among them.
struct ChoiceCase {
  const char* title;
  std::vector<Key> keys;
  int result;
  int bells;
};

// Traced: P opens the page question, x and Enter are refused there with a bell each, and N then
// gives kOutputContinuous, hence 2 bells.
TEST(ChooseReportOutput, KeysGiveTheChoice) {
  const ChoiceCase cases[] = {
      {"Selective Dates", {Key::Char('D')}, kOutputMonitor, 0},
      {"Selective Dates", {Key::Char('d')}, kOutputMonitor, 0},
      {"Selective Dates", {Key::Char('P'), Key::Char('Y')}, kOutputPagePerDay, 0},
      {"Selective Dates", {Key::Char('p'), Key::Char('y')}, kOutputPagePerDay, 0},
      {"Selective Dates", {Key::Char('P'), Key::Char('n')}, kOutputContinuous, 0},
      {"Selective Dates", {k::Esc}, kOutputCancelled, 0},
      // Esc in the page question cancels the whole report.
      {"Selective Dates", {Key::Char('P'), k::Esc}, kOutputCancelled, 0},
      {"Selective Dates", {Key::Char('P'), Key::Char('x'), k::Enter, Key::Char('N')}, kOutputContinuous, 2},
      // "Events" never asks the page question.
      {"Events", {Key::Char('p')}, kOutputPrint, 0},
      {"Events", {Key::Char('D')}, kOutputMonitor, 0},
      {"Events", {k::Esc}, kOutputCancelled, 0},
      // Other keys beep; Down (whose scan code is the code of "P") is no P.
      {"Events", {Key::Char('x'), k::F(1), k::Enter, k::Down, Key::Char('d')}, kOutputMonitor, 4},
  };
  for (const ChoiceCase& c : cases) {
    // A fresh context for each row, so bells and unread keys of one case cannot count in the next.
    testing::BareContext t;
    for (Key key : c.keys) t.con.Key(key);
    EXPECT_EQ(ChooseReportOutput(t.ctx, c.title), c.result) << c.title << " " << c.keys.size();
    EXPECT_EQ(t.con.Bells(), c.bells) << c.title;
    // An empty queue shows the call read its whole script; an answer accepted too early would
    // leave keys behind.
    EXPECT_EQ(t.con.KeysLeft(), 0u) << c.title;
  }
}

TEST(ChooseReportOutput, TheBoxItsHeadingAndThePageQuestion) {
  // The column follows from the length of the heading: "Print Selective Dates" has 21 characters
  // and fills 51-71, "Print Events" has 12 and fills 56-67, so both are centred near column 61.
  struct Case {
    const char* title;
    int col;
  };
  for (const Case& c : {Case{"Selective Dates", 51}, Case{"Events", 56}}) {
    testing::BareContext t;
    // No key is queued, so the call stops at its first wait and the box can be examined while it
    // is still on the screen.
    ASSERT_TRUE(testing::StopsForAKey([&] { ChooseReportOutput(t.ctx, c.title); }));
    const std::string heading = "Print " + std::string(c.title);
    EXPECT_EQ(t.con.TextAt(12, c.col, static_cast<int>(heading.size())), heading) << t.con.Screen();
    EXPECT_EQ(t.con.GetCell(12, c.col).attr, Attr(4, 15));
    // Opposite corners of the frame: the box takes rows 10-20 and columns 40-80, the area that Esc
    // must blank.
    EXPECT_EQ(t.con.GetCell(10, 40).ch, 177);
    EXPECT_EQ(t.con.GetCell(20, 80).ch, 177);
    EXPECT_EQ(t.con.TextAt(14, 48, 14), "Print HardCopy");
    EXPECT_EQ(t.con.TextAt(16, 48, 18), "Display on Monitor");
    EXPECT_EQ(t.con.GetCell(14, 48).attr, Attr(4, 15)) << "P stands out";
    EXPECT_EQ(t.con.GetCell(14, 49).attr, Attr(9, 15));
    EXPECT_EQ(t.con.GetCell(16, 48).attr, Attr(4, 15)) << "D stands out";
    EXPECT_EQ(t.con.TextAt(18, 57, 11), "ESC to Exit");
    EXPECT_FALSE(t.con.CursorVisible());
  }

  testing::BareContext t;
  // P is consumed by the first question, so this time the call stops in the page question.
  t.con.Key(Key::Char('p'));
  ASSERT_TRUE(testing::StopsForAKey([&] { ChooseReportOutput(t.ctx, "Selective Dates"); }));
  // The second question is drawn inside the same frame, so the text of the first must be wiped: 32
  // columns from 48 end at 79, just short of the border at 80.
  EXPECT_EQ(t.con.TextAt(14, 48, 32), Blanks(32)) << t.con.Screen();
  EXPECT_EQ(t.con.TextAt(15, 48, 30), "Separate page for each day . .");
  EXPECT_EQ(t.con.TextAt(16, 51, 13), "(Y)es (N)o  ?");
  // The text starts at column 51 with a bracket, which puts Y at 52 and N at 58; the bracket at 53
  // keeps the ordinary colour.
  EXPECT_EQ(t.con.GetCell(16, 52).attr, Attr(4, 15));
  EXPECT_EQ(t.con.GetCell(16, 58).attr, Attr(4, 15));
  EXPECT_EQ(t.con.GetCell(16, 53).attr, Attr(9, 15));
  EXPECT_EQ(t.con.TextAt(18, 48, 32), Blanks(32)) << "the first ESC to Exit is gone";
  EXPECT_EQ(t.con.TextAt(19, 53, 11), "ESC to Exit");
}

TEST(ChooseReportOutput, EscBlanksTheBoxArea) {
  // Esc must clean up from either question, so both ways out are run.
  for (std::vector<Key> keys : {std::vector<Key>{k::Esc}, std::vector<Key>{Key::Char('P'), k::Esc}}) {
    testing::BareContext t;
    SetColour(t.ctx, 14, 1);
    ClearScreen(t.ctx);
    // Marks just outside the box, one row under it and one column to its left, show that the
    // blanking does not reach too far.
    PrintAt(t.ctx, 21, 40, "below");
    PrintAt(t.ctx, 15, 39, "<");
    for (Key key : keys) t.con.Key(key);
    EXPECT_EQ(ChooseReportOutput(t.ctx, "Selective Dates"), kOutputCancelled);
    for (int row = 10; row <= 20; ++row) {
      // 41 blanks from column 40 cover the full width, both borders included.
      EXPECT_EQ(t.con.TextAt(row, 40, 41), Blanks(41)) << row;
      EXPECT_EQ(t.con.GetCell(row, 60).attr, Attr(14, 1)) << row;
    }
    EXPECT_EQ(t.con.TextAt(21, 40, 5), "below");
    EXPECT_EQ(t.con.TextAt(15, 39, 1), "<");
  }
}

TEST(ChooseReportOutput, MonochromeAccentsTheLetters) {
  testing::BareContext t;
  // Set before the box is drawn, since the colours are chosen from it: the letters become 15 on 0,
  // the reverse of the 0 on 15 around them.
  t.ctx.AdapterType = "MDA";
  ASSERT_TRUE(testing::StopsForAKey([&] { ChooseReportOutput(t.ctx, "Events"); }));
  EXPECT_EQ(t.con.GetCell(14, 48).attr, Attr(15, 0));
  EXPECT_EQ(t.con.GetCell(16, 48).attr, Attr(15, 0));
  EXPECT_EQ(t.con.GetCell(14, 49).attr, Attr(0, 15));
}

// The box at (top, left) spans rows top..top+6 and columns left..left+35;
// after a key, exactly that area is blanked in (14, 1).
TEST(ShowPrinterError, TheBoxAtItsPositionAndItsBlankingAfterAKey) {
  for (int top : {13, 14, 15}) {
    testing::BareContext t;
    // Deliberately not (14, 1): the attribute checks below then pass only if the blanking sets its
    // own colour.
    SetColour(t.ctx, 7, 0);
    // The dots make each cell touched outside the box visible.
    for (int row = 1; row <= 24; ++row) PrintAt(t.ctx, row, 1, std::string(80, '.'));
    ASSERT_TRUE(testing::StopsForAKey([&] { ShowPrinterError(t.ctx, top, 40); }));
    EXPECT_EQ(t.con.Bells(), 1);
    EXPECT_EQ(t.con.GetCell(top, 40).ch, 177) << t.con.Screen();
    EXPECT_EQ(t.con.GetCell(top + 6, 75).ch, 177);
    EXPECT_EQ(t.con.TextAt(top, 76, 1), ".");
    EXPECT_EQ(t.con.TextAt(top + 1, 45, 19), "Printer malfunction");
    EXPECT_EQ(t.con.GetCell(top + 1, 45).attr, Attr(4, 15));
    EXPECT_EQ(t.con.TextAt(top + 3, 45, 26), "Please correct and restart");
    EXPECT_EQ(t.con.TextAt(top + 4, 45, 24), "   your print operation.");
    EXPECT_EQ(t.con.TextAt(top + 5, 45, 25), "Press any key to continue");
    EXPECT_EQ(t.con.GetCell(top + 5, 45).attr, Attr(9, 15));

    // The first call was stopped at its wait, so the box is shown again, now with a key to let it
    // finish.
    t.con.Key(Key::Char('x'));
    ShowPrinterError(t.ctx, top, 40);
    for (int row = top; row <= top + 6; ++row) {
      EXPECT_EQ(t.con.TextAt(row, 40, 36), Blanks(36)) << row;
      EXPECT_EQ(t.con.GetCell(row, 40).attr, Attr(14, 1));
      EXPECT_EQ(t.con.TextAt(row, 39, 1), ".");
      EXPECT_EQ(t.con.TextAt(row, 76, 1), ".");
    }
    EXPECT_EQ(t.con.TextAt(top - 1, 40, 1), ".");
    EXPECT_EQ(t.con.TextAt(top + 7, 40, 1), ".");
    // The caller's 7 on 0 is not put back; whoever prints next does so in 14 on 1.
    EXPECT_EQ(t.con.Foreground(), 14);
    EXPECT_EQ(t.con.Background(), 1);
  }
}

TEST(ReportStream, AnUnknownDeviceIsRefused) {
  testing::BareContext t;
  EXPECT_THROW(ReportStream(t.ctx, "COM1:"), platform::ProgramError);
}

TEST(ReportStream, PaperGetsPlainLinesAndFormFeeds) {
  testing::TempDir dir;
  // With no printer named, the job goes to LPT1.PRN, the file read back below.
  testing::PrinterSetting setting;
  testing::BareContext t;
  {
    ReportStream out(t.ctx, platform::kPrinterDevice);
    EXPECT_FALSE(out.IsScreen());
    out.WriteLine("  Jan,  1992", LineStyle::kHeading);
    // On paper the page end is the first form feed of the expected bytes, and the result is false
    // because no Esc can be given.
    EXPECT_FALSE(out.EndPage());
    out.WriteLine("");
    out.FormFeed();
    out.Close();
  }
  EXPECT_EQ(testing::PrintedText("LPT1.PRN"), "  Jan,  1992\r\n\f\r\n\f");
  EXPECT_EQ(t.con.KeysRead(), 0) << "paper never waits for a key";
}

// The frame: the title bar, rows 3-23 scrolling, styled lines, a pause at
// each page end after which printing starts again at row 4, and the whole
// screen given back when the stream goes.
TEST(ReportStream, TheScreenFrameScrollsPausesAndIsGivenBack) {
  testing::BareContext t;
  // This call sets the scrolling window, so it comes before the stream that prints into it.
  DrawReportScreen(t.ctx);
  EXPECT_EQ(t.con.Line(1), "\u2302  ESC to Exit" + Blanks(21) + "P E L M" + Blanks(37) + "\u2302");
  EXPECT_EQ(t.con.GetCell(1, 40).attr, Attr(14, 12));
  EXPECT_EQ(t.con.WindowTop(), 3);
  EXPECT_EQ(t.con.WindowBottom(), 23);
  {
    ReportStream out(t.ctx, kScreenDevice);
    EXPECT_TRUE(out.IsScreen());
    out.WriteLine("  Jan,  1992", LineStyle::kHeading);
    out.WriteLine("     Wedensday, 1st", LineStyle::kDay);
    out.WriteLine("      9:30", LineStyle::kText);
    EXPECT_EQ(t.con.Line(3), "  Jan,  1992");
    // Each cell checked is the first after the line's indent: column 3 after two blanks, 6 after
    // five, 7 after six.
    EXPECT_EQ(t.con.GetCell(3, 3).attr, Attr(12, 1));
    EXPECT_EQ(t.con.GetCell(4, 6).attr, Attr(11, 1));
    EXPECT_EQ(t.con.GetCell(5, 7).attr, Attr(14, 1));
    for (int i = 1; i <= 21; ++i) out.WriteLine("line " + std::to_string(i));
    EXPECT_EQ(t.con.Line(23), "") << "the window scrolled; its last row is fresh";
    EXPECT_EQ(t.con.Line(22), "line 21");
    EXPECT_EQ(t.con.Line(2), "");
    EXPECT_EQ(t.con.Line(1).substr(0, 3), "\u2302") << "the title bar stays";

    // One key for each of the two page ends below: any key but Esc goes on, Esc makes EndPage
    // return true.
    t.con.Keys({Key::Char('x'), k::Esc});
    EXPECT_FALSE(out.EndPage());
    for (int row = 3; row <= 23; ++row) EXPECT_EQ(t.con.Line(row), "") << row;
    out.WriteLine("next page");
    EXPECT_EQ(t.con.Line(4), "next page");
    EXPECT_TRUE(out.EndPage()) << "Esc is told to the caller";
    EXPECT_EQ(t.con.Line(4), "");
    EXPECT_FALSE(t.con.CursorVisible());
  }
  // Checked after the inner block, because it is the stream's destructor that widens the window to
  // the full 25 rows again.
  EXPECT_EQ(t.con.WindowTop(), 1);
  EXPECT_EQ(t.con.WindowBottom(), 25);
}

}  // namespace
}  // namespace pelm

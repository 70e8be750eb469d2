// The cell model every back end shares, seen through the headless console:
// printing, wrapping, the text window, colours, the cursor and the keys.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/error.h"
#include "platform/headless_console.h"

namespace pelm::platform {
namespace {

// Marks every row with its number ("r01" ... "r25") in colours (7, 0).
void MarkRows(HeadlessConsole& con) {
  con.SetColours(7, 0);
  // Every mark is three characters wide (9 gives "r09", 10 gives "r10"), so a test can tell from
  // the text alone which row has moved where. The colours stay at (7, 0) and the cursor stays on
  // row 25, so tests set their own afterwards.
  for (int r = 1; r <= kRows; ++r) con.PrintAt(r, 1, (r < 10 ? "r0" : "r") + std::to_string(r));
}

TEST(Console, PrintsAtTheCursorInTheCurrentColours) {
  HeadlessConsole con;
  con.SetColours(14, 1);
  con.PrintAt(5, 10, "Hello");
  con.SetColours(4, 15);
  con.Print("!");
  EXPECT_EQ(con.TextAt(5, 10, 6), "Hello!");
  // A cell keeps the colours it was printed in: the later SetColours(4, 15) affects the "!" but
  // not the "H".
  EXPECT_EQ(con.GetCell(5, 10), (Cell{'H', Attr(14, 1)}));
  EXPECT_EQ(con.GetCell(5, 15), (Cell{'!', Attr(4, 15)}));
  EXPECT_EQ(con.GetCell(5, 15).Foreground(), 4);
  EXPECT_EQ(con.GetCell(5, 15).Background(), 15);
  EXPECT_EQ(con.GetCell(5, 16), (Cell{' ', Attr(7, 0)}));  // untouched
  EXPECT_EQ(con.CursorRow(), 5);
  EXPECT_EQ(con.CursorCol(), 16);
}

TEST(Console, TextPastColumn80ContinuesOnTheNextRow) {
  HeadlessConsole con;
  con.PrintAt(5, 76, "abcdefgh");
  // Columns 76 to 80 hold five characters, so "fgh" starts at column 1 of row 6 and leaves the
  // cursor at column 4.
  EXPECT_EQ(con.TextAt(5, 76, 5), "abcde");
  EXPECT_EQ(con.TextAt(6, 1, 3), "fgh");
  EXPECT_EQ(con.CursorRow(), 6);
  EXPECT_EQ(con.CursorCol(), 4);
}

TEST(Console, ClearScreenUsesTheCurrentColoursAndHomesTheCursor) {
  HeadlessConsole con;
  MarkRows(con);
  con.SetColours(14, 1);
  con.ClearScreen();
  // ASSERT stops at the first wrong cell; EXPECT could report every cell of the screen.
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) ASSERT_EQ(con.GetCell(r, c), (Cell{' ', Attr(14, 1)})) << r << "," << c;
  EXPECT_EQ(con.CursorRow(), 1);
  EXPECT_EQ(con.CursorCol(), 1);
}

// The report display: a text window of rows 3-23.
TEST(Console, TextWindowScrollsOnlyItsOwnRows) {
  HeadlessConsole con;
  MarkRows(con);
  con.SetTextWindow(3, 23);
  // Setting the window also moves the cursor, to column 1 of the window's first row.
  EXPECT_EQ(con.CursorRow(), 3);
  EXPECT_EQ(con.CursorCol(), 1);
  con.SetColours(14, 1);
  con.Locate(23, 1);
  con.Print("last");
  con.NewLine();  // at the last row: the window scrolls
  con.Print("new");
  EXPECT_EQ(con.Line(1), "r01");
  EXPECT_EQ(con.Line(2), "r02");
  // The scroll drops "r03" and moves rows 4-23 up by one, so "r22" lands on row 21. "last" had
  // overwritten "r23", and so it is what row 22 shows.
  EXPECT_EQ(con.Line(3), "r04");
  EXPECT_EQ(con.Line(21), "r22");
  EXPECT_EQ(con.Line(22), "last");
  EXPECT_EQ(con.Line(23), "new");
  EXPECT_EQ(con.Line(24), "r24");
  EXPECT_EQ(con.Line(25), "r25");
  // The row scrolled in is blank in the current colours.
  EXPECT_EQ(con.GetCell(23, 80), (Cell{' ', Attr(14, 1)}));
  EXPECT_EQ(con.CursorRow(), 23);
  EXPECT_EQ(con.CursorCol(), 4);
}

TEST(Console, TextWrappingPastTheWindowsLastRowScrollsIt) {
  HeadlessConsole con;
  MarkRows(con);
  con.SetTextWindow(3, 23);
  con.Locate(23, 78);
  con.Print("xyz!");
  // "r23" fills columns 1-3, 74 blanks fill 4-77 and "xyz" fills 78-80. The "!" then needs a new
  // row, which scrolls all of this from row 23 to row 22.
  EXPECT_EQ(con.Line(22), "r23" + std::string(74, ' ') + "xyz");
  EXPECT_EQ(con.Line(23), "!");
  EXPECT_EQ(con.Line(3), "r04");
  EXPECT_EQ(con.Line(24), "r24");
}

TEST(Console, FillingColumn80OfTheWindowsLastRowDoesNotScroll) {
  // Wrapping is lazy: a frame drawn along the bottom row stays put.
  HeadlessConsole con;
  MarkRows(con);
  con.SetTextWindow(3, 23);
  con.Locate(23, 71);
  con.Print("0123456789");
  EXPECT_EQ(con.Line(3), "r03");
  EXPECT_EQ(con.TextAt(23, 71, 10), "0123456789");
  EXPECT_EQ(con.CursorRow(), 23);
  // The cursor reports column 80, not 81, while the wrap is pending, so its position alone does
  // not show that the next character will wrap.
  EXPECT_EQ(con.CursorCol(), 80);
  // Only the next character moves on (and so scrolls).
  con.Print("+");
  EXPECT_EQ(con.Line(3), "r04");
  EXPECT_EQ(con.Line(23), "+");
  // The same at the bottom right of the whole screen.
  HeadlessConsole full;
  // No text window is set here, so a scroll would move the whole screen and row 1 would lose
  // "r01".
  MarkRows(full);
  full.Locate(25, 80);
  full.Print("#");
  EXPECT_EQ(full.Line(1), "r01");
  EXPECT_EQ(full.GetCell(25, 80).ch, '#');
}

TEST(Console, FormFeedClearsTheWindowOnly) {
  HeadlessConsole con;
  MarkRows(con);
  con.SetTextWindow(3, 23);
  con.SetColours(14, 1);
  con.Locate(10, 5);
  con.Print("before");
  con.FormFeed();
  con.Print("after");
  EXPECT_EQ(con.Line(2), "r02");
  EXPECT_EQ(con.Line(3), "after");
  for (int r = 4; r <= 23; ++r) EXPECT_EQ(con.Line(r), "") << r;
  // MarkRows left row 23 in (7, 0), so this cell shows that the form feed fills with the current
  // colours and does more than erase the text.
  EXPECT_EQ(con.GetCell(23, 1), (Cell{' ', Attr(14, 1)}));
  EXPECT_EQ(con.Line(24), "r24");
  EXPECT_EQ(con.CursorRow(), 3);
  EXPECT_EQ(con.CursorCol(), 6);
}

// A control code in a stored text (an imported field, say) is shown as its
// character; it never clears or moves anything.
TEST(Console, ControlCodesInTextAreShownNotObeyed) {
  HeadlessConsole con;
  MarkRows(con);
  con.Locate(10, 5);
  con.Print("a\fb\rc\nd\a" "e");
  // Nine bytes take nine cells, columns 5 to 13, which puts the cursor at column 14.
  EXPECT_EQ(con.TextAt(10, 5, 9), "a\fb\rc\nd\a" "e");
  EXPECT_EQ(con.Line(9), "r09");
  EXPECT_EQ(con.Line(11), "r11");
  EXPECT_EQ(con.CursorCol(), 14);
}

TEST(Console, NewLineBelowTheWindowMovesDownWithoutScrolling) {
  HeadlessConsole con;
  MarkRows(con);
  con.SetTextWindow(3, 23);
  con.Locate(24, 1);
  con.NewLine();
  EXPECT_EQ(con.CursorRow(), 25);
  con.NewLine();  // the last row of the screen, outside the window
  EXPECT_EQ(con.CursorRow(), 25);
  EXPECT_EQ(con.Line(3), "r03");
  EXPECT_EQ(con.Line(25), "r25");
}

TEST(Console, PositionsOutsideTheScreenAreClamped) {
  struct Case {
    int row, col, want_row, want_col;
  };
  // Row and column are limited separately: (-5, 40) keeps its column and becomes (1, 40).
  for (const Case& c : {Case{0, 0, 1, 1}, Case{-5, 40, 1, 40}, Case{26, 81, 25, 80}, Case{12, 200, 12, 80},
                        Case{99, -1, 25, 1}}) {
    HeadlessConsole con;
    con.Locate(c.row, c.col);
    EXPECT_EQ(con.CursorRow(), c.want_row) << c.row << "," << c.col;
    EXPECT_EQ(con.CursorCol(), c.want_col) << c.row << "," << c.col;
  }
  struct Window {
    int top, bottom, want_top, want_bottom;
  };
  // A bottom above the top is raised to it, so 10-5 becomes the single row 10. A window wholly
  // below the screen, 30-40, becomes row 25 alone.
  for (const Window& w : {Window{3, 23, 3, 23}, Window{0, 30, 1, 25}, Window{10, 5, 10, 10}, Window{30, 40, 25, 25}}) {
    HeadlessConsole con;
    con.SetTextWindow(w.top, w.bottom);
    EXPECT_EQ(con.WindowTop(), w.want_top) << w.top << "-" << w.bottom;
    EXPECT_EQ(con.WindowBottom(), w.want_bottom) << w.top << "-" << w.bottom;
  }
  HeadlessConsole con;
  // Unlike Locate, SetCell ignores a position outside the screen instead of clamping it, and
  // GetCell gives a default cell there.
  con.SetCell(0, 1, Cell{'x', 0});
  con.SetCell(26, 1, Cell{'x', 0});
  con.SetCell(1, 81, Cell{'x', 0});
  EXPECT_EQ(con.GetCell(0, 0), Cell{});
  EXPECT_EQ(con.GetCell(30, 90), Cell{});
  // These include the cells a stray write would reach: (1, 81) would land on (1, 80) if clamped,
  // or on (2, 1) if it ran on into the next row.
  for (auto [r, c] : {std::pair{1, 1}, std::pair{1, 80}, std::pair{2, 1}, std::pair{25, 80}})
    EXPECT_EQ(con.GetCell(r, c), Cell{}) << r << "," << c;
  con.SetCursorShape(-3, 12);
  EXPECT_EQ(con.CursorStart(), 0);
  EXPECT_EQ(con.CursorEnd(), 7);
}

TEST(HeadlessConsole, ReadsBackAsTextAndCountsBells) {
  HeadlessConsole con;
  con.PrintAt(2, 3, "\xC9\xCD\xBB \x7F caf\x82");
  // Line gives UTF-8 without the trailing blanks, while TextAt gives the raw code page 437 bytes
  // and Row keeps all 80 columns.
  EXPECT_EQ(con.Line(2), "  \u2554\u2550\u2557 \u2302 caf\u00E9");
  EXPECT_EQ(con.TextAt(2, 3, 3), "\xC9\xCD\xBB");
  EXPECT_EQ(con.Row(2).size(), 80u);
  EXPECT_NE(con.Screen().find(" 2|  \u2554\u2550\u2557"), std::string::npos);
  con.Bell();
  con.Bell();
  EXPECT_EQ(con.Bells(), 2);
  con.ResetBells();
  EXPECT_EQ(con.Bells(), 0);
}

// Records the order in which the console calls the hook and the back end.
class RecordingConsole : public HeadlessConsole {
 public:
  // Not owned, and used without a check: it must be set before anything flushes or reads a key.
  std::vector<std::string>* log = nullptr;
  void Flush() override { log->push_back("flush"); }

 protected:
  platform::Key ReadKey() override {
    log->push_back("read");
    return HeadlessConsole::ReadKey();
  }
};

// Writes to the same log as the console, so that one list shows the order of calls across both
// objects.
class RecordingHook : public KeyWaitHook {
 public:
  explicit RecordingHook(std::vector<std::string>& log) : log_(log) {}
  void BeforeKeyWait() override { log_.push_back("before wait"); }
  void WhilePolling() override { log_.push_back("polling"); }

 private:
  std::vector<std::string>& log_;
};

TEST(Console, WaitKeyTellsTheHookThenFlushesThenReads) {
  std::vector<std::string> log;
  RecordingConsole con;
  con.log = &log;
  RecordingHook hook(log);
  con.SetKeyWaitHook(&hook);
  // Keys and Type add to one script, read in order: F1, then 'a', then Enter for the "\r".
  con.Keys({keys::F(1)}).Type("a\r");
  EXPECT_EQ(con.WaitKey(), keys::F(1));
  EXPECT_EQ(log, (std::vector<std::string>{"before wait", "flush", "read"}));
  log.clear();
  EXPECT_EQ(con.PollKey(), Key::Char('a'));
  EXPECT_EQ(con.PollKey(), keys::Enter);
  EXPECT_EQ(con.PollKey(), std::nullopt);
  // Polling neither flushes nor announces a wait. The third poll finds the script empty and
  // returns without calling ReadKey, so it logs no "read" and KeysRead stays at 3.
  EXPECT_EQ(log, (std::vector<std::string>{"polling", "read", "polling", "read", "polling"}));
  EXPECT_EQ(con.KeysRead(), 3);
  EXPECT_EQ(con.KeysLeft(), 0u);
}

TEST(HeadlessConsole, WaitingAfterTheScriptRanOutFailsClearly) {
  HeadlessConsole con;
  con.Type("\xE9");
  // The high byte comes back as 0xE9, not as a negative number from a signed char.
  EXPECT_EQ(con.WaitKey(), Key::Char(0xE9));
  EXPECT_THROW(con.WaitKey(), KeyScriptExhausted);
  // Not a program error: no screen that traps failures may swallow it.
  try {
    // The order of the handlers is the test: if KeyScriptExhausted derived from ProgramError or
    // std::runtime_error, one of the first two would catch it and fail.
    con.WaitKey();
  } catch (const ProgramError&) {
    FAIL() << "caught as a program error";
  } catch (const std::runtime_error&) {
    FAIL() << "caught as a runtime error";
  } catch (const KeyScriptExhausted& e) {
    EXPECT_NE(std::string(e.what()).find("key script ran out"), std::string::npos);
  }
}

}  // namespace
}  // namespace pelm::platform

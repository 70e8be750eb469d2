// pelm_keytest: a small program on the terminal console, driven by the
// end-to-end tests in tmux.
//
// It draws a box of shade characters, a double-line frame, the house, the
// 16 colours and all 256 code page 437 characters, then shows every key it
// receives on row 12 as "N=<count> E <scan code> <name>" for an extended
// key or "N=<count> C <character code> <name>" for a character.
//
//   Q  ends the program (status 0)
//   P  busy work that only looks at the keyboard, counting on row 20,
//      until the next key (which is reported as usual)
//   V  shows the cursor, thin, at row 21, column 10; v hides it again
//   B  rings the bell
//   !  aborts; $ raises SIGSEGV (to show that a crash gives the terminal back)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/adapter.h"
#include "platform/console.h"
#include "platform/terminal_console.h"

namespace {

using pelm::platform::Attr;
using pelm::platform::Cell;
using pelm::platform::Console;
using pelm::platform::Key;

void Fill(Console& con, int row, int col, int count, std::uint8_t ch) {
  for (int i = 0; i < count; ++i) con.SetCell(row, col + i, Cell{ch, Attr(con.Foreground(), con.Background())});
}

void DrawScreen(Console& con) {
  con.SetColours(14, 1);
  con.ClearScreen();

  con.SetColours(14, 12);
  Fill(con, 1, 1, 80, ' ');
  con.PrintAt(1, 1, "\x7F");
  con.PrintAt(1, 36, "KEY TEST");
  con.PrintAt(1, 80, "\x7F");

  // A box of shade characters, rows 3-8, columns 2-21.
  con.SetColours(9, 15);
  Fill(con, 3, 2, 20, 177);
  for (int r = 4; r < 8; ++r) {
    con.PrintAt(r, 2, "\xB1");
    Fill(con, r, 3, 18, ' ');
    con.PrintAt(r, 21, "\xB1");
  }
  Fill(con, 8, 2, 20, 177);

  // A double-line frame, rows 3-8, columns 30-51, with the house inside.
  con.SetColours(15, 4);
  con.PrintAt(3, 30, "\xC9");
  Fill(con, 3, 31, 20, 205);
  con.PrintAt(3, 51, "\xBB");
  for (int r = 4; r < 8; ++r) {
    con.PrintAt(r, 30, "\xBA");
    con.PrintAt(r, 51, "\xBA");
  }
  con.PrintAt(8, 30, "\xC8");
  Fill(con, 8, 31, 20, 205);
  con.PrintAt(8, 51, "\xBC");
  con.PrintAt(5, 33, "\x7F house");

  // The palette: foregrounds on black in row 10, backgrounds in row 11.
  static const char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) {
    con.SetColours(i, 0);
    con.PrintAt(10, 1 + i, std::string(1, kHex[i]));
    con.SetColours(i == 15 ? 0 : 15, i);
    con.PrintAt(11, 1 + i, std::string(1, kHex[i]));
  }

  // Every code page 437 character, 64 to a row, in rows 15-18.
  con.SetColours(7, 0);
  for (int code = 0; code < 256; ++code)
    con.SetCell(15 + code / 64, 1 + code % 64, Cell{static_cast<std::uint8_t>(code), Attr(7, 0)});

  con.SetColours(14, 1);
  con.PrintAt(22, 1, "Adapter: " + pelm::platform::DetectAdapter(con));
  con.PrintAt(24, 1, "Q quits");
  con.PrintAt(12, 1, "N=0 waiting");
  con.Locate(25, 1);
  con.SetCursorVisible(false);
}

void Report(Console& con, int count, Key k) {
  std::string text = "N=" + std::to_string(count) + (k.extended ? " E " : " C ") + std::to_string(k.code) +
                     " " + pelm::platform::KeyName(k);
  con.SetColours(14, 1);
  Fill(con, 12, 1, 80, ' ');
  con.PrintAt(12, 1, text);
  con.Locate(25, 1);
}

// Busy work that looks at the keyboard without waiting, as a report does.
Key BusyUntilKey(Console& con) {
  for (long long i = 1;; ++i) {
    if (auto k = con.PollKey()) return *k;
    if (i % 1000 == 0) {
      con.SetColours(14, 1);
      con.PrintAt(20, 1, "busy " + std::to_string(i / 1000));
    }
    usleep(10);
  }
}

int Run(Console& con) {
  DrawScreen(con);
  int count = 0;
  for (;;) {
    Key k = con.WaitKey();
    if (k.IsChar('P')) {
      Report(con, ++count, k);
      k = BusyUntilKey(con);
    }
    if (k.IsChar('Q')) return count;
    if (k.IsChar('!')) std::abort();
    if (k.IsChar('$')) std::raise(SIGSEGV);
    if (k.IsChar('B')) con.Bell();
    Report(con, ++count, k);
    if (k.IsChar('V')) {
      con.SetCursorShape(4, 4);
      con.SetCursorVisible(true);
      con.Locate(21, 10);
    } else if (k.IsChar('v')) {
      con.SetCursorVisible(false);
    }
  }
}

}  // namespace

int main() {
  std::string why_not;
  auto console = pelm::platform::OpenTerminalConsole(why_not);
  if (!console) {
    std::fprintf(stderr, "pelm_keytest: %s\n", why_not.c_str());
    return 1;
  }
  try {
    int keys = Run(*console);
    console.reset();
    std::printf("pelm_keytest: done after %d keys\n", keys);
    return 0;
  } catch (const pelm::platform::TerminationRequest& request) {
    console.reset();
    std::fprintf(stderr, "pelm_keytest: ended by signal %d\n", request.signal());
    return 128 + request.signal();
  }
}

// The console: what stands in for the PC text screen, keyboard and speaker.
//
// The screen is a 25 x 80 buffer of cells, each a code page 437 character
// code and an attribute byte (foreground 0-15 in the low nibble, background
// 0-15 in the high nibble), exactly the PC text buffer. Every drawing routine
// of the program writes cells through this class; a back end (a real
// terminal, or the in-memory one of the tests) only shows them and supplies
// keys. Rows and columns are 1-based, as on the PC.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keys.h"

namespace pelm::platform {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

constexpr std::uint8_t Attr(int fg, int bg) {
  return static_cast<std::uint8_t>((fg & 15) | ((bg & 15) << 4));
}

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = Attr(7, 0);
  int Foreground() const { return attr & 15; }
  int Background() const { return attr >> 4; }
  bool operator==(const Cell&) const = default;
};

// Told before the console waits for a key and, during bulk work, each time
// the keyboard is looked at without waiting. The program commits its
// database transaction here.
class KeyWaitHook {
 public:
  virtual ~KeyWaitHook() = default;
  virtual void BeforeKeyWait() = 0;
  virtual void WhilePolling() = 0;
};

class Console {
 public:
  Console();
  virtual ~Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- Colours, cursor -----------------------------------------------------
  // Colours for everything printed or cleared afterwards.
  void SetColours(int fg, int bg);
  int Foreground() const { return attr_ & 15; }
  int Background() const { return attr_ >> 4; }

  // Moves the cursor; values outside the screen are clamped to it.
  void Locate(int row, int col);
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_ > kCols ? kCols : col_; }
  void SetCursorVisible(bool visible) { cursor_visible_ = visible; }
  bool CursorVisible() const { return cursor_visible_; }
  // Cursor shape as start and end scan line of the 8-line character cell;
  // the field editor asks for scan line 4 alone.
  void SetCursorShape(int start, int end);
  int CursorStart() const { return cursor_start_; }
  int CursorEnd() const { return cursor_end_; }

  // --- Output ---------------------------------------------------------------
  // Prints code page 437 text at the cursor in the current colours; the
  // cursor ends after the text. Text that passes column 80 continues on the
  // next row; passing the last row of the text window scrolls the window.
  // Every code is shown as its character, control codes included, so that a
  // stored text can never act on the screen.
  void Print(std::string_view text);
  // What a form feed written to the screen does: clears the text window in
  // the current colours and puts the cursor on its first row.
  void FormFeed();
  void PrintAt(int row, int col, std::string_view text) {
    Locate(row, col);
    Print(text);
  }
  // Moves to column 1 of the next row, scrolling the text window at its end.
  void NewLine();
  // Clears the whole screen in the current colours; cursor to row 1, col 1.
  void ClearScreen();
  // The text window: rows that scroll when printing passes the last of them
  // (rows 1-25 unless set). Setting it puts the cursor on its first row.
  void SetTextWindow(int top, int bottom);
  void ResetTextWindow() { SetTextWindow(1, kRows); }
  int WindowTop() const { return win_top_; }
  int WindowBottom() const { return win_bottom_; }

  Cell GetCell(int row, int col) const;
  void SetCell(int row, int col, Cell cell);

  // Sounds the speaker once.
  void Bell() { RingBell(); }

  // --- Keyboard -------------------------------------------------------------
  // Waits for a key. The screen is brought up to date first and the key wait
  // hook is told.
  Key WaitKey();
  // Looks at the keyboard without waiting.
  std::optional<Key> PollKey();
  void SetKeyWaitHook(KeyWaitHook* hook) { hook_ = hook; }

  // --- Back end -------------------------------------------------------------
  // True when the display shows colours (a colour adapter).
  virtual bool HasColour() const = 0;
  // Brings the display up to date with the cells.
  virtual void Flush() = 0;

 protected:
  virtual void RingBell() = 0;
  virtual Key ReadKey() = 0;                   // blocks until a key
  virtual std::optional<Key> TryReadKey() = 0;  // never blocks

  const Cell* Cells() const { return &cells_[0][0]; }

 private:
  void PutChar(std::uint8_t ch);
  void ScrollWindow();
  void ClearRows(int top, int bottom);

  Cell cells_[kRows][kCols];
  std::uint8_t attr_ = Attr(7, 0);
  int row_ = 1;
  int col_ = 1;  // kCols + 1 means "wrap before the next character"
  bool cursor_visible_ = false;
  int cursor_start_ = 6;
  int cursor_end_ = 7;
  int win_top_ = 1;
  int win_bottom_ = kRows;
  KeyWaitHook* hook_ = nullptr;
};

}  // namespace pelm::platform

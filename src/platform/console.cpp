// The cell buffer, cursor and text window shared by every console back end.
#include "platform/console.h"

#include <algorithm>

namespace pelm::platform {

Console::Console() {
  ClearRows(1, kRows);
}

void Console::SetColours(int fg, int bg) { attr_ = Attr(fg, bg); }

void Console::Locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
}

void Console::SetCursorShape(int start, int end) {
  cursor_start_ = std::clamp(start, 0, 7);
  cursor_end_ = std::clamp(end, 0, 7);
}

Cell Console::GetCell(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return Cell{};
  return cells_[row - 1][col - 1];
}

void Console::SetCell(int row, int col, Cell cell) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  cells_[row - 1][col - 1] = cell;
}

void Console::ClearRows(int top, int bottom) {
  for (int r = top; r <= bottom; ++r)
    for (int c = 1; c <= kCols; ++c) cells_[r - 1][c - 1] = Cell{' ', attr_};
}

void Console::ClearScreen() {
  ClearRows(1, kRows);
  row_ = 1;
  col_ = 1;
}

void Console::SetTextWindow(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, top, kRows);
  win_top_ = top;
  win_bottom_ = bottom;
  row_ = top;
  col_ = 1;
}

void Console::ScrollWindow() {
  for (int r = win_top_; r < win_bottom_; ++r)
    std::copy(cells_[r], cells_[r] + kCols, cells_[r - 1]);
  ClearRows(win_bottom_, win_bottom_);
}

void Console::NewLine() {
  col_ = 1;
  if (row_ == win_bottom_) {
    ScrollWindow();
  } else if (row_ < kRows) {
    ++row_;
  }
}

// Wrapping is lazy: printing in column 80 leaves the cursor "past the end",
// and only the next character moves to the next row. So a frame drawn along
// the last row of the window does not scroll it.
void Console::PutChar(std::uint8_t ch) {
  if (col_ > kCols) NewLine();
  cells_[row_ - 1][col_ - 1] = Cell{ch, attr_};
  ++col_;
}

void Console::Print(std::string_view text) {
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
}

void Console::FormFeed() {
  ClearRows(win_top_, win_bottom_);
  row_ = win_top_;
  col_ = 1;
}

Key Console::WaitKey() {
  if (hook_) hook_->BeforeKeyWait();
  Flush();
  return ReadKey();
}

std::optional<Key> Console::PollKey() {
  if (hook_) hook_->WhilePolling();
  return TryReadKey();
}

}  // namespace pelm::platform

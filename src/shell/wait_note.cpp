// The note of a change that waits for a reader, on row 25.
#include "shell/wait_note.h"

#include <string_view>

namespace pelm {

namespace {
constexpr int kRow = platform::kRows;
}  // namespace

void ReadersWaitNote::WaitingForReaders() noexcept {
  if (shown_) return;
  shown_ = true;
  const std::string_view text = kText;
  for (int col = 1; col <= platform::kCols; ++col) {
    const platform::Cell cell = console_.GetCell(kRow, col);
    kept_[static_cast<std::size_t>(col - 1)] = cell;
    // The row's own background, with a foreground that shows on it.
    const int bg = cell.Background();
    const int fg = bg == 7 || bg == 15 ? 0 : 15;
    const std::size_t at = static_cast<std::size_t>(col - 1);
    const std::uint8_t ch = at < text.size() ? static_cast<std::uint8_t>(text[at]) : ' ';
    console_.SetCell(kRow, col, {ch, platform::Attr(fg, bg)});
  }
  console_.Flush();
}

void ReadersWaitNote::DoneWaiting() noexcept {
  if (!shown_) return;
  shown_ = false;
  for (int col = 1; col <= platform::kCols; ++col) console_.SetCell(kRow, col, kept_[static_cast<std::size_t>(col - 1)]);
  console_.Flush();
}

}  // namespace pelm

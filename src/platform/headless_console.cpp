/*
 * Plays queued keys to the program in the order they were scripted and turns the cell grid back
 * into text. Both read calls take from the same queue, and differ only when it is empty.
 */
#include "platform/headless_console.h"

#include "platform/cp437.h"

namespace pelm::platform {

HeadlessConsole& HeadlessConsole::Keys(std::initializer_list<platform::Key> keys) {
  script_.insert(script_.end(), keys.begin(), keys.end());
  return *this;
}

HeadlessConsole& HeadlessConsole::Type(std::string_view text) {
  // Through unsigned char, so byte 0x82 becomes code 130, not a negative one.
  for (char c : text) script_.push_back(platform::Key::Char(static_cast<unsigned char>(c)));
  return *this;
}

platform::Key HeadlessConsole::ReadKey() {
  if (script_.empty()) throw KeyScriptExhausted();
  platform::Key k = script_.front();
  script_.pop_front();
  ++keys_read_;
  return k;
}

std::optional<platform::Key> HeadlessConsole::TryReadKey() {
  if (script_.empty()) return std::nullopt;
  return ReadKey();
}

std::string HeadlessConsole::Row(int row) const { return TextAt(row, 1, kCols); }

std::string HeadlessConsole::TextAt(int row, int col, int length) const {
  std::string s;
  // Stops at the right edge, so a length that runs past it gives a shorter string.
  for (int c = col; c < col + length && c <= kCols; ++c) s.push_back(static_cast<char>(GetCell(row, c).ch));
  return s;
}

std::string HeadlessConsole::Line(int row) const {
  std::string s = Row(row);
  // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return Cp437ToUtf8(s);
}

std::string HeadlessConsole::Screen() const {
  std::string s;
  for (int r = 1; r <= kRows; ++r) {
    s += (r < 10 ? " " : "") + std::to_string(r) + "|" + Line(r) + "\n";
  }
  return s;
}

}  // namespace pelm::platform

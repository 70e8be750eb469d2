// The in-memory console of the tests: scripted keys, counted bells and a
// screen that can be read back as text or cell by cell.
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace pelm::platform {

// Thrown when the program waits for a key after the script has run out, so
// that a test ends with a clear failure instead of hanging. It is not a
// program error: no screen of the program catches it.
class KeyScriptExhausted : public std::logic_error {
 public:
  KeyScriptExhausted() : std::logic_error("the key script ran out while the program waited for a key") {}
};

class HeadlessConsole : public Console {
 public:
  explicit HeadlessConsole(bool colour = true) : colour_(colour) {}

  // --- The key script -----------------------------------------------------
  HeadlessConsole& Keys(std::initializer_list<Key> keys);
  HeadlessConsole& Key(platform::Key key) { return Keys({key}); }
  // Each character of the text as one key ("\r" is Enter).
  HeadlessConsole& Type(std::string_view text);
  std::size_t KeysLeft() const { return script_.size(); }
  int KeysRead() const { return keys_read_; }

  // --- What the program did -----------------------------------------------
  int Bells() const { return bells_; }
  void ResetBells() { bells_ = 0; }

  // Row r as 80 code page 437 bytes.
  std::string Row(int row) const;
  // Row r as UTF-8 text, trailing blanks removed.
  std::string Line(int row) const;
  // The 25 lines as UTF-8 text, for failure messages.
  std::string Screen() const;
  // Text of `length` cells from (row, col), as code page 437 bytes.
  std::string TextAt(int row, int col, int length) const;

  bool HasColour() const override { return colour_; }
  void Flush() override {}

 protected:
  void RingBell() override { ++bells_; }
  platform::Key ReadKey() override;
  std::optional<platform::Key> TryReadKey() override;

 private:
  bool colour_;
  std::deque<platform::Key> script_;
  int bells_ = 0;
  int keys_read_ = 0;
};

}  // namespace pelm::platform

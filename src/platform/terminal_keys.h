// Turns the bytes a terminal sends for a key press into PC key codes.
//
// The decoder is a pure function of the bytes read so far: it names the key
// they begin with and how many bytes that key took, says that the bytes can
// be skipped (a sequence for a key the PC keyboard does not have, or bytes
// that are no character), or says that they are the start of
// a longer sequence whose rest may still be on its way. The terminal back
// end decides, after a short pause without input, that nothing more will
// follow; that is how a lone Esc is told from the start of a sequence.
//
// It reads, beyond the sequences a terminal description (terminfo) teaches
// it:
//   * CSI and SS3 sequences of xterm, the Linux console, rxvt, tmux and
//     screen, with xterm's modifier parameter (ESC [ 15 ; 3 ~ is ALT+F5);
//   * Alt as an Esc prefix (ESC g is ALT+G), including Esc before a whole
//     sequence (ESC ESC [ 15 ~ is ALT+F5 too);
//   * UTF-8 characters, which arrive as their code page 437 code or, for a
//     character without one, as its nearest form (KeyOfCharacter); when
//     the input is not UTF-8, bytes 128-255 are Alt with the low seven bits.
// It also supplies the alternatives for keys that terminal emulators often
// keep for themselves: Esc followed by 1 ... 9, 0 is F1 ... F10; Ctrl+F5 /
// Ctrl+F6 / Ctrl+F10 and Shift+F5 / Shift+F6 / Shift+F10 are ALT+F5 /
// ALT+F6 / ALT+F10; Esc followed by Tab is Shift+Tab.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keys.h"

namespace pelm::platform {

class TerminalKeyDecoder {
 public:
  enum class Outcome {
    kKey,       // `key` is the key; it took `length` bytes
    kSkip,      // the first `length` bytes mean nothing to the program
    kNeedMore,  // the bytes are the start of a longer sequence
  };
  struct Result {
    Outcome outcome = Outcome::kNeedMore;
    Key key{};
    std::size_t length = 0;
  };

  // `utf8`: the terminal sends UTF-8 characters; otherwise bytes 128-255
  // are keys pressed with Alt (8-bit meta).
  explicit TerminalKeyDecoder(bool utf8) : utf8_(utf8) {}

  // Teaches a sequence from the terminal's description. Such sequences take
  // precedence over the built-in reading; an empty one is ignored.
  void AddSequence(std::string_view bytes, Key key);

  // Decodes the first key of `bytes`, which must not be empty. With
  // `more_may_follow` the result may be kNeedMore; without it the bytes are
  // taken as all there is (a lone ESC is then the Esc key) and the result
  // always uses at least one byte.
  Result Decode(std::string_view bytes, bool more_may_follow) const;

 private:
  Result DecodeEscape(std::string_view bytes, bool more) const;
  Result DecodeCsi(std::string_view bytes, bool more) const;
  Result DecodeSs3(std::string_view bytes, bool more) const;
  Result DecodeUtf8(std::string_view bytes, bool more) const;

  bool utf8_;
  std::vector<std::pair<std::string, Key>> sequences_;
};

// The key for ALT plus a character as the PC reports it: letters with their
// scan codes (ALT+G 34), digits as the F-key alternatives (ALT+1 is F1,
// ALT+0 is F10) and the punctuation keys that have an ALT scan code.
std::optional<Key> AltKeyFor(int ch);

}  // namespace pelm::platform

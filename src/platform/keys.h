// Keys as the PC keyboard delivers them: a character code, or an extended
// key told apart by its scan code. Every back end turns what it reads into
// these codes, so the program never sees terminal sequences.
//
// A character typed beyond code page 437 arrives as the imports turn it: a
// letter of another script in Latin letters, any other character as its
// nearest form; one character as that character's key ("–" is "-"),
// several as one text key that types them together ("€" is "EUR", "张"
// "Zhang").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelm::platform {

// The most characters a text key holds: the longest nearest forms take
// six ("⅒" is " 1/10 ").
inline constexpr std::size_t kMaxTextKey = 7;

struct Key {
  bool extended = false;  // true: `code` is a scan code (F1 59 ... F10 68 ...)
  int code = 0;           // character code 0-255, the scan code, or kTextCode
  // The characters of a text key, code page 437; none for a typed character
  // that has no form there at all, a key that can only be refused.
  std::array<char, kMaxTextKey> text{};
  std::uint8_t text_length = 0;

  // The code of a text key: no character code, so that a screen that reads
  // single keys takes it for no key it knows.
  static constexpr int kTextCode = 256;

  static constexpr Key Char(int c) {
    Key k;
    k.code = c;
    return k;
  }
  static constexpr Key Ext(int scan) {
    Key k;
    k.extended = true;
    k.code = scan;
    return k;
  }
  // A text key of the code page 437 characters `cp437`; one of more than
  // kMaxTextKey characters holds none.
  static constexpr Key Text(std::string_view cp437) {
    Key k;
    k.code = kTextCode;
    if (cp437.size() <= kMaxTextKey) {
      for (std::size_t i = 0; i < cp437.size(); ++i) k.text[i] = cp437[i];
      k.text_length = static_cast<std::uint8_t>(cp437.size());
    }
    return k;
  }
  constexpr bool IsText() const { return !extended && code == kTextCode; }
  constexpr std::string_view TextTyped() const { return {text.data(), text_length}; }

  // The last character code of the key as the PC reports it: the character
  // itself, or the scan code of an extended key (F1 and ";" both give 59).
  constexpr int LastCode() const { return code; }
  constexpr bool IsChar(int c) const { return !extended && code == c; }
  constexpr bool IsExt(int scan) const { return extended && code == scan; }
  constexpr bool operator==(const Key&) const = default;
};

// A readable name for tests and diagnostics ("F1", "Enter", "'a'").
std::string KeyName(Key k);

// The key of one typed character `c` beyond ASCII (U+0080 on): its code
// page 437 code; for a character without one, its form as Utf8ToCp437
// gives it to the imports (Latin letters, a nearest form, "?"), one
// printable character as that character's key, several as a text key. A
// form that is empty (a combining accent) or holds a control code (the
// smileys of codes 1-31, the house of 127) makes a text key without
// characters, which every field refuses.
Key KeyOfCharacter(char32_t c);

namespace keys {
inline constexpr Key Backspace = Key::Char(8);
inline constexpr Key Tab = Key::Char(9);
inline constexpr Key Enter = Key::Char(13);
inline constexpr Key Esc = Key::Char(27);
inline constexpr Key Space = Key::Char(32);

inline constexpr int kShiftTab = 15;
inline constexpr int kAltG = 34;
inline constexpr int kAltH = 35;
inline constexpr int kAltV = 47;
inline constexpr int kF1 = 59;  // F1 59 ... F10 68
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPgUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPgDn = 81;
inline constexpr int kIns = 82;
inline constexpr int kDel = 83;
inline constexpr int kAltF5 = 108;
inline constexpr int kAltF6 = 109;
inline constexpr int kAltF10 = 113;

constexpr Key F(int n) { return Key::Ext(kF1 + n - 1); }  // F(1) ... F(10)
inline constexpr Key ShiftTab = Key::Ext(kShiftTab);
inline constexpr Key AltG = Key::Ext(kAltG);
inline constexpr Key AltH = Key::Ext(kAltH);
inline constexpr Key AltV = Key::Ext(kAltV);
inline constexpr Key Home = Key::Ext(kHome);
inline constexpr Key Up = Key::Ext(kUp);
inline constexpr Key PgUp = Key::Ext(kPgUp);
inline constexpr Key Left = Key::Ext(kLeft);
inline constexpr Key Right = Key::Ext(kRight);
inline constexpr Key End = Key::Ext(kEnd);
inline constexpr Key Down = Key::Ext(kDown);
inline constexpr Key PgDn = Key::Ext(kPgDn);
inline constexpr Key Ins = Key::Ext(kIns);
inline constexpr Key Del = Key::Ext(kDel);
inline constexpr Key AltF5 = Key::Ext(kAltF5);
inline constexpr Key AltF6 = Key::Ext(kAltF6);
inline constexpr Key AltF10 = Key::Ext(kAltF10);
}  // namespace keys

}  // namespace pelm::platform

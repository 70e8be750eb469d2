// Keys as the PC keyboard delivers them: a character code, or an extended
// key told apart by its scan code. Every back end turns what it reads into
// these codes, so the program never sees terminal sequences.
#pragma once

#include <string>

namespace pelm::platform {

struct Key {
  bool extended = false;  // true: `code` is a scan code (F1 59 ... F10 68 ...)
  int code = 0;           // character code 0-255, or the scan code

  static constexpr Key Char(int c) { return Key{false, c}; }
  static constexpr Key Ext(int scan) { return Key{true, scan}; }

  // The last character code of the key as the PC reports it: the character
  // itself, or the scan code of an extended key (F1 and ";" both give 59).
  constexpr int LastCode() const { return code; }
  constexpr bool IsChar(int c) const { return !extended && code == c; }
  constexpr bool IsExt(int scan) const { return extended && code == scan; }
  constexpr bool operator==(const Key&) const = default;
};

// A readable name for tests and diagnostics ("F1", "Enter", "'a'").
std::string KeyName(Key k);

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

/*
 * Turns keys into readable names, and a typed character into a key by way of UTF-8 and its code
 * page 437 form.
 */
#include "platform/keys.h"

#include <algorithm>

#include "platform/cp437.h"

namespace pelm::platform {

std::string KeyName(Key k) {
  // Tested first, since a text key is not extended and would come out below as "char 256".
  if (k.IsText()) return "text \"" + Cp437ToUtf8(k.TextTyped()) + "\"";
  if (!k.extended) {
    switch (k.code) {
      case 8: return "Backspace";
      case 9: return "Tab";
      case 13: return "Enter";
      case 27: return "Esc";
      case 32: return "Space";
      default:
        if (k.code > 32 && k.code < 127) return std::string("'") + static_cast<char>(k.code) + "'";
        return "char " + std::to_string(k.code);
    }
  }
  // Only extended keys get this far, so 59 is F1 here and not ";".
  if (k.code >= 59 && k.code <= 68) return "F" + std::to_string(k.code - 58);
  switch (k.code) {
    case 15: return "Shift+Tab";
    case 34: return "ALT+G";
    case 35: return "ALT+H";
    case 47: return "ALT+V";
    case 71: return "Home";
    case 72: return "Up";
    case 73: return "PgUp";
    case 75: return "Left";
    case 77: return "Right";
    case 79: return "End";
    case 80: return "Down";
    case 81: return "PgDn";
    case 82: return "Ins";
    case 83: return "Del";
    case 108: return "ALT+F5";
    case 109: return "ALT+F6";
    case 113: return "ALT+F10";
    default: return "scan " + std::to_string(k.code);
  }
}

Key KeyOfCharacter(char32_t c) {
  std::string utf8;
  AppendUtf8(utf8, c);
  const std::string form = Utf8ToCp437(utf8);
  const auto printable = [](char ch) {
    // Where char is signed, codes from 128 up are negative and would fail the test for 32 without
    // this cast.
    const auto code = static_cast<unsigned char>(ch);
    return code >= 32 && code != 127;
  };
  // No form at all (a combining accent gives none), or a control code.
  if (!std::all_of(form.begin(), form.end(), printable)) return Key::Text("");
  if (form.size() == 1) return Key::Char(static_cast<unsigned char>(form[0]));
  // An empty form passes all_of too and becomes a text key without characters here.
  return Key::Text(form);
}

}  // namespace pelm::platform

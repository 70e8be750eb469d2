// The one-line field editor behind every form field, and the keep-or-new
// rule by which the forms store what it returned.
//
// EditField edits a text in place on the screen, in the caller's colours,
// and ends on Enter or on a command key, which it reports through
// ctx.LastKey (F1-F10 = 1-10, Esc = 1, Up or Shift+Tab = 15, Down = 16,
// ALT+G = 34, ALT+H = 35, ALT+V = 47, ALT+F5 = 108, ALT+F10 = 113; Enter
// leaves it 0). While LastKey is not 0 it returns an empty text at once,
// without touching the screen, so a command key pressed in one field makes
// the remaining fields of a form fall through.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "shell/context.h"

namespace pelm {

// Codes of LastKey.
inline constexpr int kKeyEnter = 0;
inline constexpr int kKeyLeave = 1;  // F1 or Esc
inline constexpr int kKeyUp = 15;    // Up or Shift+Tab
inline constexpr int kKeyDown = 16;
inline constexpr int kKeyAltG = 34;
inline constexpr int kKeyAltH = 35;
inline constexpr int kKeyAltV = 47;
inline constexpr int kKeyAltF5 = 108;
inline constexpr int kKeyAltF10 = 113;

// Edits `initial` (trailing blanks removed) in the field at (row, col) of
// `max_length` characters. The result can be one character longer than the
// field: typing at the end of a full field is accepted, and the key after
// that ends the field with a bell.
std::string EditField(Context& ctx, int row, int col, int max_length, std::string_view initial);
// The same for a field that refuses some of the command keys (by their
// LastKey codes) that EditField accepts: such a key rings the bell and
// editing goes on with the text and the cursor as they were, as for a key
// the session state refuses.
std::string EditField(Context& ctx, int row, int col, int max_length, std::string_view initial,
                      std::initializer_list<int> refused);

// If `previous` is not blank and `entered` (trailing blanks removed) is
// empty, the result is `previous`; otherwise it is `entered` without
// trailing blanks. `previous` is replaced by the result as well.
std::string KeepOrNew(std::string& previous, std::string_view entered);

}  // namespace pelm

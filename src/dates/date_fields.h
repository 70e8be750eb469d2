// The dates where the screens meet them: a typed date text turned into its
// day number with its parts remembered in the context (for the long date
// shown after it), today from the clock, the long date shown, and the
// digit reader of the calendar tools. The rules themselves are in
// model/dates.h.
#pragma once

#include <string>
#include <string_view>

#include "model/dates.h"
#include "shell/context.h"

namespace pelm {

// The day number of a text that ParseDate accepted in the order of
// ctx.settings; sets ctx.dateParts.
DaySerial DateToSerial(Context& ctx, std::string_view text);

// Today from the clock, as a day number; sets ctx.dateParts.
DaySerial Today(Context& ctx);

// Blanks 26 columns at (row, col) and prints there the long date made of the
// weekday of `d` (clamped to 1..44195, as FormatDate clamps the date) and
// the day, month and year of ctx.dateParts, in the order of ctx.settings.
// Returns the weekday name.
std::string ShowLongDate(Context& ctx, int row, int col, DaySerial d);

// Reads digits, "+" and "-" echoed at (row, col) until Enter, eight at the
// most; sets ctx.DigitKey (0 Enter, 1 Esc or F1, 2 F2, 35 ALT+H) and returns
// the text (empty on a command key). Other keys beep.
std::string ReadDigits(Context& ctx, int row, int col);

}  // namespace pelm

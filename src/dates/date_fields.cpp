// The dates where the screens meet them: the parts of the last date
// remembered, today, the long date shown and the digit reader.
#include "dates/date_fields.h"

#include <algorithm>

#include "platform/keys.h"
#include "shell/screen.h"

namespace pelm {

DaySerial DateToSerial(Context& ctx, std::string_view text) {
  ctx.dateParts = DateToParts(text, ctx.settings);
  return SerialOf(ctx.dateParts);
}

DaySerial Today(Context& ctx) {
  ctx.dateParts = DayOfClock(ctx.clock.Now());
  return SerialOf(ctx.dateParts);
}

std::string ShowLongDate(Context& ctx, int row, int col, DaySerial d) {
  BlankAt(ctx, row, col, 26);
  PrintAt(ctx, row, col, LongDateText(d, ctx.dateParts, ctx.settings));
  return WeekdayName(std::clamp(d, kFirstDay, kLastDay));
}

constexpr std::size_t kLongestDigitEntry = 8;

std::string ReadDigits(Context& ctx, int row, int col) {
  ctx.DigitKey = 0;
  std::string entry;
  for (;;) {
    platform::Key key = ctx.console.WaitKey();
    if (key.extended) {
      switch (key.code) {
        case platform::keys::kF1: ctx.DigitKey = 1; return {};
        case platform::keys::kF1 + 1: ctx.DigitKey = 2; return {};
        case platform::keys::kAltH: ctx.DigitKey = 35; return {};
        default: Beep(ctx); continue;
      }
    }
    if (key == platform::keys::Enter) return entry;
    if (key == platform::keys::Esc) {
      ctx.DigitKey = 1;
      return {};
    }
    int c = key.code;
    // No entry the readers accept is longer than a date's eight characters
    // (mmddyyyy, 1-1-1992); a ninth key is refused like any other, so that
    // the echo never runs past the field over the rest of the screen, and
    // the blanking of F2 always covers it.
    if (entry.size() >= kLongestDigitEntry) {
      Beep(ctx);
    } else if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
      entry.push_back(static_cast<char>(c));
      PrintAt(ctx, row, col, entry);
    } else {
      Beep(ctx);
    }
  }
}

}  // namespace pelm

// The date calculators: days between two dates, and calendar arithmetic.
//
// Each calculation draws its box afresh, reads its fields one after another
// and shows the result; then one key decides: Esc, or any key whose last
// character code is 59 (F1, and also ";"), leaves, every other key starts a
// new calculation. A field rejects bad input with a beep and is read again.
#include "dates/calculators.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "dates/date_fields.h"
#include "model/dates.h"
#include "model/text.h"
#include "platform/keys.h"
#include "shell/field_editor.h"
#include "shell/format.h"
#include "shell/help.h"
#include "shell/screen.h"
#include "shell/windows.h"

namespace pelm {
namespace {

constexpr int kLongestDayCount = 9999;

void DrawCalculatorBox(Context& ctx, const char* first_label, const char* second_label) {
  DrawBox(ctx, 10, 28, 50, 10, 9, 15);
  SetColour(ctx, 4, 15);
  PrintAt(ctx, 11, 67, "ALT+H = Help");
  SetColour(ctx, 9, 15);
  PrintAt(ctx, 12, 30, first_label);
  PrintAt(ctx, 14, 30, second_label);
  PrintAt(ctx, 18, 30, "ESC, F1 - Exit, F2 - Start Over");
}

// Waits for the key after a result; true when it asks for a new calculation.
bool AnotherCalculation(Context& ctx) {
  SetColour(ctx, 14, 1);
  HideCursor(ctx);
  const platform::Key key = ctx.console.WaitKey();
  return !(key == platform::keys::Esc || key.LastCode() == platform::keys::kF1);
}

void LeaveCalculator(Context& ctx) {
  SetColour(ctx, 14, 1);
  ClearBox(ctx, 10, 28, 52, 10, 14, 1);
  HideCursor(ctx);
}

// --- Days between two dates ---------------------------------------------

// The first date, shown in the long date form once accepted. False when the
// user leaves.
bool ReadFirstDate(Context& ctx, DaySerial& first) {
  for (;;) {
    ctx.DigitKey = 0;
    SetColour(ctx, 9, 15);
    PrintAt(ctx, 12, 30, "First Date");
    SetColour(ctx, 4, 15);
    const std::string text = ReadDigits(ctx, 12, 44);
    switch (ctx.DigitKey) {
      case 1:
        return false;
      case 2:
        SetColour(ctx, 9, 15);
        BlankAt(ctx, 12, 30, 25);
        continue;
      case 35:
        ShowHelp(ctx, "CALD1");
        continue;
    }
    if (!ParseDate(text, ctx.settings)) {  // the echo stays until the next entry covers it
      Beep(ctx);
      continue;
    }
    first = DateToSerial(ctx, text);
    SetColour(ctx, 9, 15);
    BlankAt(ctx, 12, 30, 30);
    SetColour(ctx, 4, 15);
    PrintAt(ctx, 12, 30, FormatDate(first, ctx.settings).long_text);
    return true;
  }
}

// The second date; its echo is in the box colours, unlike the first's.
bool ReadSecondDate(Context& ctx, DaySerial& second) {
  for (;;) {
    ctx.DigitKey = 0;
    SetColour(ctx, 9, 15);
    const std::string text = ReadDigits(ctx, 14, 44);
    switch (ctx.DigitKey) {
      case 1:
        return false;
      case 2:
        BlankAt(ctx, 14, 44, 8);
        continue;
      case 35:
        ShowHelp(ctx, "CALD1");
        continue;
    }
    if (!ParseDate(text, ctx.settings)) {
      Beep(ctx);
      continue;
    }
    second = DateToSerial(ctx, text);
    return true;
  }
}

const char* DaysBetweenTemplate(DaySerial days) {
  if (days == 1) return "There is # day between the two dates.";
  if (days <= 99) return "There are ## days between the two dates.";
  if (days <= 999) return "There are ### days between the two dates.";
  if (days <= 9999) return "There are ####, days between the two dates.";
  return "There are #####, days between the two dates.";
}

void ShowDaysBetween(Context& ctx, DaySerial first, DaySerial second) {
  const DaySerial days = std::abs(second - first);
  SetColour(ctx, 9, 15);
  BlankAt(ctx, 14, 30, 30);
  SetColour(ctx, 4, 15);
  PrintAt(ctx, 14, 30, FormatDate(second, ctx.settings).long_text);
  PrintAt(ctx, 16, 30, days == 0 ? std::string("Same Date.") : FormatNumber(DaysBetweenTemplate(days), days));
}

// --- Calendar arithmetic --------------------------------------------------

bool ReadBaseDate(Context& ctx, DaySerial& base) {
  for (;;) {
    SetColour(ctx, 4, 15);
    ctx.DigitKey = 0;
    const std::string text = ReadDigits(ctx, 12, 45);
    switch (ctx.DigitKey) {
      case 1:
        return false;
      case 2:
        SetColour(ctx, 9, 15);
        BlankAt(ctx, 12, 45, 15);
        continue;
      case 35:
        ShowHelp(ctx, "CALM1");
        continue;
    }
    if (!ParseDate(text, ctx.settings)) {
      Beep(ctx);
      continue;
    }
    base = DateToSerial(ctx, text);
    SetColour(ctx, 9, 15);
    BlankAt(ctx, 12, 30, 25);
    SetColour(ctx, 4, 15);
    PrintAt(ctx, 12, 30, FormatDate(base, ctx.settings).long_text);
    return true;
  }
}

// The result line's template for a day count; null when the count has
// five or more digits.
const char* ArithmeticTemplate(long long n) {
  if (n <= -10000 || n >= 10000) return nullptr;
  if (n <= -1000) return "less ( ####, ) days is";
  if (n <= -100) return "less ( ### ) days is";
  if (n <= -1) return "less ( ## ) days is";
  if (n <= 99) return "plus ## days is";
  if (n <= 999) return "plus ### days is";
  return "plus ####, days is";
}

// Reads the number of days until it gives a date within the calendar, and
// shows that date. False when the user leaves.
bool ReadDaysAndShowResult(Context& ctx, DaySerial base) {
  for (;;) {
    ctx.LastKey = 0;
    SetColour(ctx, 4, 15);
    // Each edit starts empty: the digits of a refused count are blanked
    // first, so that the screen does not show them beside a shorter count
    // typed over them ("50000" on the screen while 5 is read).
    BlankAt(ctx, 14, 48, 6);
    const std::string text = EditField(ctx, 14, 48, 5, "");
    switch (ctx.LastKey) {
      case 0:
        break;
      case 1:
        // The key has been acted on. Left pending, it would make the first
        // field of the next form (the appointment session's date prompt)
        // fall through at once.
        ctx.LastKey = 0;
        return false;
      case 2:
        SetColour(ctx, 9, 15);
        BlankAt(ctx, 14, 48, 20);
        continue;
      case 35:
        ShowHelp(ctx, "CALM1");
        continue;
      default:  // a command key that means nothing here
        Beep(ctx);
        ctx.LastKey = 0;
        continue;
    }
    const long long n = DayCountOf(text);
    HideCursor(ctx);
    SetColour(ctx, 9, 15);
    const char* templ = ArithmeticTemplate(n);
    if (templ == nullptr) {
      Beep(ctx);
      continue;
    }
    const long long result = base + n;
    if (result < kFirstDay || result > kLastDay) {
      Beep(ctx);
      SetColour(ctx, 9, 15);
      PrintAt(ctx, 14, 30, "Number of Days - ");
      continue;
    }
    BlankAt(ctx, 14, 30, 35);
    SetColour(ctx, 4, 15);
    PrintAt(ctx, 14, 30, FormatNumber(templ, std::llabs(n)));
    PrintAt(ctx, 16, 30, FormatDate(static_cast<DaySerial>(result), ctx.settings).long_text);
    return true;
  }
}

}  // namespace

long long DayCountOf(std::string_view text) {
  // Far beyond any count the calculator accepts, and safe to convert.
  const double value = std::clamp(NumericValue(text), -1e15, 1e15);
  double whole = std::floor(value);
  const double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  long long n = static_cast<long long>(whole);
  if (!text.empty() && text.back() == '-') n = -n;
  return n;
}

void DaysBetween(Context& ctx) {
  for (;;) {
    SetColour(ctx, 14, 1);
    for (int row = 5; row <= 8; ++row) BlankAt(ctx, row, 40, 35);
    BlankAt(ctx, 10, 35, 45);
    DrawCalculatorBox(ctx, "First Date", "Second Date");
    DaySerial first = 0, second = 0;
    if (!ReadFirstDate(ctx, first) || !ReadSecondDate(ctx, second)) break;
    ShowDaysBetween(ctx, first, second);
    if (!AnotherCalculation(ctx)) break;
  }
  LeaveCalculator(ctx);
}

void CalendarArithmetic(Context& ctx) {
  for (;;) {
    SetColour(ctx, 14, 1);
    DrawCalculatorBox(ctx, "Base Date - ", "Number of Days - ");
    DaySerial base = 0;
    if (!ReadBaseDate(ctx, base) || !ReadDaysAndShowResult(ctx, base)) break;
    if (!AnotherCalculation(ctx)) break;
  }
  LeaveCalculator(ctx);
}

}  // namespace pelm

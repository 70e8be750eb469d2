// The month calendar: the month-and-year prompt and the full-screen grid.
#include "dates/month_calendar.h"

#include <algorithm>
#include <string>

#include "dates/date_fields.h"
#include "model/dates.h"
#include "model/text.h"
#include "platform/keys.h"
#include "shell/format.h"
#include "shell/help.h"
#include "shell/screen.h"
#include "shell/windows.h"

namespace pelm {
namespace {

// Code page 437 line drawing.
constexpr int kDoubleTopLeft = 201, kDoubleTopRight = 187, kDoubleBottomLeft = 200,
              kDoubleBottomRight = 188, kDoubleHorizontal = 205, kDoubleVertical = 186;
constexpr int kTopLeft = 218, kTopTee = 194, kTopRight = 191, kLeftTee = 195, kCross = 197,
              kRightTee = 180, kBottomLeft = 192, kBottomTee = 193, kBottomRight = 217,
              kHorizontal = 196, kVertical = 179;

constexpr int kGridLeft = 8;    // left bar of the first cell (Sunday, or Monday)
constexpr int kCellWidth = 9;   // bar plus 8 columns inside
constexpr int kGridRight = 71;  // the final bar

// What one display of a month needs, all derived from the entry.
struct MonthLayout {
  int month = 1, year = 1980;
  int length = 31;       // days in the month
  int start_column = 8;  // left bar of the cell that receives day 1
  int weeks = 5;         // week rows drawn
  int top = 6;           // row of the grid's top border
};

MonthLayout LayoutOf(std::string_view entry, platform::WeekStart week_start) {
  MonthLayout m;
  m.month = std::clamp(LeadingDigits(entry.substr(0, std::min<std::size_t>(2, entry.size()))), 1, 12);
  int year = entry.size() == 4 ? FullYear(LeadingDigits(entry.substr(2)))
                               : LeadingDigits(entry.size() > 2 ? entry.substr(2) : std::string_view());
  m.year = std::clamp(year, 1980, 2100);
  m.length = MonthLength(m.month, m.year);
  const int weekday = SerialOf(m.year, m.month, 1) % 7;  // 0 Monday ... 6 Sunday
  bool six;
  if (week_start == platform::WeekStart::kMonday) {
    // Monday weeks: as many rows as the month needs, at least five.
    m.start_column = kGridLeft + kCellWidth * weekday;
    six = weekday + m.length > 35;
  } else {
    m.start_column = weekday == 6 ? kGridLeft : kGridLeft + kCellWidth * (weekday + 1);
    // A Friday start always gets six rows; a Saturday start needs them for
    // a month of 30 or 31 days.
    six = weekday == 4 || (weekday == 5 && m.length >= 30);
  }
  m.weeks = six ? 6 : 5;
  m.top = six ? 5 : 6;
  return m;
}

// One line of the grid from column 8 to 71: seven cells of 8 `fill`
// characters between the given bar characters.
std::string GridLine(int left, int middle, int right, int fill) {
  std::string line = Repeat(left, 1);
  for (int cell = 1; cell <= 7; ++cell) line += Repeat(fill, 8) + Repeat(cell < 7 ? middle : right, 1);
  return line;
}

// The double frame, title bar and month title; the top line of the frame is
// broken by the title, which starts at `title_col`.
void DrawFrameAndTitles(Context& ctx, const MonthLayout& m) {
  const std::string name = kMonthShortNames[m.month];
  const std::string caption = " " + std::to_string(m.year);
  const int title_col = (80 - static_cast<int>((name + ", " + caption).size())) / 2;

  SetColour(ctx, 12, 9);
  PrintAt(ctx, 2, 1, Repeat(kDoubleTopLeft, 1) + Repeat(kDoubleHorizontal, title_col - 2));
  const std::string side = Repeat(kDoubleVertical, 1) + Blanks(78) + Repeat(kDoubleVertical, 1);
  for (int row = 3; row <= 22; ++row) PrintAt(ctx, row, 1, side);
  PrintAt(ctx, 23, 1,
          Repeat(kDoubleBottomLeft, 1) + Repeat(kDoubleHorizontal, 78) + Repeat(kDoubleBottomRight, 1));

  SetColour(ctx, 1, 15);
  BlankAt(ctx, 1, 1, 80);
  PrintAt(ctx, 1, 3, "ESC to EXIT");
  PrintAt(ctx, 1, 27, " Calendar - - Project-a-Month ");
  PrintAt(ctx, 2, title_col, " " + name + ", " + caption + " ");

  SetColour(ctx, 12, 9);
  PrintAt(ctx, 2, 82 - title_col, Repeat(kDoubleHorizontal, title_col - 2) + Repeat(kDoubleTopRight, 1));
}

// The short names from the first column on: Sunday first, or Monday first
// with Sunday last.
void DrawWeekdayHeadings(Context& ctx, const MonthLayout& m, platform::WeekStart week_start) {
  SetColour(ctx, 14, 1);
  const int first = week_start == platform::WeekStart::kMonday ? 1 : 0;
  for (int column = 0; column < 7; ++column) {
    PrintAt(ctx, m.top - 1, 11 + kCellWidth * column, kShortWeekdayNames[(first + column) % 7 + 1]);
  }
}

// A day line: the bars, blank cells, and the numbers of the days that fall
// in this week, right-aligned in the last two columns of their cells.
void DrawDayLine(Context& ctx, const MonthLayout& m, int row, int week, int& day) {
  for (int bar = kGridLeft; bar < kGridRight; bar += kCellWidth) {
    SetColour(ctx, 11, 15);
    PrintAt(ctx, row, bar, Repeat(kVertical, 1) + Blanks(8));
    if (week == 1 && bar < m.start_column) continue;
    ++day;
    if (day <= m.length) {
      SetColour(ctx, 5, 15);
      PrintAt(ctx, row, bar + 7, FormatNumber("##", day));
    }
  }
  SetColour(ctx, 11, 15);
  PrintAt(ctx, row, kGridRight, Repeat(kVertical, 1));
}

void DrawGrid(Context& ctx, const MonthLayout& m) {
  SetColour(ctx, 11, 15);
  int row = m.top;
  int day = 0;
  PrintAt(ctx, row++, kGridLeft, GridLine(kTopLeft, kTopTee, kTopRight, kHorizontal));
  for (int week = 1; week <= m.weeks; ++week) {
    SetColour(ctx, 11, 15);
    PrintAt(ctx, row++, kGridLeft, GridLine(kVertical, kVertical, kVertical, ' '));
    DrawDayLine(ctx, m, row++, week, day);
    if (week < m.weeks) PrintAt(ctx, row++, kGridLeft, GridLine(kLeftTee, kCross, kRightTee, kHorizontal));
  }
  PrintAt(ctx, row, kGridLeft, GridLine(kBottomLeft, kBottomTee, kBottomRight, kHorizontal));
}

// The date text that checks a month-and-year entry: the entry's month, the
// first day, and the entry's year, so that "0292" is checked as "020192".
std::string FirstOfMonthText(std::string_view entry) {
  std::string text(entry.substr(0, std::min<std::size_t>(2, entry.size())));
  text += "01";
  if (entry.size() > 2) text += entry.substr(2);
  return text;
}

}  // namespace

void ProjectMonth(Context& ctx) {
  ctx.DigitKey = 0;
  SetColour(ctx, 14, 1);
  DrawBox(ctx, 6, 45, 34, 13, 9, 15);
  SetColour(ctx, 4, 15);
  PrintAt(ctx, 7, 68, "ALT+H = Help");
  SetColour(ctx, 9, 15);
  PrintAt(ctx, 9, 50, "Month and Year");
  PrintAt(ctx, 16, 50, "F1 - Exit, F2 - Start Over");

  SetColour(ctx, 4, 15);
  for (;;) {
    const std::string entry = ReadDigits(ctx, 9, 65);
    switch (ctx.DigitKey) {
      case 1:
        ClearBox(ctx, 6, 45, 36, 13, 14, 1);
        return;
      case 2:
        BlankAt(ctx, 9, 65, 12);
        continue;
      case 35:
        ShowHelp(ctx, "CALC1");
        ctx.DigitKey = 0;
        SetColour(ctx, 4, 15);
        continue;
    }
    // Enter. A rejected entry stays on screen; only F2 clears the echo.
    // The month comes first in every date order here (MMYY, MMYYYY).
    if (ParseDate(FirstOfMonthText(entry), platform::Conventions{})) {
      SetColour(ctx, 14, 1);
      ShowMonthCalendar(ctx, entry);
      return;
    }
    Beep(ctx);
  }
}

void ShowMonthCalendar(Context& ctx, std::string_view month_year) {
  const MonthLayout m = LayoutOf(month_year, ctx.settings.week_start);
  SetColour(ctx, 10, 1);
  ClearScreen(ctx);
  DrawFrameAndTitles(ctx, m);
  DrawWeekdayHeadings(ctx, m, ctx.settings.week_start);
  DrawGrid(ctx, m);

  HideCursor(ctx);
  for (;;) {
    const platform::Key key = ctx.console.WaitKey();
    if (key == platform::keys::Enter || key == platform::keys::Esc) break;
    Beep(ctx);
  }
  SetColour(ctx, 14, 1);
  ClearScreen(ctx);
}

}  // namespace pelm

// The month calendar: a prompt for a month and a year in a box beside the
// calendar menu, then the whole screen as a seven-column grid of that month,
// Sunday first, or Monday first with the settings' week-start = monday. It
// reads no table and marks no appointments.
#pragma once

#include <string_view>

#include "shell/context.h"

namespace pelm {

// Asks for the month and year (MMYY, the year as FullYear reads two digits,
// or MMYYYY for 1980-2100; month first in every date order) in
// the box at rows 6-19, columns 45-80, and shows the grid of an accepted
// entry. On return ctx.DigitKey tells the calendar menu how it ended: 1 when
// the user left the prompt with F1 or Esc (the box is cleared, the menu is
// still on screen), 0 when a grid was shown (the screen is cleared).
void ProjectMonth(Context& ctx);

// Draws the grid for an entry the prompt accepted, waits for Enter or Esc
// (every other key beeps), then clears the screen in (14, 1). A month or
// year outside the calendar is taken as its nearest valid value. Sunday
// weeks take five rows, or six for a month that starts on a Friday, or on
// a Saturday with 30 or 31 days; Monday weeks take as many as the month
// needs, five at least.
void ShowMonthCalendar(Context& ctx, std::string_view month_year);

}  // namespace pelm

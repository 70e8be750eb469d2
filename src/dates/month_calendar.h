// The month calendar: a prompt for a month and a year in a box beside the
// calendar menu, then the whole screen as a seven-column grid of that month,
// Sunday first. It reads no table and marks no appointments.
#pragma once

#include <string_view>

#include "shell/context.h"

namespace pelm {

// Asks for the month and year (MMYY for 1980-1999, MMYYYY for 1980-2100) in
// the box at rows 6-19, columns 45-80, and shows the grid of an accepted
// entry. On return ctx.DigitKey tells the calendar menu how it ended: 1 when
// the user left the prompt with F1 or Esc (the box is cleared, the menu is
// still on screen), 0 when a grid was shown (the screen is cleared).
void ProjectMonth(Context& ctx);

// Draws the grid for an entry the prompt accepted, waits for Enter or Esc
// (every other key beeps), then clears the screen in (14, 1). A month or
// year outside the calendar is taken as its nearest valid value.
void ShowMonthCalendar(Context& ctx, std::string_view month_year);

}  // namespace pelm

// The two date calculators of the calendar menu: the days between two dates,
// and a date plus or minus a number of days. Both work in the box at rows
// 10-20, columns 28-79 over the menu, start a new calculation in a freshly
// drawn box after each result, and erase the box in (14, 1) when the user
// leaves with Esc or F1. Neither touches the data store.
#pragma once

#include <string_view>

#include "shell/context.h"

namespace pelm {

// Reads two dates and shows both in the long date form with the number of
// days between them, whichever comes first.
void DaysBetween(Context& ctx);

// Reads a base date and a signed number of days (at most 9,999 either way;
// "30-" means minus 30 like "-30") and shows the date that many days later
// or earlier, within 1 January 1980 to 31 December 2100.
void CalendarArithmetic(Context& ctx);

// The whole number a typed day count stands for: its numeric value rounded
// to the nearest whole number, a half to the even neighbour, and negated
// when the text ends with "-". A text without a number counts as 0.
long long DayCountOf(std::string_view text);

}  // namespace pelm

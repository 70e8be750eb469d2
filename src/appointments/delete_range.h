// Deleting appointments by date range: the box of the utilities menu in
// which the user names a first and a last day and clears the calendar
// between them. Ordinary entries go; kind-T and kind-D entries go only when
// the user agrees for each of the two kinds; to-do entries (kind A) stay;
// permanent entries (kind P) move one year forward instead, so that yearly
// entries survive the clean-up.
//
// Works on table "Time" (channel 1) and leaves index "CalDate" current.
#pragma once

#include <cstdint>
#include <string>

#include "model/dates.h"
#include "shell/context.h"

namespace pelm {

// The days a permanent entry dated `date` moves to keep its day and month a
// year later: 366 when the year ahead holds a 29 February (January or
// February of a leap year, or a later month of the year before one), else
// 365. 29 February itself moves to 1 March.
int YearForwardDays(DaySerial date);

// "No dates have", "1 date has", " 2 dates have" (the count with a leading
// blank).
std::string DeletedCountText(std::int64_t count);

// Deals once with every entry dated from `first` to `last` (both
// included): deletes ordinary ones and those of any unknown kind, kind T
// and D only when asked to, keeps kind A, and moves kind P one year forward
// (DATE and LEAD alike). A permanent entry that a year forward would leave
// the calendar (after 31 December 2100) is kept as it is. The permanent
// entries are found first and moved once the rest of the range has been
// deleted (by the engine, a stretch of days in one statement), so that
// none is dealt with twice. The deletion commits about once a second as it
// goes; the moves are committed together, in one transaction at the end,
// so that a deletion cut off at any point and run again over the same
// range ends as one run ends (a second run after a complete one moves
// them again). Returns the number deleted. A last day before the first
// deletes nothing.
std::int64_t DeleteDateRange(Context& ctx, DaySerial first, DaySerial last, bool delete_t,
                             bool delete_d);

// The result in the box: a bell, then "Done. ", the count text (red on
// white) and " been deleted" on row 15 from column 46, moved left as far as
// the box's inner edge when the count is wide, with " been deleted" on row
// 16 when the line would still not fit; then waits for a key.
void ShowDeletedCount(Context& ctx, std::int64_t deleted);

// The screen: the box at row 9, column 40 over the utilities menu, the two
// dates, the two questions, the deletion and its count. Esc or F1 at a
// date, or Esc at a question, leaves without changing anything. Clears the
// box area (14 on 1) before returning.
void DeleteAppointments(Context& ctx);

}  // namespace pelm

// Today's activities: the start-of-day carry-forward of overdue to-do
// entries, the screen of what matters today (entries announced by their
// lead, the to-do list, today's scheduled entries), and the question that
// offers to make appointments afterwards.
//
// All of it works on table "Time" (channel 1) and switches between the
// indexes "CalDate" (DATE, TIME, EVENT) and "Permanent" (MERIDIAN, DATE,
// EVENT).
#pragma once

#include <string>

#include "model/dates.h"
#include "shell/context.h"

namespace pelm {

// "st", "nd", "rd" or "th" for a day of the month (11, 12 and 13 take "th").
std::string OrdinalSuffix(int day);
// "Monday, Dec 21st,  2026": weekday, month short name, day with its suffix
// and the year (printed with its leading blank after ", ").
std::string FullDateText(DaySerial d);
// "Wedensday,23rd": weekday and day with its suffix, no blank between.
std::string ShortDateText(DaySerial d);

// Whether an entry with this LEAD and DATE is announced on `today` as an
// upcoming event: from its LEAD day on, up to the day before its date.
bool IsAnnounced(DaySerial lead, DaySerial date, DaySerial today);

// Moves every to-do entry (kind A) dated on or before today to today, with
// LEAD today and no time. Reads only those entries, through index
// "Permanent"; leaves "CalDate" current.
void CarryForwardToDo(Context& ctx);

// Shows the upcoming, to-do and scheduled lists of today (paging after row
// 20), or "Calendar is Empty for Today", asks AskMakeAppointment and on Y
// runs the appointment session in add mode until it is ended; clears the
// screen at the end. Leaves "CalDate" current.
void TodaysActivities(Context& ctx);

// "Do you wish to make an appointment ? (Y)es  (N)o" on row 24 over the
// whole screen; waits until Y or N is typed in either case, with a bell for
// any other key, and returns the letter as typed ("Y", "y", "N" or "n").
std::string AskMakeAppointment(Context& ctx);

}  // namespace pelm

// Today's activities on the screen: the start-of-day carry-forward of
// overdue to-do entries, the screen of what matters today (entries
// announced by their lead, the to-do list, today's scheduled entries), and
// the question that offers to make appointments afterwards. Which entries
// each list holds is the model's (model/activities.h).
//
// All of it works on table "Time" (channel 1) and switches between the
// indexes "CalDate" (DATE, TIME, EVENT) and "Permanent" (MERIDIAN, DATE,
// EVENT).
#pragma once

#include <string>

#include "shell/context.h"

namespace pelm {

// CarryForwardToDo (model/activities.h) to today from the clock.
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

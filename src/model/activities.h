// Today's activities as lists of records: which entries of table "Time"
// are announced ahead of their day (upcoming), which are to do, and which
// are scheduled today, and the start-of-day carry-forward of overdue to-do
// entries. No screen: the activities screen (appointments/
// todays_activities.h) lists what these walks give, and a command can
// print the same lists.
//
// The walks work on table "Time" (channel 1), through the indexes
// "CalDate" (DATE, TIME, EVENT) and "Permanent" (MERIDIAN, DATE, EVENT),
// and leave "CalDate" current. Each calls `take` with the entries of its
// list in the order they are listed; `take` may wait for a key (a page
// ends), but must leave channel 1 alone.
#pragma once

#include <functional>

#include "engine/isam.h"
#include "model/dates.h"
#include "store/records.h"

namespace pelm {

using TakeEntry = std::function<void(const store::AppointmentRecord&)>;

// Whether an entry with this LEAD and DATE is announced on `today` as an
// upcoming event: from its LEAD day on, up to the day before its date.
bool IsAnnounced(DaySerial lead, DaySerial date, DaySerial today);

// Upcoming: entries dated after today, at most a year of leads
// (kMaxLeadDays) ahead, announced today and not to do; in date order.
void ForEachUpcoming(engine::Isam& isam, DaySerial today, const TakeEntry& take);
// To do: the to-do entries (kind A) dated on or before today, in date
// order.
void ForEachToDo(engine::Isam& isam, DaySerial today, const TakeEntry& take);
// Scheduled: today's entries other than to-do ones, in time order.
void ForEachScheduled(engine::Isam& isam, DaySerial today, const TakeEntry& take);

// Moves every to-do entry dated on or before `today` to `today`, with LEAD
// `today` and no time. Reads only those entries, through index
// "Permanent"; leaves "CalDate" current.
void CarryForwardToDo(engine::Isam& isam, DaySerial today);

}  // namespace pelm

// pelm --agenda: today's activities as text, and --days N: the next N
// days with their entries.
//
// The agenda is the activities screen's three lists (model/activities.h),
// in its order and with its rules: the entries announced ahead by their
// lead (up to a year ahead), the to-do entries dated on or before today,
// and today's other entries with their ends and comments. It only reads:
// overdue to-do entries are listed where they stand, not carried to today.
//
//   plain  today's full date, an empty line, then the lists as the screen
//          lays them out (model/activity_lines.h: its headings, columns
//          and empty lines), on one page however long; with no entry in
//          any list, "Calendar is Empty for Today" in their place.
//   tsv    list, date, time, end, kind, event, comment1, comment2; the list
//          is "upcoming", "todo" or "scheduled", the date the entry's own.
//
// With --days N each day from today to N - 1 days on (at most to 31
// December 2100) that holds an entry - of any kind - is listed with its
// entries in time order (those without a time first), as calcurse -d N
// lists them; a day without one is left out.
//
//   plain  each day's full date, then its entries as the scheduled list
//          lays them out; an empty line between days; nothing at all when
//          no day holds an entry.
//   tsv    date, time, end, kind, event, comment1, comment2.
#pragma once

#include <ostream>
#include <vector>

#include "commands/output.h"
#include "engine/isam.h"
#include "model/dates.h"
#include "platform/settings.h"
#include "store/records.h"

namespace pelm::commands {

struct Agenda {
  std::vector<store::AppointmentRecord> upcoming, to_do, scheduled;
};

// The lists, read through the indexes "CalDate" and "Permanent" as the
// screen reads them: no walk goes beyond the entries it lists (and a year
// of leads), whatever the size of the calendar.
// REQUIRES: table "Time" open on store::kTimeChannel.
Agenda ReadAgenda(engine::Isam& isam, DaySerial today);
void WriteAgenda(std::ostream& out, Form form, DaySerial today, const Agenda& agenda,
                 const platform::Conventions& conventions = {});

// The entries dated from `today` to `days` - 1 days on, in index
// "CalDate" order (day, time, event).
// REQUIRES: as ReadAgenda; 1 <= days.
std::vector<store::AppointmentRecord> ReadDays(engine::Isam& isam, DaySerial today, int days);
void WriteDays(std::ostream& out, Form form, const std::vector<store::AppointmentRecord>& entries,
               const platform::Conventions& conventions = {});

}  // namespace pelm::commands

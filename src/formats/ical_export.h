// The calendar written as an iCalendar file (RFC 5545) through libical,
// one component at a time, in record order:
//   entries    VEVENT: DTSTART in floating local time, as pelm holds it
//              (a date alone for an entry without time), DURATION, SUMMARY
//              from the event, DESCRIPTION from the comments, and a VALARM
//              that goes off the lead days before
//   kind A     VTODO with DUE on its day (the alarm set from DUE)
//   kind P     a plain yearly rule (RRULE:FREQ=YEARLY)
//   kinds T, D X-PELM-KIND, so that they come back on import
// Every component has its stable UID (uid_map.h) and a DTSTAMP of the
// moment of the export. A record whose day lies outside 1980-2100 or whose
// time is not a time of day is passed over and counted.
#pragma once

#include <cstdint>
#include <ostream>

#include "engine/isam.h"
#include "platform/clock.h"

namespace pelm::exchange {

struct ExportCounts {
  std::int64_t written = 0;
  std::int64_t passed_over = 0;
};

// Table "Time" (channel 1, its UIDs on channel 7) to `out`. A table that is
// not open (its file does not exist) is written as one without records.
// Writes nothing to the database.
ExportCounts WriteCalendar(engine::Isam& isam, const platform::Clock& clock, std::ostream& out);

}  // namespace pelm::exchange

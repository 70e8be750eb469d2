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
#include <memory>
#include <ostream>
#include <string>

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

// The export one item at a time, for the sync, which writes a file for
// each: the same components WriteCalendar writes, one kept component or
// one record made in pelm at a time, and the calendar around them. Reads
// the kept time zones as it is made; writes nothing to the database.
class CalendarItemWriter {
 public:
  CalendarItemWriter(engine::Isam& isam, const platform::Clock& clock);
  ~CalendarItemWriter();
  CalendarItemWriter(const CalendarItemWriter&) = delete;
  CalendarItemWriter& operator=(const CalendarItemWriter&) = delete;

  // The kept component `original` (its record id in "ExchangeOriginal") as
  // the export writes it: its text where pelm changed none of its records,
  // else with pelm's changes put in; a series with the occurrences changed
  // in pelm as overrides and those deleted as EXDATEs (each once, so that a
  // component written before keeps its text). "" when nothing of it is
  // left to write: a single event or to-do whose record is gone.
  std::string Kept(engine::RecordId original);
  // The record `record`, made in pelm, under `uid`; "" for a record that
  // cannot be written (a day outside 1980-2100, a time that is none).
  std::string Made(engine::RecordId record, const std::string& uid);
  // A whole iCalendar text of `components`, the VTIMEZONEs they name
  // before them (those kept, and the local zone's).
  std::string File(const std::string& components) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pelm::exchange

// The import of an iCalendar file (RFC 5545) into table "Time", through
// libical, one component at a time.
//
// Events (VEVENT) become entries, to-dos (VTODO) kind-A entries; every
// other component is refused, VTIMEZONE aside, which only serves the
// others. Times are converted from their zone - a VTIMEZONE of the file or
// a zone name the system knows - to local time; floating times are taken as
// they stand.
//
// Repeating events. A plain yearly rule (FREQ=YEARLY without INTERVAL,
// BY-parts, COUNT or UNTIL, and no EXDATE, RDATE or changed occurrence)
// becomes one kind-P entry on its next occurrence on or after today, so
// that a birthday from 1965 is kept. Every other rule is spread into single
// entries from one year before today to two years after, its EXDATEs left
// out and the occurrences that RECURRENCE-ID components change replaced by
// them (at most 5,000 entries for one event).
//
// What the record cannot hold is mapped one way, and the component counted
// as cut:
//   texts                cut to their fields (SUMMARY to the event, 50;
//                        DESCRIPTION to the two comment lines)
//   LOCATION             "Location: ..." in the comments after the description
//   no SUMMARY           the event "(no title)"
//   multi-day            kept on its first day (an all-day event without time)
//   duration             cut where it passes midnight (ends at 11:59 P.M.) or
//                        passes 12 hours 59 minutes
//   start at midnight    12:01 A.M., which the record can tell from "no
//                        time", with "Begins at midnight (12:00 A.M.)" in
//                        the comments
//   alarms               the earliest VALARM gives the lead days, at most 365
//   X-PELM-KIND          T or D gives the entry that kind
//   to-dos               kind A on the day of DUE (today without one); a time
//                        of DUE and a repeat rule are left out; a completed
//                        to-do is skipped
// A cancelled event or to-do is skipped. A component whose dates all lie
// outside 1980-2100 is refused.
//
// Already present. A component whose UID (and occurrence) an earlier import
// kept is skipped (uid_map.h); one without a UID is skipped when an entry
// equal to it in every field is stored.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/isam.h"
#include "formats/ical_reader.h"
#include "formats/input.h"
#include "formats/originals.h"
#include "formats/report.h"
#include "platform/clock.h"

namespace pelm::exchange {

// Imports `file` into table "Time" (channel 1, its UIDs on channel 7),
// adding to `report`. Returns false, with the fault in `error` ("line 7:
// ..."), when the structure of the file is broken; nothing is stored then.
// `open` (when given) is called once the structure is known to be sound,
// before the database is first touched (input.h). The caller commits.
bool ImportCalendar(engine::Isam& isam, const platform::Clock& clock, const InputFile& file,
                    ImportReport& report, std::string& error, const DatabaseOpener& open = {},
                    Prefer prefer = Prefer::kNeither);

// The import of several files one after another, in the caller's
// transaction, each read as ImportCalendar reads one but by rules of its
// own (originals.h): for the sync, which reads a folder of one file for
// each item. `report` hears of every file.
class CalendarImport {
 public:
  CalendarImport(engine::Isam& isam, const platform::Clock& clock, ImportReport& report);
  ~CalendarImport();
  CalendarImport(const CalendarImport&) = delete;
  CalendarImport& operator=(const CalendarImport&) = delete;

  // Imports `file`. Returns false, with the fault in `error`, when its
  // structure is broken; a fault found before the database was touched
  // stores nothing of it. What became of the components of each UID goes
  // into `groups` when given, in the order of the file. `open` as for
  // ImportCalendar.
  bool Read(const InputFile& file, const ImportRules& rules, std::string& error,
            std::vector<ImportedGroup>* groups = nullptr, const DatabaseOpener& open = {});
  // The same for a file that a CalendarReader has read already, without a
  // fault, into `components`: its two passes go over them.
  void Read(const std::vector<CalendarComponent>& components, const ImportRules& rules,
            std::vector<ImportedGroup>* groups = nullptr);
  // Keeps the time zones that the components stored so far name.
  void Finish();

 private:
  class Importer;
  std::unique_ptr<Importer> importer_;
};

// Gives back the time zones libical loaded from the system, once no
// import or export of the process uses them any more (ImportCalendar does
// it itself).
void ReleaseTimeZones();

}  // namespace pelm::exchange

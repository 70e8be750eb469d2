/*
 * ReadDue walks index "CalDate" a day at a time and collects the timed entries that start in the
 * window; WriteDue prints them. Window and entries are both counted in minutes from the start of
 * today, so passing midnight needs no special case.
 */
#include "commands/remind.h"

#include "model/dates.h"
#include "model/entry_rules.h"
#include "model/field_text.h"
#include "store/schema.h"

namespace pelm::commands {
namespace {

constexpr int kChannel = store::kTimeChannel;
constexpr int kMinutesADay = 24 * 60;

}  // namespace

std::vector<store::AppointmentRecord> ReadDue(engine::Isam& isam, const platform::DateTime& now, int minutes) {
  const DaySerial today = SerialOf(DayOfClock(now));
  // Minutes from the start of today: the window is [start, end).
  const int start = now.hour * 60 + now.minute;
  const int end = start + minutes;
  std::vector<store::AppointmentRecord> due;
  store::AppointmentRecord entry;
  isam.SetIndex(kChannel, "CalDate");
  // At 23:50 with 20 minutes the window is [1430, 1450): tomorrow starts at 1440 and is read, the
  // day after at 2880 is not.
  for (DaySerial day = today; day <= kLastDay && (day - today) * kMinutesADay < end; ++day) {
    for (isam.SeekGreaterOrEqual(kChannel, {engine::Value(day)}); !isam.AtEnd(kChannel); isam.MoveNext(kChannel)) {
      store::Retrieve(isam, kChannel, entry);
      // The seek lands on a later day when this one has no entries.
      if (entry.DATE != day) break;
      if (entry.TIME == 0 || IsToDo(entry)) continue;
      const ClockTime t = CarryTime(entry.TIME);
      const int at = (day - today) * kMinutesADay + t.hour * 60 + t.minute;
      if (start <= at && at < end) due.push_back(entry);
    }
  }
  return due;
}

void WriteDue(std::ostream& out, Form form, const std::vector<store::AppointmentRecord>& entries,
              const platform::Conventions& conventions) {
  if (form == Form::kTsv) {
    WriteEntryTable(out, entries);
    return;
  }
  for (const store::AppointmentRecord& r : entries) {
    out << ExportText(FormatListTime(r.TIME, conventions) + "  " + r.EVENT) << '\n';
  }
}

}  // namespace pelm::commands

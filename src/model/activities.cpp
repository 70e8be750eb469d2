// Today's activities: the three lists over table "Time" and the
// carry-forward of to-do entries.
#include "model/activities.h"

#include <vector>

#include "model/entry_rules.h"
#include "store/schema.h"

namespace pelm {
namespace {

constexpr int kChannel = store::kTimeChannel;

}  // namespace

// The window opens on the LEAD day itself: a lead of n days announces the
// entry on each of the n days before its date, so a lead of 1 day shows it
// the day before. (Opening it only after the LEAD day would never announce
// a one-day lead at all.) An entry without a lead (LEAD = DATE) is never
// announced, and on its own day it is listed as scheduled instead.
bool IsAnnounced(DaySerial lead, DaySerial date, DaySerial today) {
  return lead <= today && today < date;
}

// Only entries after today can qualify, so the walk starts there; and no
// entry is announced more than kMaxLeadDays ahead (every form keeps its
// lead within that), so it ends there too, however far the calendar runs.
void ForEachUpcoming(engine::Isam& isam, DaySerial today, const TakeEntry& take) {
  store::AppointmentRecord entry;
  isam.SetIndex(kChannel, "CalDate");
  for (isam.SeekGreaterOrEqual(kChannel, {engine::Value(today + 1)}); !isam.AtEnd(kChannel);
       isam.MoveNext(kChannel)) {
    store::Retrieve(isam, kChannel, entry);
    if (entry.DATE > today + kMaxLeadDays) break;
    if (IsAnnounced(entry.LEAD, entry.DATE, today) && !IsToDo(entry)) take(entry);
  }
}

// The to-do entries dated on or before today come together at the start
// of the kind-A part of index "Permanent".
void ForEachToDo(engine::Isam& isam, DaySerial today, const TakeEntry& take) {
  store::AppointmentRecord entry;
  isam.SetIndex(kChannel, "Permanent");
  for (isam.SeekGreaterOrEqual(kChannel, {engine::Value(std::string("A"))}); !isam.AtEnd(kChannel);
       isam.MoveNext(kChannel)) {
    store::Retrieve(isam, kChannel, entry);
    if (!IsToDo(entry) || entry.DATE > today) break;
    take(entry);
  }
  isam.SetIndex(kChannel, "CalDate");
}

// Earlier days hold nothing to list, so the walk starts at today.
void ForEachScheduled(engine::Isam& isam, DaySerial today, const TakeEntry& take) {
  store::AppointmentRecord entry;
  isam.SetIndex(kChannel, "CalDate");
  for (isam.SeekGreaterOrEqual(kChannel, {engine::Value(today)}); !isam.AtEnd(kChannel);
       isam.MoveNext(kChannel)) {
    store::Retrieve(isam, kChannel, entry);
    if (entry.DATE > today) break;
    if (!IsToDo(entry)) take(entry);
  }
}

void CarryForwardToDo(engine::Isam& isam, DaySerial today) {
  isam.SetIndex(kChannel, "Permanent");

  // A rewritten entry moves within the index (its DATE is a key column), so
  // the entries due are collected first and rewritten afterwards: each is
  // rewritten exactly once, and the walk reads only the to-do entries dated
  // on or before today, which come together at the start of the kind-A part
  // of the index.
  std::vector<engine::RecordId> due;
  store::AppointmentRecord entry;
  for (isam.SeekGreaterOrEqual(kChannel, {engine::Value(std::string("A"))}); !isam.AtEnd(kChannel);
       isam.MoveNext(kChannel)) {
    store::Retrieve(isam, kChannel, entry);
    if (!IsToDo(entry) || entry.DATE > today) break;
    if (entry.DATE != today || entry.LEAD != today || entry.TIME != 0)
      due.push_back(isam.CurrentRecordId(kChannel));
  }
  for (engine::RecordId id : due) {
    isam.MoveToRecord(kChannel, id);
    if (isam.AtEnd(kChannel)) continue;
    store::Retrieve(isam, kChannel, entry);
    entry.DATE = today;
    entry.LEAD = today;
    entry.TIME = 0;
    store::Update(isam, kChannel, entry);
  }
  isam.SetIndex(kChannel, "CalDate");
}

}  // namespace pelm

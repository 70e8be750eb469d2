// pelm --remind MINUTES: the entries due within the next MINUTES minutes,
// for a timer that runs it every MINUTES minutes and shows what it prints
// (doc/pelm.1 shows one for systemd and one for cron).
//
// The window begins at the current minute (its seconds dropped) and ends
// MINUTES minutes later, itself not included, so that windows that follow
// each other meet without a gap or an overlap and each entry is told
// once. A window that passes midnight goes on into the first minutes of
// the next day. An entry is due when it has a time (to-do entries have
// none) and starts within the window.
//
//   plain  one line an entry: its time in the list style and its event
//          (" 9:30 A. M.  Dentist"); nothing at all when nothing is due.
//   tsv    date, time, end, kind, event, comment1, comment2.
#pragma once

#include <ostream>
#include <vector>

#include "commands/output.h"
#include "engine/isam.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "store/records.h"

namespace pelm::commands {

// The entries due, in the order they start.
// REQUIRES: table "Time" open on store::kTimeChannel; 1 <= minutes <= 1440.
std::vector<store::AppointmentRecord> ReadDue(engine::Isam& isam, const platform::DateTime& now, int minutes);
void WriteDue(std::ostream& out, Form form, const std::vector<store::AppointmentRecord>& entries,
              const platform::Conventions& conventions = {});

}  // namespace pelm::commands

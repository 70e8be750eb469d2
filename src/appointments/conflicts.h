// Conflict detection: before an entry is stored with a new date, time or
// duration, every entry of the same day whose time span overlaps it is
// shown in a "Potential Conflict" box, one after the other in order of
// their start times. The check only warns; it never refuses the entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/isam.h"
#include "model/dates.h"
#include "shell/context.h"

namespace pelm {

// Minutes of the day of a TIME or DURATION value.
std::int32_t MinutesOfDay(std::int32_t value);

// True when an existing entry starting at `existing_start` and lasting
// `existing_duration` conflicts with a new span. `own_time` is the stored
// TIME when the existing entry is the one being edited (0 otherwise): that
// entry at exactly the new start conflicts only when the start was changed.
// Spans that merely touch do not conflict; entries without a time never do.
bool SpansConflict(std::int32_t existing_start, std::int32_t existing_duration,
                   std::int32_t new_start, std::int32_t new_duration, std::int32_t own_time);

// Seeks the first entry of `date` on index "CalDate" of table "Time" and
// shows a box for each entry of that day that conflicts with the new start
// and duration (values below 1 mean none). `editing` is the record of the
// entry being changed, whose stored time is in ctx.Appointment.TIME: only
// that entry is excused from the same-start rule while its time stays, so
// another entry at the same start, or the same start on another day, is
// still a conflict. Reads entries into its own buffer, so ctx.Appointment
// is untouched; the position of table "Time" moves. Returns the conflict
// flag: -1 when at least one box was shown, else 0.
int CheckConflicts(Context& ctx, DaySerial date, std::int32_t start, std::int32_t duration,
                   std::optional<engine::RecordId> editing = std::nullopt);

// The box of one conflicting entry over rows 17-23; waits for a key, then
// blanks the rows and draws the form's key lines again.
void ShowConflict(Context& ctx, std::int32_t start, std::int32_t duration, std::string_view event);

// After a check that found conflicts: "Do you wish to VIEW APPOINTMENTS
// (Y) (N) ?" at row 18; on Y the day view of `date`, which may step to
// another day (the new date is left in `date`). Returns true when the day
// view was shown.
bool AskViewAppointments(Context& ctx, DaySerial& date);

}  // namespace pelm

// The appointment session: the full-screen form in which the user finds,
// browses, changes, deletes and adds calendar entries of table "Time".
//
// Two modes, switched with F3. Edit mode: a date prompt (FindAppointment)
// finds an entry, and the edit form (EditAppointment) changes it; F8 and F9
// step through the table entry by entry, wrapping at either end, F10
// deletes the entry on the screen. Add mode: the add form
// (AddAppointment) makes one new entry after another. F2 starts the
// current mode over, F1 or Esc ends the session.
//
// Entered with index "CalDate" current on channel 1; leaves it current.
// Every field is read with EditField; a command key pressed in any field
// ends the prompt or form with the key still in LastKey and the driver acts
// on it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/isam.h"
#include "model/dates.h"
#include "shell/context.h"

namespace pelm {

// LastKey left by FindAppointment when no entry was found.
inline constexpr int kNothingFound = 99;

// What one pass of a form keeps between its steps.
struct AppointmentSessionState {
  // The entry opened for editing: its key and its record identity, so that
  // the commit, browsing and deleting reach exactly this entry even when
  // others share its date and time.
  bool opened = false;
  engine::RecordId opened_id = 0;
  DaySerial opened_date = 0;
  std::int32_t opened_time = 0;
  // Values typed in the date, time and duration fields before they go into
  // the record buffer.
  DaySerial new_date = 0;
  std::int32_t new_time = 0;
  std::int32_t new_duration = 0;
  std::int32_t duration_result = 0;  // of ParseDuration
  std::string lead_text;             // the lead days typed in the edit form
  int conflict_flag = 0;             // -1 when the last check showed a conflict
};

// The session. `mode` "Y" starts in add mode, anything else in edit mode.
// Ending with F1 or Esc sets `mode` to "n" (callers that loop while it is
// "Y" stop). Entered with DocumentFlag -1, the add form prepares a
// documented contact for CurrentName dated now; F7 stores it once and the
// session returns at once, with DocumentFlag 0 and `mode` "n". Returns with
// LastKey 0.
void AppointmentSession(Context& ctx, std::string& mode);

// The date prompt of edit mode: leaves the entry found in ctx.Appointment
// and current in table "Time" with LastKey 0, or LastKey kNothingFound, or
// the command key that ended the prompt.
void FindAppointment(Context& ctx, AppointmentSessionState& st);

// The edit form for the entry in ctx.Appointment (current in table "Time").
// Does nothing when LastKey is kNothingFound. Ends with LastKey 0 after a
// commit or the command key that ended it.
void EditAppointment(Context& ctx, AppointmentSessionState& st);

// The add form. Ends with LastKey 0 after a commit, F1-F3's code, or, for a
// documented entry, 7 with the entry ready in ctx.Appointment.
void AddAppointment(Context& ctx, AppointmentSessionState& st);

}  // namespace pelm

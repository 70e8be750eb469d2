// The appointment rules (model/entry_rules.h) where the entry forms meet
// them: a typed time and duration echoed in their fields, with the bell
// and the end-of-day lines for a refused one, the clock's time, and the
// clearing and commits of ctx.Appointment with their messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/entry_rules.h"
#include "shell/context.h"

namespace pelm {

// ParseTimeText with its effects: the bell, and the 22 columns at (row, col)
// blanked and the echo shown there on success or for no time.
std::int32_t ParseTime(Context& ctx, std::string_view text, int row, int col);

// CurrentTimeText of the context's clock.
std::string CurrentTimeText(Context& ctx);

// ParseDurationText with its effects: the bell, and on the end-of-day check
// "Duration is too long . . ." at (18, 20) and "Appointment may not extend
// into next day" at (19, 20). Sets `result` and returns the echo.
std::string ParseDuration(Context& ctx, std::string_view text, std::int32_t start,
                          std::int32_t& result);

// The two end-of-day lines, with the bell.
void ShowDurationTooLong(Context& ctx);

// Blanks 22 columns at (row, col) and shows the form-style time there.
void FormatFormTime(Context& ctx, std::int32_t value, int row, int col);

// Clears ctx.Appointment for a new entry: numbers 0, kind and PERMANENT a
// blank, texts blank.
void ClearAppointment(Context& ctx);

// CommitNewAppointment of ctx.Appointment: "Invalid PERM" for a refused
// kind, the bell for a blank event; once stored, the buffer is cleared and
// LastKey set to 0. A refused entry leaves the buffer exactly as it was.
int CommitNewAppointment(Context& ctx);

// CommitChangedAppointment of ctx.Appointment: the bell for a blank event,
// "Invalid Lead Time" for a refused lead (a refused kind is the caller's
// to show, "Invalid PERM"); once rewritten, the buffer is cleared. A
// refused entry leaves the buffer as it was.
int CommitChangedAppointment(Context& ctx, std::string_view lead_text);

}  // namespace pelm

// The fixed parts of the appointment entry form: its title bar, field
// labels and key help lines, and the places of its fields. The session
// draws them for each pass; the conflict box and the day view draw the key
// lines and labels again when they close over the form.
#pragma once

#include "model/dates.h"
#include "shell/context.h"

namespace pelm {

// Field places: row, column and width of each field of the form.
struct FormField {
  int row, col, width;
};
inline constexpr FormField kDateField{4, 17, 8};
inline constexpr FormField kTimeField{6, 17, 8};
inline constexpr FormField kDurationField{6, 57, 5};
inline constexpr FormField kLeadField{8, 17, 2};
inline constexpr FormField kPermField{10, 17, 2};
inline constexpr FormField kEventField{12, 17, 50};
inline constexpr FormField kComment1Field{14, 17, 50};
inline constexpr FormField kComment2Field{16, 17, 50};

// True while ctx.SessionMode is the add mode.
bool IsAddMode(const Context& ctx);

// Row 1: "Appointments", the session mode and "ALT+H = Help", in (15, 5)
// in edit mode and (15, 12) in add mode. Leaves the colours at (14, 1).
void AppointmentTitleBar(Context& ctx);
// Repaints only "ALT+H = Help" in the title colours (after the day view).
void RepaintHelpHint(Context& ctx);
// The labels of the form, in (14, 1).
void DrawAppointmentForm(Context& ctx);
// The key help lines of the current mode in (10, 1); leaves (14, 1).
void AppointmentKeyLines(Context& ctx);

// The ALT+V hint on row 2 while the cursor is in the Time field, and its
// blanking when the field is left.
void ShowViewHint(Context& ctx);
void BlankViewHint(Context& ctx);

// Blanks the message line (65 columns of row 19 from column 10).
void BlankMessageLine(Context& ctx);
// Blanks rows 18-19 (74 columns from column 5).
void BlankMessageRows(Context& ctx);

// The long date of `d` at the Date field, the date parts set from `d`.
void ShowFormDate(Context& ctx, DaySerial d);

}  // namespace pelm

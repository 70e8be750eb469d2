// The fixed parts of the appointment entry form.
#include "appointments/form.h"

#include "dates/date_fields.h"
#include "model/text.h"
#include "shell/screen.h"

namespace pelm {

// StartPass sets " Add " or " Edit "; the match needs the leading blank and the capital, and any
// other text counts as edit mode.
bool IsAddMode(const Context& ctx) { return ctx.SessionMode.find(" Add") != std::string::npos; }

namespace {
void SetTitleColours(Context& ctx) { SetColour(ctx, 15, IsAddMode(ctx) ? 12 : 5); }
}  // namespace

void AppointmentTitleBar(Context& ctx) {
  SetTitleColours(ctx);
  BlankAt(ctx, 1, 1, 80);
  PrintAt(ctx, 1, 8, "Appointments");
  PrintAt(ctx, 1, 38, ctx.SessionMode);
  PrintAt(ctx, 1, 63, "ALT+H = Help");
  SetColour(ctx, 14, 1);
}

void RepaintHelpHint(Context& ctx) {
  SetTitleColours(ctx);
  PrintAt(ctx, 1, 63, "ALT+H = Help");
  SetColour(ctx, 14, 1);
}

void DrawAppointmentForm(Context& ctx) {
  SetColour(ctx, 14, 1);
  PrintAt(ctx, 4, 10, "Date :");
  PrintAt(ctx, 6, 10, "Time :");
  PrintAt(ctx, 6, 45, "Duration :");
  PrintAt(ctx, 8, 10, "Lead :");
  PrintAt(ctx, 10, 10, "Perm :");
  PrintAt(ctx, 12, 9, "Event :");
  PrintAt(ctx, 14, 4, "Comment #1 :");
  PrintAt(ctx, 16, 4, "Comment #2 :");
}

void AppointmentKeyLines(Context& ctx) {
  SetColour(ctx, 10, 1);
  if (IsAddMode(ctx)) {
    // Columns 5 to 74 cover the edit-mode line, which runs from 14 to 65. The other branch blanks
    // nothing, so ShowEntry clears rows 21 to 23 before calling.
    BlankAt(ctx, 22, 5, 70);
    PrintAt(ctx, 22, 10, "F1- End Session, F2 - Start Over, F3 - Edit, F7 - Committ");
  } else {
    PrintAt(ctx, 21, 19, "F1 - End Session, F2 - Start Over, F3 - Add");
    PrintAt(ctx, 22, 14, "F7 - Committ, F8 - Previous, F9 - Next, F10 - Delete");
  }
  SetColour(ctx, 14, 1);
}

void ShowViewHint(Context& ctx) {
  SetColour(ctx, 1, 15);
  // Both variants put the 18-character hint in columns 63 to 80; the edit one also overwrites
  // column 62 with its leading blank.
  if (IsAddMode(ctx)) PrintAt(ctx, 2, 63, "ALT+V = View Appts");
  else PrintAt(ctx, 2, 62, " ALT+V = View Appts");
  SetColour(ctx, 14, 1);
}

void BlankViewHint(Context& ctx) {
  SetColour(ctx, 14, 1);
  // 19 columns from 62 end at 80, covering either variant.
  BlankAt(ctx, 2, 62, 19);
}

// Row 18 stays, so the two lines of ShowDurationTooLong need BlankMessageRows instead.
void BlankMessageLine(Context& ctx) { BlankAt(ctx, 19, 10, 65); }

void BlankMessageRows(Context& ctx) {
  BlankAt(ctx, 18, 5, 74);
  BlankAt(ctx, 19, 5, 74);
}

void ShowFormDate(Context& ctx, DaySerial d) {
  FormattedDate f = FormatDate(d);
  // More than a repaint: the shared date parts change too, in the order day, month, year.
  ctx.dateParts = {f.day, f.month, f.year};
  ShowLongDate(ctx, kDateField.row, kDateField.col, d);
}

}  // namespace pelm

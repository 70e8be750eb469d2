// Conflict detection and the conflict box.
#include "appointments/conflicts.h"

#include <algorithm>

#include "appointments/day_view.h"
#include "appointments/entry_fields.h"
#include "appointments/form.h"
#include "model/entry_rules.h"
#include "model/text.h"
#include "shell/screen.h"
#include "shell/windows.h"
#include "store/schema.h"

namespace pelm {

// Finds the entries of a day that overlap a new time span and shows a box for each. CheckConflicts
// walks the day through the date index, asks SpansConflict about each entry and calls ShowConflict
// on a hit. Spans are compared in minutes, because a stored value is hours times 3600 plus plain
// minutes: 9:30 is 32430 and becomes 570. The caller runs AskViewAppointments afterwards, when the
// returned flag is not 0.
std::int32_t MinutesOfDay(std::int32_t value) { return (value / 3600) * 60 + value % 3600; }

bool SpansConflict(std::int32_t existing_start, std::int32_t existing_duration,
                   std::int32_t new_start, std::int32_t new_duration, std::int32_t own_time) {
  if (existing_start < 1 || new_start < 1) return false;
  std::int32_t their_start = MinutesOfDay(existing_start);
  std::int32_t their_end = their_start + MinutesOfDay(std::max<std::int32_t>(existing_duration, 0));
  std::int32_t start = MinutesOfDay(new_start);
  std::int32_t end = start + MinutesOfDay(std::max<std::int32_t>(new_duration, 0));
  // Equal starts need this test of their own: the strict comparisons below miss them. For other
  // entries own_time is 0, which new_start cannot equal here, so only the entry being edited can
  // be excused.
  if (existing_start == new_start && new_start != own_time) return true;
  if (start < their_start && end > their_start) return true;
  // With an existing entry from 9:00 for an hour, 540 to 600, a new start at 570 conflicts and one
  // at 600 does not.
  if (their_start < start && their_end > start) return true;
  return false;
}

int CheckConflicts(Context& ctx, DaySerial date, std::int32_t start, std::int32_t duration,
                   std::optional<engine::RecordId> editing) {
  engine::Isam& isam = ctx.isam;
  constexpr int ch = store::kTimeChannel;
  int flag = 0;
  // Entries without a time never conflict, so there is nothing to look for.
  if (start < 1) return flag;

  if (isam.GetIndex(ch) != "CalDate") isam.SetIndex(ch, "CalDate");
  isam.SeekGreaterOrEqual(ch, {engine::Value(date)});
  store::AppointmentRecord scan;
  while (!isam.AtEnd(ch)) {
    store::Retrieve(isam, ch, scan);
    // The index keeps the entries of one day together, so the first other date ends the walk.
    if (scan.DATE != date) break;
    bool own = editing && isam.CurrentRecordId(ch) == *editing;
    if (SpansConflict(scan.TIME, scan.DURATION, start, duration, own ? ctx.Appointment.TIME : 0)) {
      ShowConflict(ctx, scan.TIME, scan.DURATION, scan.EVENT);
      flag = -1;
    }
    isam.MoveNext(ch);
  }
  return flag;
}

void ShowConflict(Context& ctx, std::int32_t start, std::int32_t duration, std::string_view event) {
  SetColour(ctx, 14, 1);
  DrawDoubleFrame(ctx, 17, 1, 23, 80);
  Beep(ctx);
  SetColour(ctx, 12, 1);
  PrintAt(ctx, 18, 15, "Potential Conflict");
  SetColour(ctx, 14, 1);
  PrintAt(ctx, 19, 20, RTrim(event));
  FormatFormTime(ctx, start, 20, 20);
  PrintAt(ctx, 20, 40, "For " + FormatDuration(duration));
  PrintAt(ctx, 22, 20, "Press any key to continue");
  WaitKey(ctx);
  SetColour(ctx, 14, 1);
  BlankArea(ctx, 17, 1, 23, 80);
  AppointmentKeyLines(ctx);
}

bool AskViewAppointments(Context& ctx, DaySerial& date) {
  SetColour(ctx, 12, 1);
  MonoNormal(ctx);
  PrintAt(ctx, 18, 19, "Do you wish to VIEW APPOINTMENTS (Y) (N) ?");
  HideCursor(ctx);
  platform::Key key = ctx.console.WaitKey();
  SetColour(ctx, 14, 1);
  // Any key other than Y counts as no.
  bool view = key.IsChar('Y') || key.IsChar('y');
  if (view) DayView(ctx, date);
  SetColour(ctx, 14, 1);
  BlankAt(ctx, 18, 15, 55);
  return view;
}

}  // namespace pelm

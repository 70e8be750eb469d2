// The appointment rules where the entry forms meet them: echoes, bells and
// messages, and the commits of the record buffer.
#include "appointments/entry_fields.h"

#include "shell/help.h"
#include "shell/screen.h"

namespace pelm {
namespace {

// At column 17 this spans columns 17 to 38, enough to wipe a longer earlier time without reaching
// the "Duration :" label at column 45.
constexpr int kEchoWidth = 22;

}  // namespace

std::int32_t ParseTime(Context& ctx, std::string_view text, int row, int col) {
  TimeEntry t = ParseTimeText(text, ctx.settings);
  if (t.bell) Beep(ctx);
  // kNoTime passes this test too, so its echo replaces the old time. Refused text leaves the field
  // untouched, and the caller must restore it.
  if (t.value != kInvalid) {
    BlankAt(ctx, row, col, kEchoWidth);
    PrintAt(ctx, row, col, t.echo);
  }
  return t.value;
}

std::string CurrentTimeText(Context& ctx) { return CurrentTimeText(ctx.clock.Now(), ctx.settings); }

void ShowDurationTooLong(Context& ctx) {
  Beep(ctx);
  PrintAt(ctx, 18, 20, "Duration is too long . . .");
  PrintAt(ctx, 19, 20, "Appointment may not extend into next day");
}

std::string ParseDuration(Context& ctx, std::string_view text, std::int32_t start,
                          std::int32_t& result) {
  DurationEntry d = ParseDurationText(text, start);
  // Set for refused text as well, since EditDuration prints the echo first and only then tests the
  // result for kInvalid.
  result = d.result;
  // ShowDurationTooLong rings the bell itself; the else keeps a refusal from ringing twice.
  if (d.too_long) ShowDurationTooLong(ctx);
  else if (d.bell) Beep(ctx);
  return d.echo;
}

void FormatFormTime(Context& ctx, std::int32_t value, int row, int col) {
  BlankAt(ctx, row, col, kEchoWidth);
  PrintAt(ctx, row, col, FormTimeText(value, ctx.settings));
}

void ClearAppointment(Context& ctx) { ctx.Appointment = store::AppointmentRecord{}; }

int CommitNewAppointment(Context& ctx) {
  const int outcome = CommitNewAppointment(ctx.isam, ctx.Appointment);
  if (outcome == kBadKind) ShowFieldMessage(ctx, FieldMessage::kInvalidPerm);
  if (outcome == kBlankEvent) Beep(ctx);
  if (outcome == kCommitted) {
    ClearAppointment(ctx);
    // With LastKey 0 the session loop goes on to the next new entry, unless a documented one is
    // pending.
    ctx.LastKey = 0;
  }
  return outcome;
}

int CommitChangedAppointment(Context& ctx, std::string_view lead_text) {
  const int outcome = CommitChangedAppointment(ctx.isam, ctx.Appointment, lead_text);
  if (outcome == kBlankEvent) Beep(ctx);
  if (outcome == kBadLead) ShowFieldMessage(ctx, FieldMessage::kInvalidLead);
  // LastKey is left alone here; CommitEdit clears it after success.
  if (outcome == kCommitted) ClearAppointment(ctx);
  return outcome;
}

}  // namespace pelm

// The edit form of the appointment session: shows the entry found or
// browsed to, reads a new date, time and duration, warns of conflicts, then
// cycles through Lead, Perm, Event and the comments until F7 rewrites the
// entry or another command key ends the form.
#include "appointments/conflicts.h"
#include "appointments/day_view.h"
#include "appointments/entry_fields.h"
#include "appointments/form.h"
#include "appointments/session.h"
#include "appointments/session_fields.h"
#include "dates/date_fields.h"
#include "model/entry_rules.h"
#include "model/text.h"
#include "platform/keys.h"
#include "shell/field_editor.h"
#include "shell/help.h"
#include "shell/screen.h"
#include "store/schema.h"

namespace pelm {
namespace {

using session::Lower;
constexpr int kTime = store::kTimeChannel;

bool IsDocumented(const store::AppointmentRecord& r) { return Upper(RTrim(r.MERIDIAN)) == "D"; }

// A number as the program prints it: a leading blank (or the sign) and a
// trailing blank.
std::string PrintedNumber(long long n) { return (n < 0 ? "" : " ") + std::to_string(n) + " "; }

// Every value of the entry at its field, each area blanked first so that
// nothing of an entry shown before stays.
void ShowEntry(Context& ctx, const store::AppointmentRecord& r) {
  SetColour(ctx, 14, 1);
  ShowFormDate(ctx, r.DATE);
  BlankAt(ctx, kTimeField.row, kTimeField.col, 22);
  if (r.TIME > 0) FormatFormTime(ctx, r.TIME, kTimeField.row, kTimeField.col);
  BlankAt(ctx, kLeadField.row, kLeadField.col, 35);
  if (std::int32_t days = LeadDaysOf(r); days != 0)
    PrintAt(ctx, kLeadField.row, kLeadField.col, PrintedNumber(days) + " " + (days == 1 ? "Day" : "Days"));
  BlankAt(ctx, kDurationField.row, kDurationField.col, 22);
  PrintAt(ctx, kDurationField.row, kDurationField.col, FormatDuration(r.DURATION));
  session::ShowKind(ctx, r);
  session::ShowTexts(ctx, r);
  BlankMessageRows(ctx);
  BlankArea(ctx, 21, 1, 23, 80);
  AppointmentKeyLines(ctx);
}

// A documented contact cannot be edited: only deleted or stepped past.
void ShowDocumentedEntry(Context& ctx) {
  namespace k = platform::keys;
  BlankAt(ctx, 21, 10, 65);
  BlankAt(ctx, 22, 10, 65);
  SetColour(ctx, 10, 1);
  PrintAt(ctx, 21, 24, "This is a Documented Appointment");
  PrintAt(ctx, 22, 29, "No editing is Allowed");
  PrintAt(ctx, 23, 16, "Press F-10 to DELETE, any other key to continue");
  SetColour(ctx, 14, 1);
  HideCursor(ctx);
  platform::Key key = ctx.console.WaitKey();
  ctx.LastKey = key == k::F(10) ? 10 : key == k::F(8) ? 8 : key == k::F(9) ? 9 : 0;
}

// The day view from the Date or Time field; the day it closes on becomes
// the new date. It blanks the lower half of the form, so the comments are
// shown again.
void ViewDay(Context& ctx, AppointmentSessionState& st) {
  DayView(ctx, st.new_date);
  ShowFormDate(ctx, st.new_date);
  RepaintHelpHint(ctx);
  session::ShowTexts(ctx, ctx.Appointment);
}

bool UpperFieldEnds(int key) { return key != kKeyUp && key != kKeyDown; }

// F7 in the date, time or duration field: the field's entry is taken as
// Enter takes it, then the entry is committed without the fields that
// follow. Sets `commit` and clears LastKey.
void TakeCommitKey(Context& ctx, bool& commit) {
  if (ctx.LastKey != 7) return;
  ctx.LastKey = 0;
  commit = true;
}

// Date field: an empty entry keeps the date shown. False when a command key
// ends the form; `commit` set when F7 ended it.
bool EditDate(Context& ctx, AppointmentSessionState& st, bool& commit) {
  std::string typed;
  for (;;) {
    commit = false;
    typed = session::ReadField(ctx, kDateField, typed, "APPT1", UpperFieldEnds);
    if (ctx.LastKey == kKeyAltV) {
      ctx.LastKey = 0;
      ViewDay(ctx, st);
      typed.clear();
      continue;
    }
    TakeCommitKey(ctx, commit);
    if (ctx.LastKey != 0) return false;
    if (RTrim(typed).empty()) return true;
    if (ParseDate(typed, ctx.settings)) break;
    ShowFieldMessage(ctx, FieldMessage::kInvalidDate);
    typed.clear();
    ShowFormDate(ctx, st.new_date);
  }
  st.new_date = DateToSerial(ctx, typed);
  ShowLongDate(ctx, kDateField.row, kDateField.col, st.new_date);
  BlankMessageLine(ctx);
  return true;
}

// Time field, with the ALT+V hint. Sets `skip_duration` when the entry is
// left without a time. False when a command key ends the form; `commit` set
// when F7 ended it and the stored duration still ends within the day with
// the new time (otherwise the Duration field follows, with the end-of-day
// lines).
bool EditTime(Context& ctx, AppointmentSessionState& st, bool& skip_duration, bool& commit) {
  ShowViewHint(ctx);
  std::string typed;
  std::int32_t time = kInvalid;
  for (;;) {
    commit = false;
    typed = session::ReadField(ctx, kTimeField, typed, "APPT2", UpperFieldEnds);
    if (ctx.LastKey == kKeyAltV) {
      ctx.LastKey = 0;
      ViewDay(ctx, st);
      continue;
    }
    TakeCommitKey(ctx, commit);
    if (ctx.LastKey != 0) {
      BlankViewHint(ctx);
      return false;
    }
    if (RTrim(typed).empty()) break;
    time = ParseTime(ctx, typed, kTimeField.row, kTimeField.col);
    if (time != kInvalid) break;
    ShowFieldMessage(ctx, FieldMessage::kInvalidTime);
    typed.clear();
    BlankAt(ctx, kTimeField.row, kTimeField.col, 22);
    if (st.new_time > 0) FormatFormTime(ctx, st.new_time, kTimeField.row, kTimeField.col);
  }
  BlankViewHint(ctx);

  // "No time" is what ParseTime says, not the numeric value of the text:
  // "a9.30" is 9:30 A.M.
  bool no_time = RTrim(typed).empty() ? st.new_time == 0 : time == kNoTime;
  if (no_time) {
    st.new_time = 0;
    st.new_duration = 0;
    BlankAt(ctx, kTimeField.row, kTimeField.col, 22);
    BlankAt(ctx, kDurationField.row, kDurationField.col, 20);
    skip_duration = true;
    return true;
  }
  if (!RTrim(typed).empty()) {
    st.new_time = time;
    BlankMessageLine(ctx);
  }
  if (commit && !EndsWithinDay(st.new_time, st.new_duration)) {
    ShowDurationTooLong(ctx);
    commit = false;
  }
  return true;
}

// Duration field: an empty entry keeps the stored duration, checked again
// against the end of the day with the new time. False when a command key
// ends the form; `commit` set when F7 ended it.
bool EditDuration(Context& ctx, AppointmentSessionState& st, bool& commit) {
  std::string typed;
  for (;;) {
    commit = false;
    typed = session::ReadField(ctx, kDurationField, typed, "APPT3", UpperFieldEnds);
    TakeCommitKey(ctx, commit);
    if (ctx.LastKey != 0) return false;
    if (RTrim(typed).empty()) {
      if (EndsWithinDay(st.new_time, st.new_duration)) return true;
      ShowDurationTooLong(ctx);
      continue;
    }
    BlankAt(ctx, kDurationField.row, kDurationField.col - 1, 20);
    std::string echo = ParseDuration(ctx, typed, st.new_time, st.duration_result);
    PrintAt(ctx, kDurationField.row, kDurationField.col, echo);
    typed.clear();
    if (st.duration_result == kInvalid) continue;
    st.new_duration = st.duration_result == kNoDuration ? 0 : st.duration_result;
    BlankMessageRows(ctx);
    return true;
  }
}

// Rewrites the opened entry with the buffer. True when it was rewritten;
// otherwise `field` is the field at fault.
bool CommitEdit(Context& ctx, AppointmentSessionState& st, Lower& field) {
  // Commit exactly the entry that was opened, found by its identity.
  ctx.isam.MoveToRecord(kTime, st.opened_id);
  int result = CommitChangedAppointment(ctx, st.lead_text);
  if (result == kCommitted) {
    ctx.LastKey = 0;
    return true;
  }
  if (result == kBadKind) {
    ShowFieldMessage(ctx, FieldMessage::kInvalidPerm);
    field = Lower::kPerm;
  } else {
    field = result == kBlankEvent ? Lower::kEvent : Lower::kLead;
  }
  return false;
}

// Lead, Perm, Event, Comment #1, Comment #2 and round again, until F7
// rewrites the entry or F1, F2, F3 or F10 ends the form. With
// `commit_first` (F7 in an upper field) the entry is committed at once, and
// the fields are read only when the commit refuses it.
void EditLowerFields(Context& ctx, AppointmentSessionState& st, bool commit_first) {
  store::AppointmentRecord& r = ctx.Appointment;
  Lower field = Lower::kLead;
  if (commit_first && CommitEdit(ctx, st, field)) return;
  const auto ends_form = [](int key) { return key == 1 || key == 2 || key == 3 || key == 10; };
  const auto ends = [&](int key) { return ends_form(key) || session::MovesErasesOrCommits(key); };
  for (;;) {
    const FormField& f = session::PlaceOf(field);
    // The Lead field starts empty; an empty entry keeps the lead.
    if (field == Lower::kLead) BlankAt(ctx, f.row, f.col, 35);
    std::string typed = session::ReadField(ctx, f, session::TextOf(r, field), session::HelpKeyOf(field), ends);
    int key = ctx.LastKey;
    if (ends_form(key)) return;
    ctx.LastKey = 0;

    if (key == 4) {  // F4 erases the field
      if (field == Lower::kLead) {
        // No lead. The lead text is emptied, not set to the day number as a
        // marker: an empty text keeps LEAD, now DATE, and a lead typed later
        // that happens to equal the day number is still taken as days.
        r.LEAD = r.DATE;
        st.lead_text.clear();
        BlankAt(ctx, f.row, f.col, 35);
        field = Lower::kPerm;
      } else {
        session::Erase(r, field);
        if (field == Lower::kPerm) {
          session::ShowKind(ctx, r);
          field = Lower::kEvent;
        }
      }
      continue;
    }

    if (field == Lower::kLead) {
      bool has_text = !RTrim(typed).empty();
      long long days = LeadDaysTyped(typed);
      if (has_text && (days < 0 || (key != kKeyUp && key != kKeyDown && !IsValidLead(r.DATE, days)))) {
        ShowFieldMessage(ctx, FieldMessage::kInvalidLead);
        continue;  // asked again from an empty field
      }
      if (has_text) {
        st.lead_text = RTrim(typed);
        BlankAt(ctx, f.row, f.col, 35);
        if (days > 0) PrintAt(ctx, f.row, f.col, std::to_string(days) + " Days");
      }
      BlankMessageLine(ctx);
    } else {
      session::Take(r, field, typed);
    }

    if (key == 7) {
      if (CommitEdit(ctx, st, field)) return;
      continue;
    }
    field = key == kKeyUp ? session::Previous(field) : session::Next(field);
  }
}

}  // namespace

void EditAppointment(Context& ctx, AppointmentSessionState& st) {
  if (ctx.LastKey == kNothingFound) return;
  engine::Isam& isam = ctx.isam;
  store::AppointmentRecord& r = ctx.Appointment;
  st.opened = true;
  st.opened_id = isam.CurrentRecordId(kTime);
  st.opened_date = r.DATE;
  st.opened_time = r.TIME;
  st.lead_text.clear();
  ShowEntry(ctx, r);
  if (IsDocumented(r)) {
    ShowDocumentedEntry(ctx);
    return;
  }

  st.new_date = r.DATE;
  st.new_time = r.TIME;
  st.new_duration = r.DURATION;
  // F7 in one of these fields takes that field's entry and commits: the
  // fields after it keep their values.
  bool skip_duration = false, commit = false;
  if (!EditDate(ctx, st, commit)) return;
  if (!commit && !EditTime(ctx, st, skip_duration, commit)) return;
  if (!commit && !skip_duration && !EditDuration(ctx, st, commit)) return;

  if (st.new_date != r.DATE || st.new_time != r.TIME || st.new_duration != r.DURATION) {
    st.conflict_flag = CheckConflicts(ctx, st.new_date, st.new_time, st.new_duration, st.opened_id);
    if (st.conflict_flag != 0 && AskViewAppointments(ctx, st.new_date)) {
      ShowFormDate(ctx, st.new_date);
      session::ShowTexts(ctx, r);
    }
  }

  // The conflict check and the day view have moved the table's position:
  // make the opened entry current again and read it.
  isam.MoveToRecord(kTime, st.opened_id);
  if (isam.AtEnd(kTime)) {
    Beep(ctx);
    ctx.LastKey = 0;
    return;
  }
  store::Retrieve(isam, kTime, r);
  // LEAD moves with the date, so that an entry moved to another day keeps
  // its lead days when the Lead field is left empty. Kept in place, the
  // first day of announcement would stay behind: an entry moved a year on
  // would be announced for a whole year, one moved before that day never,
  // and the form would show it a negative lead.
  r.LEAD = AddDays(r.LEAD, static_cast<long long>(st.new_date) - r.DATE);
  r.DATE = st.new_date;
  r.TIME = st.new_time;
  r.DURATION = st.new_duration;
  EditLowerFields(ctx, st, commit);
}

}  // namespace pelm

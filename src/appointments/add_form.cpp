// The add form of the appointment session: a required date and time, a
// duration, the conflict warning, then Lead, Perm, Event and the comments
// until F7 inserts the entry. Started from a name card the event is the
// card's name; started for a documented contact the entry is dated now and
// only its comments are typed.
#include "appointments/conflicts.h"
#include "appointments/day_view.h"
#include "appointments/entry_fields.h"
#include "appointments/form.h"
#include "appointments/session.h"
#include "appointments/session_fields.h"
#include "dates/date_fields.h"
#include "model/entry_rules.h"
#include "model/text.h"
#include "shell/field_editor.h"
#include "shell/help.h"
#include "shell/screen.h"

namespace pelm {
namespace {

using session::Lower;

// In the date, time and duration fields only F1, F2 and F3 end the form
// (and ALT+V in the Time field); every other command key rings the bell.
bool EndsAddForm(int key) { return key == 1 || key == 2 || key == 3; }
bool EndsTimeField(int key) { return EndsAddForm(key) || key == kKeyAltV; }

// Date field: a valid date is required. False when F1-F3 end the form.
bool AddDate(Context& ctx, DaySerial& date) {
  std::string typed;
  for (;;) {
    typed = session::ReadField(ctx, kDateField, typed, "APPT1", EndsAddForm);
    if (ctx.LastKey != 0) return false;
    if (ParseDate(typed, ctx.settings)) break;
    ShowFieldMessage(ctx, FieldMessage::kInvalidDate);
    session::ClearRefused(ctx, kDateField, typed);
  }
  date = DateToSerial(ctx, typed);
  ShowLongDate(ctx, kDateField.row, kDateField.col, date);
  BlankMessageLine(ctx);
  return true;
}

// Time field: a time is required, a single 0 meaning none; ALT+V shows the
// day view, which may change the date. False when F1-F3 end the form.
bool AddTime(Context& ctx, DaySerial& date, std::int32_t& time, bool& skip_duration) {
  ShowViewHint(ctx);
  std::string typed;
  for (;;) {
    typed = session::ReadField(ctx, kTimeField, typed, "APPT2", EndsTimeField);
    if (ctx.LastKey == kKeyAltV) {
      ctx.LastKey = 0;
      DayView(ctx, date);
      ShowFormDate(ctx, date);
      RepaintHelpHint(ctx);
      typed.clear();
      BlankAt(ctx, kTimeField.row, kTimeField.col, kTimeField.width + 1);
      continue;
    }
    if (ctx.LastKey != 0) {
      BlankViewHint(ctx);
      return false;
    }
    time = ParseTime(ctx, typed, kTimeField.row, kTimeField.col);
    if (time != kInvalid) break;
    ShowFieldMessage(ctx, FieldMessage::kInvalidTime);
    session::ClearRefused(ctx, kTimeField, typed);
  }
  BlankViewHint(ctx);
  BlankMessageLine(ctx);
  // "No time" is what ParseTime says, not the numeric value of the text:
  // "a9.30" is 9:30 A.M. and has a duration.
  skip_duration = time == kNoTime;
  return true;
}

// Duration field. False when F1-F3 end the form.
bool AddDuration(Context& ctx, std::int32_t time, std::int32_t& duration) {
  std::string typed;
  for (;;) {
    typed = session::ReadField(ctx, kDurationField, typed, "APPT3", EndsAddForm);
    if (ctx.LastKey != 0) return false;
    std::int32_t result = kInvalid;
    std::string echo = ParseDuration(ctx, typed, time, result);
    if (result == kInvalid) {
      session::ClearRefused(ctx, kDurationField, typed);
      continue;
    }
    BlankAt(ctx, kDurationField.row, kDurationField.col - 1, 20);
    PrintAt(ctx, kDurationField.row, kDurationField.col, echo);
    BlankMessageRows(ctx);
    duration = result == kNoDuration ? 0 : result;
    return true;
  }
}

// The lead typed in the add form: 0-365 days before the date, not before
// 1 January 1980, empty for none. False (with the message) when refused.
bool ApplyLead(Context& ctx, std::string_view typed) {
  store::AppointmentRecord& r = ctx.Appointment;
  long long days = LeadDaysTyped(typed);
  if (!IsValidLead(r.DATE, days)) {
    ShowFieldMessage(ctx, FieldMessage::kInvalidLead);
    return false;
  }
  BlankAt(ctx, 19, 30, 25);
  if (days == 0) {
    BlankAt(ctx, kLeadField.row, kLeadField.col, 5);
    r.LEAD = r.DATE;
  } else {
    r.LEAD = r.DATE - static_cast<std::int32_t>(days);
    BlankAt(ctx, kLeadField.row, kLeadField.col, 10);
    PrintAt(ctx, kLeadField.row, kLeadField.col, std::to_string(days));
  }
  return true;
}

// After a kind is taken: the kind shown, the message line blanked, and from
// a name card the event set to the card's name and its field passed over.
Lower AfterKind(Context& ctx) {
  store::AppointmentRecord& r = ctx.Appointment;
  session::ShowKind(ctx, r);
  BlankMessageLine(ctx);
  if (ctx.CurrentName.empty()) return Lower::kEvent;
  r.EVENT = Pad(ctx.CurrentName, kEventField.width);
  return Lower::kComment1;
}

// The lower fields of a new entry until F7 inserts it or F1-F3 end the
// form. A documented contact keeps its date, time, kind and event: only the
// two comments are typed, and F7 ends the form with the entry ready for the
// driver to store (LastKey 7).
void AddLowerFields(Context& ctx, Lower field, bool documented) {
  store::AppointmentRecord& r = ctx.Appointment;
  for (;;) {
    const FormField& f = session::PlaceOf(field);
    // The Lead field starts empty: it holds no text of the record.
    const auto ends = [](int key) { return EndsAddForm(key) || session::MovesErasesOrCommits(key); };
    std::string typed = session::ReadField(ctx, f, session::TextOf(r, field), session::HelpKeyOf(field), ends);
    int key = ctx.LastKey;
    if (EndsAddForm(key)) return;
    ctx.LastKey = 0;

    if (key == 4) {  // F4 erases the field; the cursor stays
      if (field == Lower::kLead) {
        r.LEAD = r.DATE;
        BlankAt(ctx, f.row, f.col, 10);
      } else {
        session::Erase(r, field);
      }
      continue;
    }

    if (field == Lower::kLead) {
      if (!ApplyLead(ctx, typed)) {
        BlankAt(ctx, f.row, f.col, f.width + 1);
        continue;
      }
    } else {
      session::Take(r, field, typed);
    }

    if (key == 7) {
      if (documented) {
        if (!IsBlank(r.EVENT)) {
          ctx.LastKey = 7;
          return;
        }
        Beep(ctx);
        continue;
      }
      int result = CommitNewAppointment(ctx);
      if (result == kCommitted) return;
      field = result == kBadKind ? Lower::kPerm : AfterKind(ctx);
      continue;
    }

    if (documented) {
      field = field == Lower::kComment1 ? Lower::kComment2 : Lower::kComment1;
    } else if (field == Lower::kPerm && key != kKeyUp) {
      field = AfterKind(ctx);
    } else if (field == Lower::kComment2 && key == kKeyEnter) {
      field = Lower::kPerm;
    } else {
      field = key == kKeyUp ? session::Previous(field) : session::Next(field);
    }
  }
}

// A documented contact for the card's name, dated today at the time of day.
void PrepareDocumentedEntry(Context& ctx) {
  store::AppointmentRecord& r = ctx.Appointment;
  r.DATE = Today(ctx);
  ShowFormDate(ctx, r.DATE);
  std::int32_t time = ParseTime(ctx, CurrentTimeText(ctx), kTimeField.row, kTimeField.col);
  r.TIME = time > 0 ? time : 0;
  r.MERIDIAN.assign(1, 'D');
  session::ShowKind(ctx, r);
  r.EVENT = Pad(ctx.CurrentName, kEventField.width);
  r.DURATION = 0;
  r.LEAD = r.DATE;
}

}  // namespace

void AddAppointment(Context& ctx, AppointmentSessionState& st) {
  store::AppointmentRecord& r = ctx.Appointment;
  AppointmentTitleBar(ctx);
  if (!ctx.CurrentName.empty())
    PrintAt(ctx, kEventField.row, kEventField.col, Pad(ctx.CurrentName, kEventField.width));
  if (ctx.DocumentFlag == -1) {
    PrepareDocumentedEntry(ctx);
    AddLowerFields(ctx, Lower::kComment1, true);
    return;
  }

  DaySerial date = 0;
  std::int32_t time = kNoTime, duration = 0;
  bool skip_duration = false;
  if (!AddDate(ctx, date) || !AddTime(ctx, date, time, skip_duration)) return;
  if (!skip_duration && !AddDuration(ctx, time, duration)) return;

  st.new_date = date;
  st.new_time = time;
  st.new_duration = duration;
  st.conflict_flag = CheckConflicts(ctx, date, time, duration);
  if (st.conflict_flag != 0 && AskViewAppointments(ctx, st.new_date)) ShowFormDate(ctx, st.new_date);

  r.DATE = st.new_date;
  r.TIME = st.new_time;  // no time stays -1 until the commit stores 0
  r.DURATION = st.new_duration;
  AddLowerFields(ctx, Lower::kLead, false);
}

}  // namespace pelm

// The appointment session driver, the date prompt of edit mode, and the
// browsing and deleting that the driver does between forms.
#include "appointments/session.h"

#include "appointments/entry_fields.h"
#include "appointments/form.h"
#include "appointments/session_fields.h"
#include "dates/date_fields.h"
#include "model/entry_rules.h"
#include "model/record_identity.h"
#include "model/text.h"
#include "shell/field_editor.h"
#include "shell/help.h"
#include "shell/screen.h"
#include "store/schema.h"

namespace pelm {
namespace {

constexpr int kTime = store::kTimeChannel;

// Each pass of a mode starts from a cleared buffer and a fresh form.
void StartPass(Context& ctx, AppointmentSessionState& st, bool add) {
  ctx.SessionMode = add ? " Add " : " Edit ";
  st = AppointmentSessionState{};
  ClearAppointment(ctx);
  SetColour(ctx, 14, 1);
  ClearScreen(ctx);
  AppointmentKeyLines(ctx);
  DrawAppointmentForm(ctx);
}

// F8 / F9: the entry before or after the one on the screen (or the current
// position when none is), wrapping with a bell at either end of the table.
// False, after a second bell, when the table is empty.
bool Browse(Context& ctx, AppointmentSessionState& st, bool forward) {
  engine::Isam& isam = ctx.isam;
  if (st.opened) isam.MoveToRecord(kTime, st.opened_id);
  auto off_table = [&] { return isam.AtEnd(kTime) || isam.AtBeginning(kTime); };
  if (forward) isam.MoveNext(kTime);
  else isam.MovePrevious(kTime);
  if (off_table()) {
    Beep(ctx);
    if (forward) isam.MoveFirst(kTime);
    else isam.MoveLast(kTime);
  }
  if (off_table()) {
    Beep(ctx);
    return false;
  }
  store::Retrieve(isam, kTime, ctx.Appointment);
  return true;
}

// F10: deletes the entry on the screen and moves to the one before it, so
// that F9 at the next prompt shows the entry that followed.
void DeleteOpenedEntry(Context& ctx, const AppointmentSessionState& st) {
  engine::Isam& isam = ctx.isam;
  if (!st.opened) {
    Beep(ctx);
    return;
  }
  isam.MoveToRecord(kTime, st.opened_id);
  if (isam.AtEnd(kTime)) return;
  NoteRemoval(isam, Book::kCalendar, st.opened_id, Removal::kDeleted);
  isam.Delete(kTime);
  isam.MovePrevious(kTime);
}

// The documented contact prepared by the add form, stored exactly once.
void StoreDocumentedEntry(Context& ctx) {
  ctx.DocumentFlag = 0;
  store::Insert(ctx.isam, kTime, ctx.Appointment);
  GiveUid(ctx.isam, Book::kCalendar, ctx.isam.CurrentRecordId(kTime));
  ClearAppointment(ctx);
}

bool PromptEnds(int key) { return key != kKeyUp && key != kKeyDown && key != 10; }

}  // namespace

void FindAppointment(Context& ctx, AppointmentSessionState& st) {
  engine::Isam& isam = ctx.isam;
  AppointmentTitleBar(ctx);
  std::string typed;
  for (;;) {
    // F10 has no entry to delete here: it rings the bell like Up and Down.
    typed = session::ReadField(ctx, kDateField, typed, "APPT7", PromptEnds);
    if (ctx.LastKey != 0) return;
    if (RTrim(typed).empty()) {
      isam.MoveFirst(kTime);
      if (isam.AtEnd(kTime)) {
        ctx.LastKey = kNothingFound;
        Beep(ctx);
      } else {
        store::Retrieve(isam, kTime, ctx.Appointment);
      }
      return;
    }
    if (ParseDate(typed, ctx.settings)) break;
    ShowFieldMessage(ctx, FieldMessage::kInvalidDate);
    session::ClearRefused(ctx, kDateField, typed);
  }

  DaySerial date = DateToSerial(ctx, typed);
  ShowLongDate(ctx, kDateField.row, kDateField.col, date);
  BlankMessageLine(ctx);
  std::int32_t time = 0;
  std::string typed_time;
  for (;;) {
    typed_time = session::ReadField(ctx, kTimeField, typed_time, "APPT8", PromptEnds);
    if (ctx.LastKey != 0) return;
    time = ParseTime(ctx, typed_time, kTimeField.row, kTimeField.col);
    if (time != kInvalid) break;
    ShowFieldMessage(ctx, FieldMessage::kInvalidTime);
    session::ClearRefused(ctx, kTimeField, typed_time);
  }
  if (time == kNoTime) time = 0;

  isam.SeekGreaterOrEqual(kTime, {engine::Value(date), engine::Value(time)});
  if (!isam.AtEnd(kTime)) {
    store::Retrieve(isam, kTime, ctx.Appointment);
    ctx.LastKey = 0;
    return;
  }
  BlankAt(ctx, kDateField.row, kDateField.col, 50);
  BlankAt(ctx, kTimeField.row, kTimeField.col, 50);
  Beep(ctx);
  ctx.LastKey = kNothingFound;
}

void AppointmentSession(Context& ctx, std::string& mode) {
  bool add = mode == "Y";
  AppointmentSessionState st;
  for (;;) {
    StartPass(ctx, st, add);
    if (add) {
      AddAppointment(ctx, st);
      int key = ctx.LastKey;
      ctx.LastKey = 0;
      if (key == 1) {
        mode = "n";
        return;
      }
      if (key == 3) add = false;
      if (key == 1 || key == 2 || key == 3) continue;
      if (ctx.DocumentFlag == -1) {
        StoreDocumentedEntry(ctx);
        mode = "n";
        return;
      }
      continue;  // committed: the next entry
    }

    FindAppointment(ctx, st);
    if (ctx.LastKey == 0) EditAppointment(ctx, st);
    for (;;) {
      int key = ctx.LastKey;
      ctx.LastKey = 0;
      if (key == 1) {
        mode = "n";
        return;
      }
      if (key == 3) add = true;
      if (key == 8 || key == 9) {
        if (!Browse(ctx, st, key == 9)) break;
        EditAppointment(ctx, st);
        continue;  // act on the key that ended this form too
      }
      if (key == 10) DeleteOpenedEntry(ctx, st);
      break;
    }
  }
}

}  // namespace pelm

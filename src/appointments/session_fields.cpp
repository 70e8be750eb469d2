// Field reading and entry display shared by the session's forms.
#include "appointments/session_fields.h"

#include "model/text.h"
#include "shell/field_editor.h"
#include "shell/help.h"
#include "shell/screen.h"

namespace pelm::session {

namespace {
// The keys on which the field editor hands back the text typed so far; on
// every other key it hands back an empty text or blanks.
bool HandsBackText(int key) {
  return key == 7 || key == kKeyUp || key == kKeyDown || key == kKeyAltG || key == kKeyAltH;
}
}  // namespace

std::string ReadField(Context& ctx, const FormField& f, std::string_view initial,
                      std::string_view help_key, const std::function<bool(int)>& ends) {
  std::string text(initial);
  for (;;) {
    const std::string before = text;
    text = EditField(ctx, f.row, f.col, f.width, text);
    int key = ctx.LastKey;
    if (key == kKeyEnter || (key != kKeyAltH && ends(key))) return text;
    ctx.LastKey = 0;
    if (key == kKeyAltH) {
      ShowHelp(ctx, help_key);
    } else {
      Beep(ctx);
      // A refused key that handed back nothing leaves the field as it was
      // before, shown so: the screen would otherwise still show what was
      // typed while the field held nothing, and what is typed next would
      // be stored instead of what is seen.
      if (!HandsBackText(key)) {
        text = before;
        PrintAt(ctx, f.row, f.col, Pad(RTrim(text), f.width + 1));
      }
    }
  }
}

bool MovesErasesOrCommits(int key) { return key == kKeyUp || key == kKeyDown || key == 4 || key == 7; }

void ClearRefused(Context& ctx, const FormField& f, std::string& typed) {
  typed.clear();
  BlankAt(ctx, f.row, f.col, f.width + 1);
}

const FormField& PlaceOf(Lower field) {
  switch (field) {
    case Lower::kLead: return kLeadField;
    case Lower::kPerm: return kPermField;
    case Lower::kEvent: return kEventField;
    case Lower::kComment1: return kComment1Field;
    case Lower::kComment2: break;
  }
  return kComment2Field;
}

const char* HelpKeyOf(Lower field) {
  switch (field) {
    case Lower::kLead: return "APPT4";
    case Lower::kPerm: return "APPT5";
    default: return "APPT6";
  }
}

Lower Next(Lower field) {
  return field == Lower::kComment2 ? Lower::kLead : static_cast<Lower>(static_cast<int>(field) + 1);
}

Lower Previous(Lower field) {
  return field == Lower::kLead ? Lower::kComment2 : static_cast<Lower>(static_cast<int>(field) - 1);
}

namespace {
// The record's text behind a lower field (none for the lead, a number).
template <class Record>
auto TextField(Record& r, Lower field) -> decltype(&r.EVENT) {
  switch (field) {
    case Lower::kPerm: return &r.MERIDIAN;
    case Lower::kEvent: return &r.EVENT;
    case Lower::kComment1: return &r.COMMENT1;
    case Lower::kComment2: return &r.COMMENT2;
    case Lower::kLead: break;
  }
  return nullptr;
}
}  // namespace

std::string TextOf(const store::AppointmentRecord& r, Lower field) {
  const std::string* s = TextField(r, field);
  return s ? RTrim(*s) : std::string();
}

void Take(store::AppointmentRecord& r, Lower field, std::string_view entered) {
  std::string* s = TextField(r, field);
  if (!s) return;
  std::string value = RTrim(*s);
  KeepOrNew(value, entered);
  // The kind keeps what was typed, up to the field's width, until the
  // commit checks it. The field editor returns one character more than the
  // field holds, and a kind that long, offered again after a refused
  // commit, would end the field on its first key: it could never be typed
  // over.
  const int width = PlaceOf(field).width;
  if (field == Lower::kPerm) *s = value.empty() ? " " : value.substr(0, width);
  else *s = Pad(value, width);
}

void Erase(store::AppointmentRecord& r, Lower field) {
  std::string* s = TextField(r, field);
  if (!s) return;
  *s = field == Lower::kPerm ? " " : Blanks(PlaceOf(field).width);
}

void ShowKind(Context& ctx, const store::AppointmentRecord& r) {
  PrintAt(ctx, kPermField.row, kPermField.col, Pad(r.MERIDIAN, kPermField.width));
}

void ShowTexts(Context& ctx, const store::AppointmentRecord& r) {
  PrintAt(ctx, kEventField.row, kEventField.col, Pad(r.EVENT, kEventField.width));
  PrintAt(ctx, kComment1Field.row, kComment1Field.col, Pad(r.COMMENT1, kComment1Field.width));
  PrintAt(ctx, kComment2Field.row, kComment2Field.col, Pad(r.COMMENT2, kComment2Field.width));
}

}  // namespace pelm::session

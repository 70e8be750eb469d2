// The add screen: the fields of a new card read in form order, the keep
// rule for each entry, the commit and the hand-over to the appointments.
#include "names/add_card.h"

#include <string>

#include "appointments/session.h"
#include "model/card_rules.h"
#include "model/text.h"
#include "names/card_fields.h"
#include "names/card_form.h"
#include "names/groups.h"
#include "shell/field_editor.h"
#include "shell/help.h"
#include "shell/screen.h"

namespace pelm {
namespace {

int NextLine(int n) { return n == kCardLines ? 1 : n + 1; }
int PreviousLine(int n) { return n == 1 ? kCardLines : n - 1; }

// Lines 1..last as the add screen holds them: texts and the zip as stored,
// the group with its description, the phones through FormatPhone.
void ShowHeldValues(Context& ctx, int last) {
  SetColour(ctx, 14, 1);
  for (int n = 1; n <= last; ++n) {
    const CardLine& line = CardLineOf(n);
    if (n == kZipLine) {
      PrintAt(ctx, line.row, line.value_col, Pad(ctx.CardBuffer.ZIP, line.length + 1));
    } else {
      ShowCardLine(ctx, n);
    }
  }
}

// Puts a text in a field before it is read, so that the screen shows what
// the editor holds.
void ShowFieldText(Context& ctx, const CardLine& line, const std::string& text) {
  BlankAt(ctx, line.row, line.value_col, line.length + 1);
  PrintAt(ctx, line.row, line.value_col, text);
}

// Reads field n. A text field starts from its value, or from `offered`
// when given (the text typed before ALT+G); the zip and the phones start
// empty or from `offered`, the held value staying visible behind them.
std::string ReadAddField(Context& ctx, int n, const std::string* offered) {
  const CardLine& line = CardLineOf(n);
  const std::string start = offered ? *offered : std::string();
  switch (line.entry) {
    case CardEntry::kText: {
      const std::string text = offered ? start : RTrim(FieldOf(ctx.CardBuffer, line));
      ShowFieldText(ctx, line, text);
      // No name has been accepted yet to make an appointment for: on name
      // line 1, F5 and ALT+F5 only beep, and the name typed so far stays
      // in the field.
      if (n == kNameLine) return EditField(ctx, line.row, line.value_col, line.length, text, {5, kKeyAltF5});
      return EditField(ctx, line.row, line.value_col, line.length, text);
    }
    case CardEntry::kZip:
      PrintAt(ctx, 7, 30, Upper(ctx.CardBuffer.STATE));
      if (offered) ShowFieldText(ctx, line, start);
      return ReadZip(ctx, start);
    case CardEntry::kPhone:
      if (offered) ShowFieldText(ctx, line, start);
      return ReadPhone(ctx, line.row, line.value_col, FieldOf(ctx.CardBuffer, line), start);
  }
  return {};
}

// Stores an entry by the keep rule: an empty entry keeps the value already
// in the field. The zip's "\" (nine blanks from ReadZip) erases it.
void Keep(Context& ctx, int n, const std::string& entry) {
  const CardLine& line = CardLineOf(n);
  std::string& field = FieldOf(ctx.CardBuffer, line);
  if (n == kZipLine && !entry.empty() && IsBlank(entry)) {
    field = Blanks(line.width);
    return;
  }
  field = Pad(KeepOrNew(field, entry), line.width);
}

// After a field is stored: the name is shown cleaned (NAME keeps its "*"
// until the commit) and handed to the appointments; the group letter is
// shown with its description; the zip and the phones are shown as they are
// held, so that an empty entry shows the value it kept and a number typed
// as "312.555.1234" shows as the card shows it.
void AfterStore(Context& ctx, int n) {
  const CardLine& line = CardLineOf(n);
  if (line.entry != CardEntry::kText) {
    BlankAt(ctx, line.row, line.value_col, line.length + 1);
    ShowCardLine(ctx, n);
  }
  if (n == kNameLine) {
    ctx.CurrentName = RTrim(CleanNameText(ctx.CardBuffer.NAME));
    ShowFieldText(ctx, line, ctx.CurrentName);
    BlankAt(ctx, 18, 10, 65);
  }
  if (n == kGroupLine) ShowGroupLine(ctx);
}

void Erase(Context& ctx, int n) {
  const CardLine& line = CardLineOf(n);
  FieldOf(ctx.CardBuffer, line) = Blanks(line.width);
  if (line.entry == CardEntry::kPhone) BlankAt(ctx, line.row, line.value_col, 16);
  if (n == kGroupLine) ShowGroupLine(ctx);
}

}  // namespace

void AddCard(Context& ctx) {
  CardAddTitle(ctx, true);
  ctx.DocumentFlag = -1;
  ctx.CurrentName = RTrim(CleanNameText(ctx.CardBuffer.NAME));
  ShowHeldValues(ctx, kCardLines);
  int n = 1;
  std::string offered;
  bool has_offer = false;
  for (;;) {
    const std::string entry = ReadAddField(ctx, n, has_offer ? &offered : nullptr);
    has_offer = false;
    const int key = ctx.LastKey;
    switch (key) {
      case 0:
      case kKeyDown:
      case kKeyUp:
        ctx.LastKey = 0;
        Keep(ctx, n, entry);
        AfterStore(ctx, n);
        if (key == 0 && n == kCardLines) return;
        n = key == kKeyUp ? PreviousLine(n) : NextLine(n);
        break;
      case 4:
        ctx.LastKey = 0;
        Erase(ctx, n);
        break;
      case 7: {
        ctx.LastKey = 0;
        Keep(ctx, n, entry);
        const CardCommit outcome = CommitNewCard(ctx);
        if (outcome == CardCommit::kSaved) return;
        if (outcome == CardCommit::kNoName) {
          NoNameMessage(ctx);
          n = kNameLine;
        } else {
          if (n == kGroupLine) Erase(ctx, n);
          n = kGroupLine;
        }
        break;
      }
      case 5:  // never from name line 1, which refuses F5 and ALT+F5
      case kKeyAltF5:
        ctx.LastKey = 0;
        CardToAppointment(ctx, key == kKeyAltF5);
        break;
      case kKeyAltG:
        ctx.LastKey = 0;
        ReviewGroups(ctx);
        offered = entry;
        has_offer = true;
        break;
      case kKeyAltH:
        ctx.LastKey = 0;
        Keep(ctx, n, entry);
        ShowHelp(ctx, CardLineOf(n).help);
        break;
      case 1:
      case 2:
      case 3:
        return;
      default:
        ctx.LastKey = 0;
        Beep(ctx);
        break;
    }
  }
}

void CardToAppointment(Context& ctx, bool documented) {
  ctx.DocumentFlag = documented ? -1 : 0;
  std::string mode = "Y";
  AppointmentSession(ctx, mode);
  ctx.SessionMode = " Add ";
  SetColour(ctx, 14, 1);
  ClearScreen(ctx);
  CardKeyLines(ctx);
  RedrawAddCard(ctx);
  DrawCardForm(ctx);
  ctx.DocumentFlag = -1;
  ctx.LastKey = 0;
}

void RedrawAddCard(Context& ctx) {
  CardAddTitle(ctx, false);
  // The comments come back as each is reached.
  ShowHeldValues(ctx, 14);
}

}  // namespace pelm

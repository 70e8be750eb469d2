// Changing one line of the card on the screen (EditCardLine).
//
// Keys that end a line's entry:
//   Enter     accepts it (an empty entry on the zip and phone lines keeps
//             their value); F4 erases the line; ALT+H shows the line's help
//             and accepts the entry (the zip and phone lines keep their
//             value after help).
//   F1, Esc, F2, F3, F6, F8, F9, F10, ALT+F10
//             leave the card unchanged and hand the key to the line prompt.
//   F5, ALT+F5, F7, Up, Down, Shift+Tab, ALT+V
//             mean nothing while one line is changed: a beep, and the same
//             line is read again with what was typed (when the field editor
//             gives it back). ALT+G opens the group review and then reads
//             the line again with the typed text, as the add screen does.
#include "names/card_lines.h"

#include <algorithm>

#include "model/card_rules.h"
#include "model/text.h"
#include "names/card_fields.h"
#include "names/card_form.h"
#include "names/groups.h"
#include "shell/field_editor.h"
#include "shell/help.h"
#include "shell/screen.h"
#include "store/schema.h"

namespace pelm {
namespace {

constexpr int kNames = store::kNamesChannel;

bool RefusedInALine(int key) {
  return key == 5 || key == 7 || key == kKeyUp || key == kKeyDown || key == kKeyAltV ||
         key == kKeyAltF5;
}
// The field editor gives the text typed so far back with these keys.
bool GivesTextBack(int key) { return key == 7 || key == kKeyUp || key == kKeyDown || key == kKeyAltG; }

// How the line's entry ended.
enum class Outcome { kAccepted, kLeft };

// Text lines (A-F, H, O-Q), starting from the stored value.
Outcome ReadTextLine(Context& ctx, int n, std::string& entry) {
  const CardLine& line = CardLineOf(n);
  const std::string stored = RTrim(FieldOf(ctx.CardBuffer, line));
  std::string start = stored;
  for (;;) {
    entry = EditField(ctx, line.row, line.value_col, line.length, start);
    const int key = ctx.LastKey;
    if (key == 4) {
      entry = Blanks(line.length);
      if (n == kGroupLine) BlankAt(ctx, 9, 35, 30);
    } else if (key == kKeyAltH) {
      ctx.LastKey = 0;
      ShowHelp(ctx, line.help);
    } else if (key == kKeyAltG || RefusedInALine(key)) {
      ctx.LastKey = 0;
      if (key == kKeyAltG) ReviewGroups(ctx);
      else Beep(ctx);
      if (GivesTextBack(key)) start = entry;
      BlankAt(ctx, line.row, line.value_col, line.length + 1);
      PrintAt(ctx, line.row, line.value_col, start);
      continue;
    } else if (key != 0) {
      return Outcome::kLeft;
    }
    ctx.LastKey = 0;
    // A name that cleans to nothing ("*", " * ") is refused as an empty one.
    if (n == kNameLine && RTrim(CleanNameText(entry)).empty()) {
      NoNameMessage(ctx);
      PrintAt(ctx, line.row, line.value_col, stored + Blanks(5));
      start = stored;
      continue;
    }
    if (n == kGroupLine) {
      if (!IsValidGroup(entry)) {
        Beep(ctx);
        start = RTrim(entry);
        continue;
      }
      PrintAt(ctx, 9, 35, Pad(GroupDescription(ctx, entry), 30));
    }
    return Outcome::kAccepted;
  }
}

// The zip line (G) and the phone lines (I-N): the entry starts empty, the
// stored value staying visible behind the typing. An empty entry keeps the
// stored value (the line is opened and left with Enter): the line starts
// empty, so an empty entry is no wish to erase. F4, and "\" on the zip
// line, erase.
Outcome ReadNumberLine(Context& ctx, int n, std::string& entry) {
  const CardLine& line = CardLineOf(n);
  const std::string stored = FieldOf(ctx.CardBuffer, line);
  std::string start;
  for (;;) {
    entry = n == kZipLine ? ReadZip(ctx, start) : ReadPhone(ctx, line.row, line.value_col, stored, start);
    const int key = ctx.LastKey;
    if (key == kKeyAltH) {
      ctx.LastKey = 0;
      ShowHelp(ctx, line.help);
      entry = stored;
    } else if (key == 4) {
      entry.clear();  // erased
    } else if (key == kKeyAltG || RefusedInALine(key)) {
      ctx.LastKey = 0;
      if (key == kKeyAltG) ReviewGroups(ctx);
      else Beep(ctx);
      start = GivesTextBack(key) ? entry : std::string();
      ShowCardLine(ctx, n);
      if (!start.empty()) PrintAt(ctx, line.row, line.value_col, Pad(start, line.length + 1));
      continue;
    } else if (key != 0) {
      return Outcome::kLeft;
    } else if (entry.empty()) {
      entry = stored;
    }
    ctx.LastKey = 0;
    return Outcome::kAccepted;
  }
}

// Shows line n again after it was stored.
void ShowChangedLine(Context& ctx, int n) {
  const CardLine& line = CardLineOf(n);
  const store::NameRecord& card = ctx.CardBuffer;
  SetColour(ctx, 14, 1);
  if (n == kStateLine) {
    BlankAt(ctx, line.row, line.value_col, 5);
    PrintAt(ctx, line.row, line.value_col, card.STATE);
  } else if (n == kGroupLine) {
    BlankAt(ctx, line.row, line.value_col, 2);
    PrintAt(ctx, line.row, line.value_col, card.GROUP);
  } else if (line.entry == CardEntry::kPhone) {
    BlankAt(ctx, line.row, line.value_col, 16);
    ShowCardLine(ctx, n);
  } else {
    // Text lines and the zip, which is shown by the card rule.
    ShowCardLine(ctx, n);
  }
}

}  // namespace

void EditCardLine(Context& ctx, CardSessionState& st, int n) {
  const CardLine& line = CardLineOf(n);
  std::string entry;
  SetColour(ctx, 14, 1);
  const Outcome outcome =
      line.entry == CardEntry::kText ? ReadTextLine(ctx, n, entry) : ReadNumberLine(ctx, n, entry);
  if (outcome == Outcome::kLeft) return;

  BlankAt(ctx, 18, 10, 65);
  store::NameRecord& card = ctx.CardBuffer;
  if (n == kNameLine) {
    CleanName(ctx, entry);
    if (entry.find('*') != std::string::npos) card.EXT = SurnameKey(entry);
  } else if (n == kStateLine) {
    card.STATE = Pad(Upper(entry), line.width);
  } else {
    FieldOf(card, line) = Pad(entry, line.width);
  }
  ShowChangedLine(ctx, n);

  if (ReachShownCard(ctx, st)) {
    store::Update(ctx.isam, kNames, card);
  } else {
    Beep(ctx);  // no card to write to
  }
  ctx.LastKey = 0;
}

}  // namespace pelm

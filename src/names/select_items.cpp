// The "Select Items" box and the group range it hands back.
#include "names/select_items.h"

#include "model/card_rules.h"
#include "model/text.h"
#include "names/groups.h"
#include "platform/keys.h"
#include "shell/screen.h"
#include "shell/windows.h"

namespace pelm {
namespace {

namespace keys = platform::keys;

constexpr int kLeft = 40;
constexpr int kTextCol = 42;
constexpr int kFirstCol = 60;
constexpr int kTitleWidth = 35;

struct BoxGeometry {
  int top, height;  // the box: rows top .. top + height
  int prompt;       // "Include - Group :" and the two letters
  int help;         // the F1 help line
  int exit;         // "ESC to Exit"
};

BoxGeometry GeometryOf(int layout) {
  if (layout == kUtilityLayout) return {8, 11, 12, 17, 18};
  return {10, 10, 14, 18, 19};
}

void Red(Context& ctx) { SetColour(ctx, 4, 15); }
void LightBlue(Context& ctx) { SetColour(ctx, 9, 15); }

// Blue on white, in reverse video on a monochrome display.
void Accented(Context& ctx, int fg) {
  SetColour(ctx, fg, 15);
  MonoAccent(ctx);
}

void DrawSelectBox(Context& ctx, const BoxGeometry& g, std::string_view title) {
  DrawBox(ctx, g.top, kLeft, 39, g.height, 9, 15);
  PrintAt(ctx, g.top + 1, 51, "Select Items");
  const std::string shown(title.substr(0, kTitleWidth));
  SetColour(ctx, 1, 15);
  PrintAt(ctx, g.top + 2, kLeft + (kTitleWidth - static_cast<int>(shown.size())) / 2, shown);
  Red(ctx);
  PrintAt(ctx, g.help, kTextCol, "F1 - \"First\"");
  LightBlue(ctx);
  PrintAt(ctx, g.exit, kTextCol, "ESC to Exit");
  PrintAt(ctx, g.prompt, kTextCol, "Include - Group :");
}

void ClearSelectBox(Context& ctx, const BoxGeometry& g) {
  ClearBox(ctx, g.top, kLeft, 41, g.height, 14, 1);
  HideCursor(ctx);
}

bool IsLetter(platform::Key key) { return !key.extended && GroupNumberOf(static_cast<char>(key.code)) != 0; }

// Waits for a key at (row, col) with the cursor showing; nothing is echoed.
platform::Key PromptKey(Context& ctx, int row, int col) {
  ShowCursorAt(ctx, row, col);
  return ctx.console.WaitKey();
}

// The first prompt. Returns false on Esc; otherwise `first` holds the
// choice and `last_col` the column of the last prompt.
bool AskFirst(Context& ctx, const BoxGeometry& g, std::string& first, int& last_col) {
  for (;;) {
    const platform::Key key = PromptKey(ctx, g.prompt, kFirstCol);
    if (key == keys::Esc) {
      first = std::string(1, kEscChoice);
      return false;
    }
    std::string shown;
    if (IsLetter(key)) {
      first = std::string(1, static_cast<char>(key.code));
      shown = first;
    } else if (key == keys::F(1)) {
      first = std::string(1, kFirstGroup);
      shown = "FIRST";
    }
    if (!shown.empty()) {
      Red(ctx);
      PrintAt(ctx, g.prompt, kFirstCol, shown);
      LightBlue(ctx);
      PrintAt(ctx, g.prompt, kFirstCol + static_cast<int>(shown.size()), " through ");
      last_col = shown.size() == 1 ? 71 : 75;
      return true;
    }
    if (key == keys::AltG) {
      ReviewGroups(ctx);
      continue;
    }
    Beep(ctx);
  }
}

// The last prompt. Returns false on Esc; otherwise `last` holds a choice
// that does not sort before `first`.
bool AskLast(Context& ctx, const BoxGeometry& g, char first, int last_col, std::string& last) {
  Red(ctx);
  BlankAt(ctx, g.help, kTextCol, 35);
  PrintAt(ctx, g.help, kTextCol, "F1 - \"Last\"");
  if (first == kFirstGroup) {
    Accented(ctx, 1);
    PrintAt(ctx, g.help, 55, ", ENTER - nonGrouped");
  }
  for (;;) {
    const platform::Key key = PromptKey(ctx, g.prompt, last_col);
    char chosen = 0;
    if (key == keys::Esc) {
      last = std::string(1, kEscChoice);
      return false;
    }
    if (IsLetter(key)) {
      chosen = static_cast<char>(key.code);
      Red(ctx);
      PrintAt(ctx, g.prompt, last_col, std::string(1, chosen));
    } else if (key == keys::Enter && first == kFirstGroup) {
      chosen = kNonGrouped;
      Accented(ctx, 4);
      BlankAt(ctx, g.prompt, 52, 27);
      PrintAt(ctx, g.prompt, 52, "Non Grouped Only");
    } else if (key == keys::F(1)) {
      chosen = kLastGroup;
      Red(ctx);
      PrintAt(ctx, g.prompt, last_col, "LAST");
    } else if (key == keys::AltG) {
      ReviewGroups(ctx);
      continue;
    } else {
      Beep(ctx);
      continue;
    }
    if (static_cast<unsigned char>(chosen) < static_cast<unsigned char>(first)) {
      // A reversed range: the letter just shown is taken back.
      Beep(ctx);
      Red(ctx);
      BlankAt(ctx, g.prompt, last_col, 1);
      continue;
    }
    last = std::string(1, chosen);
    return true;
  }
}

}  // namespace

void SelectItems(Context& ctx, std::string& first, std::string& last, std::string_view title,
                 int layout) {
  const BoxGeometry g = GeometryOf(layout);
  DrawSelectBox(ctx, g, title);
  int last_col = 0;
  if (!AskFirst(ctx, g, first, last_col) || !AskLast(ctx, g, first[0], last_col, last)) {
    ClearSelectBox(ctx, g);
    return;
  }
  Red(ctx);
  BlankAt(ctx, g.help, kTextCol, 35);
  HideCursor(ctx);
}

bool SelectionCancelled(std::string_view first, std::string_view last) {
  return first.find(kEscChoice) != std::string_view::npos || last.find(kEscChoice) != std::string_view::npos;
}

bool InGroupRange(std::string_view group, std::string_view first, std::string_view last) {
  if (first.empty() || last.empty()) return false;
  const unsigned char g = group.empty() ? ' ' : static_cast<unsigned char>(group[0]);
  return static_cast<unsigned char>(first[0]) <= g && g <= static_cast<unsigned char>(last[0]);
}

}  // namespace pelm

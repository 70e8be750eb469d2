// The "Review Groups" window and the editing of a group description.
#include "names/groups.h"

#include <algorithm>
#include <string>

#include "model/card_rules.h"
#include "model/text.h"
#include "platform/keys.h"
#include "shell/field_editor.h"
#include "shell/screen.h"
#include "shell/windows.h"
#include "store/schema.h"

namespace pelm {
namespace {

namespace keys = platform::keys;

constexpr int kShown = 9;     // groups on screen at a time, rows 4-12
constexpr int kLastDown = 43;  // Down never shows a first group past this
constexpr int kLastPage = 44;  // the last page: groups 44-52 (r to z)

// The colours of the window.
void Red(Context& ctx) { SetColour(ctx, 4, 15); }
void Blue(Context& ctx) { SetColour(ctx, 1, 15); }

// The box, its titled frame and the key line. The editing of a
// description writes over the key line, the box's right edge beside it and
// the box's bottom edge, so the window is drawn again after it; the list
// is shown again on every key.
void DrawWindow(Context& ctx) {
  DrawBox(ctx, 3, 40, 35, 12, 7, 7);
  DrawTitledFrame(ctx, "Review Groups", 3, 40, 35, 10, 4, 15);
  Blue(ctx);
  PrintAt(ctx, 14, 41, "ESC - Cancel");
  PrintAt(ctx, 14, 67, "F3 - Edit");
}

void ShowGroups(Context& ctx, int first) {
  for (int i = 0; i < kShown; ++i) {
    const store::GroupRecord& g = ctx.GroupTable[static_cast<std::size_t>(first + i)];
    const int row = 4 + i;
    Blue(ctx);
    BlankAt(ctx, row, 46, 25);
    Red(ctx);
    PrintAt(ctx, row, 42, Pad(g.TAG, 1) + " -");
    Blue(ctx);
    PrintAt(ctx, row, 46, Pad(g.DESC, 25));
  }
}

// The first group shown after a paging key; 0 for a key that does not page.
int PageAfter(int first, int scan) {
  switch (scan) {
    case keys::kHome: return 1;
    case keys::kUp: return std::max(first - 1, 1);
    case keys::kDown: return first < 34 ? first + 1 : kLastDown;
    case keys::kPgUp: return std::max(first - kShown, 1);
    case keys::kPgDn: return first < 34 ? first + kShown : kLastPage;
    case keys::kEnd: return kLastPage;
    default: return 0;
  }
}

}  // namespace

void ReviewGroups(Context& ctx) {
  int first = 1;
  SaveRegion(ctx, 3, 40, 39, 13);  // rows 3-16, columns 40-80
  DrawShadow(ctx, 3, 40, 36, 12);  // rows 4-16, columns 42-78
  DrawWindow(ctx);
  for (;;) {
    ShowGroups(ctx, first);
    HideCursor(ctx);
    const platform::Key key = ctx.console.WaitKey();
    if (key == keys::Esc || key == keys::F(1)) break;
    if (!key.extended) {
      Beep(ctx);
      continue;
    }
    if (key == keys::F(3)) {
      EditGroup(ctx);
      DrawWindow(ctx);
      if (first == 2) first = 1;
      continue;
    }
    const int next = PageAfter(first, key.code);
    if (next == 0) {
      Beep(ctx);
      continue;
    }
    first = next;
  }
  RestoreRegion(ctx);
  SetColour(ctx, 14, 1);
}

void EditGroup(Context& ctx) {
  Blue(ctx);
  BlankAt(ctx, 14, 65, 12);
  PrintAt(ctx, 14, 60, "Edit Group");
  int n = 0;
  char letter = 0;
  for (;;) {
    ShowCursorAt(ctx, 14, 72);
    const platform::Key key = ctx.console.WaitKey();
    if (key == keys::Esc) {
      HideCursor(ctx);
      return;
    }
    if (!key.extended) {
      letter = static_cast<char>(key.code);
      n = GroupNumberOf(letter);
      if (n != 0) break;
    }
    Beep(ctx);
  }
  store::GroupRecord& group = ctx.GroupTable[static_cast<std::size_t>(n)];
  Red(ctx);
  PrintAt(ctx, 14, 72, std::string(1, letter));
  Blue(ctx);
  PrintAt(ctx, 15, 41, Pad(group.DESC, 25));

  ctx.LastKey = 0;
  const std::string entered = EditField(ctx, 15, 41, 25, group.DESC);
  // Written only when the editor handed the text back: Enter, F4 (the
  // blanks of an erase), F7, Up, Down, ALT+G and ALT+H. Every other key that
  // ends the field (Esc, F1, F2, F3, F5, ALT+V, and over a card screen F6,
  // F8, F9, F10, ALT+F5 and ALT+F10) gives an empty text that must not
  // replace the description.
  const int key = ctx.LastKey;
  const bool text_given = key == kKeyEnter || key == 4 || key == 7 || key == kKeyUp ||
                          key == kKeyDown || key == kKeyAltG || key == kKeyAltH;
  if (text_given) {
    engine::Isam& isam = ctx.isam;
    isam.SetIndex(store::kGroupChannel, "Grouper");
    isam.SeekEqual(store::kGroupChannel, {engine::Value(static_cast<std::int32_t>(n))});
    if (isam.AtEnd(store::kGroupChannel)) {
      Beep(ctx);
    } else {
      store::Retrieve(isam, store::kGroupChannel, group);
      group.DESC = Pad(entered, 25);
      store::Update(isam, store::kGroupChannel, group);
      BlankAt(ctx, 15, 41, 30);
    }
  }
  HideCursor(ctx);
  ctx.LastKey = 0;
}

}  // namespace pelm

// The main menu and its three sub-menus.
//
// A menu is a table of entries, each with its label, its place and its hot
// letter. Every menu follows the same rules: Up and Down move the highlight
// (wrapping at either end), Enter runs the highlighted entry, a hot letter
// in either case highlights and runs its entry at once, Esc goes back.
#pragma once

#include <span>

#include "shell/context.h"

namespace pelm {

struct MenuEntry {
  const char* label;
  int row;
  int col;
  int hot_pos;  // 1-based position of the hot letter in the label
  int hot_key;  // character code of the hot letter
};

using Menu = std::span<const MenuEntry>;

extern const MenuEntry kMainMenu[5];
extern const MenuEntry kCalendarMenu[3];
extern const MenuEntry kUtilitiesMenu[7];
extern const MenuEntry kReportsMenu[5];

// Draw entry ctx.MenuChoice of the menu, plainly or highlighted.
void DrawEntryNormal(Context& ctx, Menu menu, int bar_width);
void DrawEntryHighlighted(Context& ctx, Menu menu, int bar_width);
// Move the highlight one entry down or up, wrapping around.
void MenuDown(Context& ctx, Menu menu, int bar_width);
void MenuUp(Context& ctx, Menu menu, int bar_width);

// The home screen; returns when the user leaves it with Esc, after which
// the program ends.
void MainMenu(Context& ctx);
void CalendarMenu(Context& ctx);
void UtilitiesMenu(Context& ctx);
void ReportsMenu(Context& ctx);

}  // namespace pelm

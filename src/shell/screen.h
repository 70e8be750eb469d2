// Screen conventions: colours on colour and monochrome adapters, the title
// bar, the hidden cursor, the bell and the small wait for a key.
#pragma once

#include <string_view>

#include "shell/context.h"

namespace pelm {

// True for "CGA", "EGA", "PGA" and "VGA".
bool IsColourAdapter(const Context& ctx);
// Sets (fg, bg) on a colour adapter, (0, 15) on a monochrome one.
void SetColour(Context& ctx, int fg, int bg);
// Sets a pair directly, whatever the adapter.
void SetColourDirect(Context& ctx, int fg, int bg);
// On a monochrome adapter sets (15, 0); on colour does nothing.
void MonoAccent(Context& ctx);
// On a monochrome adapter sets (0, 15); on colour does nothing.
void MonoNormal(Context& ctx);
// Places the cursor, switched off, at row 25, column 1.
void HideCursor(Context& ctx);
// Shows the field editor's cursor (scan line 4) at (row, col).
void ShowCursorAt(Context& ctx, int row, int col);
// Waits for any key and discards it; the cursor stays hidden.
void WaitKey(Context& ctx);
// Draws the title bar in row 1 and leaves the colours at (14, 1).
void TitleBar(Context& ctx);
// One beep.
void Beep(Context& ctx);

// Prints at (row, col) in the current colours.
void PrintAt(Context& ctx, int row, int col, std::string_view text);
// Prints `count` blanks at (row, col) in the current colours.
void BlankAt(Context& ctx, int row, int col, int count);
// Blanks rows top..bottom, columns left..right in the current colours.
void BlankArea(Context& ctx, int top, int left, int bottom, int right);
// Clears the screen in the current colours.
void ClearScreen(Context& ctx);

}  // namespace pelm

// Colours on colour and monochrome adapters, the title bar, the cursor and
// bell conventions.
#include "shell/screen.h"

#include "model/text.h"

namespace pelm {

bool IsColourAdapter(const Context& ctx) {
  const std::string& a = ctx.AdapterType;
  return a == "CGA" || a == "EGA" || a == "PGA" || a == "VGA";
}

// On a monochrome adapter every pair becomes black on bright white; only
// MonoAccent, ClearBox and the few direct settings show bright on black.
void SetColour(Context& ctx, int fg, int bg) {
  if (IsColourAdapter(ctx)) {
    ctx.console.SetColours(fg, bg);
  } else {
    ctx.console.SetColours(0, 15);
  }
}

void SetColourDirect(Context& ctx, int fg, int bg) { ctx.console.SetColours(fg, bg); }

void MonoAccent(Context& ctx) {
  if (!IsColourAdapter(ctx)) ctx.console.SetColours(15, 0);
}

void MonoNormal(Context& ctx) {
  if (!IsColourAdapter(ctx)) ctx.console.SetColours(0, 15);
}

void HideCursor(Context& ctx) {
  ctx.console.Locate(25, 1);
  ctx.console.SetCursorVisible(false);
}

void ShowCursorAt(Context& ctx, int row, int col) {
  ctx.console.Locate(row, col);
  ctx.console.SetCursorShape(4, 4);
  ctx.console.SetCursorVisible(true);
}

void WaitKey(Context& ctx) {
  HideCursor(ctx);
  ctx.console.WaitKey();
}

void TitleBar(Context& ctx) {
  HideCursor(ctx);
  SetColour(ctx, 14, 12);
  PrintAt(ctx, 1, 1, Blanks(80));
  PrintAt(ctx, 1, 1, "\x7f");
  PrintAt(ctx, 1, 4, "ESC to Exit");
  PrintAt(ctx, 1, 36, "P E L M");
  PrintAt(ctx, 1, 80, "\x7f");
  SetColour(ctx, 14, 1);
  HideCursor(ctx);
}

void Beep(Context& ctx) { ctx.console.Bell(); }

void PrintAt(Context& ctx, int row, int col, std::string_view text) { ctx.console.PrintAt(row, col, text); }

void BlankAt(Context& ctx, int row, int col, int count) { ctx.console.PrintAt(row, col, Blanks(count)); }

void BlankArea(Context& ctx, int top, int left, int bottom, int right) {
  for (int r = top; r <= bottom; ++r) BlankAt(ctx, r, left, right - left + 1);
}

void ClearScreen(Context& ctx) { ctx.console.ClearScreen(); }

}  // namespace pelm

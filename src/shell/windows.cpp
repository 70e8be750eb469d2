// Boxes, shadows, titled frames and the single save buffer.
#include "shell/windows.h"

#include <algorithm>

#include "model/text.h"
#include "shell/screen.h"

namespace pelm {
namespace {

constexpr int kShade = 177;
constexpr int kBlock = 219;

}  // namespace

// The width counts only the inside, so the box covers columns left to left + width + 1 and rows
// top to top + height. The colours stay at (fg, bg) for the text the caller prints next.
void DrawBox(Context& ctx, int top, int left, int width, int height, int fg, int bg) {
  SetColour(ctx, fg, bg);
  const std::string edge = Repeat(kShade, width + 2);
  const std::string side = Repeat(kShade, 1) + Blanks(width) + Repeat(kShade, 1);
  PrintAt(ctx, top, left, edge);
  for (int r = top + 1; r <= top + height; ++r) PrintAt(ctx, r, left, side);
  // Replaces the last side row printed by the loop.
  PrintAt(ctx, top + height, left, edge);
}

// Unlike in DrawBox, the width here is the full width, with no border columns added.
void ClearBox(Context& ctx, int top, int left, int width, int height, int fg, int bg) {
  if (IsColourAdapter(ctx)) {
    SetColourDirect(ctx, fg, bg);
  } else {
    // SetColour would turn any pair into (0, 15) here.
    SetColourDirect(ctx, 15, 0);
  }
  for (int r = top; r <= top + height; ++r) BlankAt(ctx, r, left, width);
}

// Takes the same arguments as DrawBox and covers the same cells: top 9, left 20, width 44, height
// 8 saves rows 9-17, columns 20-65. Clamping keeps every GetCell on the screen.
void SaveRegion(Context& ctx, int top, int left, int width, int height) {
  SaveBuffer& s = ctx.Saved;
  s.top = std::clamp(top, 1, platform::kRows);
  s.bottom = std::clamp(top + height, 1, platform::kRows);
  s.left = std::clamp(left, 1, platform::kCols);
  s.right = std::clamp(left + width + 1, 1, platform::kCols);
  s.cells.clear();
  for (int r = s.top; r <= s.bottom; ++r)
    for (int c = s.left; c <= s.right; ++c) s.cells.push_back(ctx.console.GetCell(r, c));
}

// The buffer is kept, so a second call paints the same cells again; with nothing saved, nothing is
// drawn.
void RestoreRegion(Context& ctx) {
  const SaveBuffer& s = ctx.Saved;
  std::size_t i = 0;
  for (int r = s.top; r <= s.bottom && i < s.cells.size(); ++r)
    for (int c = s.left; c <= s.right && i < s.cells.size(); ++c) ctx.console.SetCell(r, c, s.cells[i++]);
}

// Draw it before its box, whose cells it would otherwise overwrite. It reaches one row and one
// column beyond what SaveRegion covers for the same arguments.
void DrawShadow(Context& ctx, int top, int left, int width, int height) {
  SetColour(ctx, 0, 1);
  for (int r = top + 1; r <= top + height + 1; ++r) PrintAt(ctx, r, left + 2, Repeat(kBlock, width + 1));
  SetColour(ctx, 14, 1);
}

void DrawTitledFrame(Context& ctx, std::string_view title, int top, int left, int width, int height,
                     int fg, int bg) {
  SetColour(ctx, fg, bg);
  std::string edge;
  const int framed = static_cast<int>(title.size()) + 4;
  // A title that does not fit is dropped, not cut.
  if (title.empty() || framed > width) {
    edge = Repeat(201, 1) + Repeat(205, width) + Repeat(187, 1);
  } else {
    const int p = (width - framed) / 2;
    // An odd leftover column goes to the right: width 20 with a 5-character title gives 5 + 9 + 6.
    const int e = (width - framed) % 2;
    edge = Repeat(201, 1) + Repeat(205, p) + Repeat(179, 1) + " " + std::string(title) + " " +
           Repeat(179, 1) + Repeat(205, p + e) + Repeat(187, 1);
  }
  PrintAt(ctx, top, left, edge);
  // Only the side columns are printed, so the inside keeps its contents.
  for (int r = top + 1; r <= top + height - 1; ++r) {
    PrintAt(ctx, r, left, Repeat(186, 1));
    PrintAt(ctx, r, left + width + 1, Repeat(186, 1));
  }
  PrintAt(ctx, top + height, left, Repeat(200, 1) + Repeat(205, width) + Repeat(188, 1));
}

// Takes inclusive corners, draws in the current colours and blanks the inside.
void DrawDoubleFrame(Context& ctx, int top, int left, int bottom, int right) {
  const int inner = right - left - 1;
  PrintAt(ctx, top, left, Repeat(201, 1) + Repeat(205, inner) + Repeat(187, 1));
  for (int r = top + 1; r < bottom; ++r)
    PrintAt(ctx, r, left, Repeat(186, 1) + Blanks(inner) + Repeat(186, 1));
  PrintAt(ctx, bottom, left, Repeat(200, 1) + Repeat(205, inner) + Repeat(188, 1));
}

}  // namespace pelm

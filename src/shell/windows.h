// Pop-up boxes and the single-level save and restore of a screen rectangle.
//
// Geometry: for DrawBox and SaveRegion, (width, height) describe a box whose
// outer edge spans rows top .. top + height and columns left .. left +
// width + 1. There is one save buffer (in the context): saving again
// replaces what was saved, so saves must not be nested.
#pragma once

#include <string_view>

#include "shell/context.h"

namespace pelm {

// A border of medium shade (177) with a blank inside, in (fg, bg) set
// through SetColour; the colours stay set.
void DrawBox(Context& ctx, int top, int left, int width, int height, int fg, int bg);
// Blanks rows top .. top + height, columns left .. left + width - 1, in
// (fg, bg) on colour and (15, 0) on monochrome; the colours stay set.
void ClearBox(Context& ctx, int top, int left, int width, int height, int fg, int bg);
// Saves the cells a DrawBox with the same arguments would cover.
void SaveRegion(Context& ctx, int top, int left, int width, int height);
// Writes the saved cells back, characters and colours alike.
void RestoreRegion(Context& ctx);
// A solid shadow of full blocks (219) in (0, 1) under and right of a box;
// leaves the colours at (14, 1).
void DrawShadow(Context& ctx, int top, int left, int width, int height);
// A double-line frame in (fg, bg) with an optional title framed in the top
// edge; the inside is not cleared.
void DrawTitledFrame(Context& ctx, std::string_view title, int top, int left, int width,
                     int height, int fg, int bg);
// A double-line frame over rows top..bottom, columns left..right, with the
// inside blanked, in the current colours (the conflict box, the day view
// and the activities header).
void DrawDoubleFrame(Context& ctx, int top, int left, int bottom, int right);

}  // namespace pelm

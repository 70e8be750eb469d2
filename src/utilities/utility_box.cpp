// The progress, result and failure lines of the name utilities.
#include "utilities/utility_box.h"

#include <string>
#include <vector>

#include "model/text.h"
#include "platform/keys.h"
#include "shell/screen.h"
#include "shell/windows.h"

namespace pelm {
namespace {

constexpr int kCol = 42;
constexpr int kLineWidth = 35;
// The widest text that fits between the box's left column and its border.
constexpr int kInnerWidth = 37;

void WaitForEsc(Context& ctx) {
  SetColour(ctx, 9, 15);
  BlankAt(ctx, 18, kCol, kLineWidth);
  PrintAt(ctx, 18, kCol, "ESC to return to UTILITY menu");
  SetColour(ctx, 14, 1);
  for (;;) {
    HideCursor(ctx);
    if (ctx.console.WaitKey() == platform::keys::Esc) return;
  }
}

// `text` cut into lines of at most `width` characters, at blanks where it
// can be.
std::vector<std::string> Wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string rest = RTrim(LTrim(text));
  while (!rest.empty()) {
    std::size_t cut = rest.size();
    if (cut > width) {
      cut = rest.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = width;
    }
    lines.push_back(RTrim(rest.substr(0, cut)));
    rest = LTrim(rest.substr(cut));
  }
  return lines;
}

}  // namespace

// Each change is brought to the display at once: the export and the merge
// never look at the keyboard, which is what otherwise brings the screen up
// to date during a walk, and their blink would stay unseen until the count.
void ShowProgress(Context& ctx, std::int64_t read) {
  if (read >= 2 && read % 50 == 0) {
    PrintAt(ctx, 14, kCol, "Working . . .");
  } else if (read % 30 == 0) {
    BlankAt(ctx, 14, kCol, kLineWidth);
  } else {
    return;
  }
  ctx.console.Flush();
}

void ShowAbortLine(Context& ctx) {
  SetColour(ctx, 9, 15);
  BlankAt(ctx, 17, kCol, kLineWidth);
  BlankAt(ctx, 18, kCol, kLineWidth);
  SetColour(ctx, 1, 15);
  PrintAt(ctx, 18, kCol, "ESC to ABORT");
}

void ShowResult(Context& ctx, std::string_view result) {
  SetColour(ctx, 4, 15);
  BlankAt(ctx, 14, kCol, kLineWidth);
  PrintAt(ctx, 15, 46, result);
  WaitForEsc(ctx);
}

void ShowUtilityFailure(Context& ctx, const platform::ProgramError& failure) {
  SetColour(ctx, 4, 15);
  for (int row = 12; row <= 18; ++row) BlankAt(ctx, row, kCol, kInnerWidth);
  PrintAt(ctx, 12, kCol, "The work could not be completed :");
  SetColour(ctx, 1, 15);
  std::vector<std::string> lines = Wrap(failure.where(), kInnerWidth);
  for (const std::string& line : Wrap(failure.cause(), kInnerWidth)) lines.push_back(line);
  int row = 14;
  for (const std::string& line : lines) {
    if (row > 16) break;
    PrintAt(ctx, row++, kCol, line);
  }
  Beep(ctx);
  WaitForEsc(ctx);
}

void ClearUtilityBox(Context& ctx) { ClearBox(ctx, 8, 40, 41, 11, 14, 1); }

}  // namespace pelm

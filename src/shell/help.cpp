// Help boxes drawn from table "Messages", and the inline form messages.
#include "shell/help.h"

#include <algorithm>

#include "model/text.h"
#include "shell/screen.h"
#include "shell/windows.h"

namespace pelm {
namespace {

using store::MessageRecord;

constexpr const char* kPrompt = "Press any key to continue";

std::string HelpLine(const MessageRecord& m, int n) {
  const std::size_t at = static_cast<std::size_t>((n - 1) * MessageRecord::kLineWidth);
  if (at >= m.TXT.size()) return {};
  return RTrim(std::string_view(m.TXT).substr(at, MessageRecord::kLineWidth));
}

// Finds the help text of `key` into ctx.Message; false when there is none.
bool FindMessage(Context& ctx, std::string_view key) {
  engine::Isam& isam = ctx.isam;
  isam.SeekEqual(store::kMessagesChannel, {engine::Value(std::string(key))});
  if (isam.AtEnd(store::kMessagesChannel)) return false;
  store::Retrieve(isam, store::kMessagesChannel, ctx.Message);
  return true;
}

// A stand-in text for a key that "Messages" does not hold.
MessageRecord NoHelpMessage(std::string_view key) {
  MessageRecord m;
  m.KEY = Pad(key, 5);
  m.TXT = Pad("No help is available for this field (" + std::string(key) + ").", 7 * 65);
  m.HGT = 1;
  return m;
}

void DrawHelpBox(Context& ctx, const MessageRecord& m) {
  const int hgt = std::clamp<int>(m.HGT, 1, MessageRecord::kLines);
  int w = 0;
  for (int n = 1; n <= MessageRecord::kLines; ++n) w = std::max(w, static_cast<int>(HelpLine(m, n).size()));
  const int t = (23 - hgt) / 2;
  const int l = (80 - w) / 2;

  // The prompt is wider than the box of a short text and runs over its right
  // border; the saved rectangle covers it too, so that closing the box gives
  // back every cell the box and its prompt covered.
  const int prompt_width = static_cast<int>(std::string_view(kPrompt).size());
  SaveRegion(ctx, t, l, std::max(w + 4, prompt_width + 2), hgt + 3);
  DrawBox(ctx, t, l, w + 4, hgt + 3, 9, 15);
  SetColour(ctx, 4, 15);
  PrintAt(ctx, t + 1, l + 2, HelpLine(m, 1));
  SetColour(ctx, 1, 15);
  for (int n = 2; n <= hgt; ++n) PrintAt(ctx, t + n, l + 2, HelpLine(m, n));
  SetColour(ctx, 4, 15);
  PrintAt(ctx, t + hgt + 2, l + 4, kPrompt);
  WaitKey(ctx);
  SetColour(ctx, 14, 1);
  RestoreRegion(ctx);
}

}  // namespace

void ShowHelp(Context& ctx, std::string_view key) {
  if (FindMessage(ctx, key)) {
    DrawHelpBox(ctx, ctx.Message);
  } else {
    DrawHelpBox(ctx, NoHelpMessage(key));
  }
}

void ShowDateError(Context& ctx, int row, int col) {
  SetColour(ctx, 4, 15);
  PrintAt(ctx, row, col, "Invalid Date Format");
  Beep(ctx);
  SetColour(ctx, 9, 15);
}

void ShowFieldMessage(Context& ctx, FieldMessage message) {
  struct Text {
    const char* text;
    int col;
  };
  static constexpr Text kTexts[] = {
      {"Invalid Date Format", 30},
      {"Invalid Lead Time", 31},
      {"Invalid PERM", 34},
      {"Invalid Time Format", 30},
  };
  const Text& t = kTexts[static_cast<int>(message)];
  PrintAt(ctx, 19, t.col, t.text);
  Beep(ctx);
}

}  // namespace pelm

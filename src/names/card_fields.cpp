// The card rules where the card screens meet them: the name cleaned into
// the buffer, the phone and zip readers, the messages and the commit.
#include "names/card_fields.h"

#include "model/text.h"
#include "shell/field_editor.h"
#include "shell/screen.h"

namespace pelm {
namespace {

// The message area of the phone entry.
constexpr int kMessageRow = 10;
constexpr int kMessageCol = 35;

// The zip field of the card form.
constexpr int kZipRow = 8;
constexpr int kZipCol = 30;

}  // namespace

std::string CleanName(Context& ctx, std::string_view text) {
  if (ctx.LastKey != 0 && ctx.LastKey != 7) return {};
  std::string clean = CleanNameText(text);
  ctx.CardBuffer.NAME = Pad(clean, kNameWidth);
  return clean;
}

std::string ReadPhone(Context& ctx, int row, int col, std::string_view stored, std::string_view initial) {
  if (ctx.LastKey != 0) return {};
  std::string start(initial);
  for (;;) {
    // The entry is as wide as the number's display form, so that every
    // usual way of writing a number fits: "(312) 555-1234", "312.555.1234",
    // "+1 312 555 1234" would not.
    std::string entry = EditField(ctx, row, col, kPhoneEntryWidth, start);
    if (ctx.LastKey == 4) return Blanks(kPhoneDisplayWidth);
    if (ctx.LastKey == kKeyAltH) return {};
    if (const std::optional<std::string> digits = PhoneEntry(entry)) {
      BlankAt(ctx, kMessageRow, kMessageCol, 25);
      return *digits;
    }
    Beep(ctx);
    PrintAt(ctx, kMessageRow, kMessageCol, "Invalid Format ");
    ctx.LastKey = 0;
    start.clear();
    // The number the field holds is shown again: the digits typed over it
    // would otherwise read as a changed number.
    BlankAt(ctx, row, col, kPhoneEntryWidth + 1);
    PrintAt(ctx, row, col, PhoneDisplay(stored));
  }
}

std::string ReadZip(Context& ctx, std::string_view initial) {
  if (ctx.LastKey != 0) return {};
  std::string start(initial);
  for (;;) {
    std::string entry = EditField(ctx, kZipRow, kZipCol, 10, start);
    if (ctx.LastKey == kKeyAltH) return ctx.CardBuffer.ZIP;
    if (RTrim(entry) == "\\") {
      BlankAt(ctx, kZipRow, kZipCol, 20);
      return Blanks(9);
    }
    if (const std::optional<std::string> digits = ZipEntry(entry)) {
      BlankAt(ctx, kZipRow, kZipCol, 15);
      if (!digits->empty()) PrintAt(ctx, kZipRow, kZipCol, CardZipText(*digits));
      return *digits;
    }
    // Asked again whatever key ended the entry: F7, Up, Down and ALT+G hand
    // the text back too, and a pending key would let the next read return
    // at once with an empty zip, dropping the entry behind a single beep.
    Beep(ctx);
    ctx.LastKey = 0;
    start.clear();
    // The zip the card holds is shown again, not the digits typed over it.
    BlankAt(ctx, kZipRow, kZipCol, 11);
    PrintAt(ctx, kZipRow, kZipCol, CardZipText(ctx.CardBuffer.ZIP));
  }
}

std::string GroupDescription(const Context& ctx, std::string_view letter) {
  return GroupDescription(ctx.GroupTable, letter);
}

void NoNameMessage(Context& ctx) {
  PrintAt(ctx, 18, 30, "You must use a NAME");
  Beep(ctx);
}

void ClearCard(Context& ctx) { ctx.CardBuffer = store::NameRecord{}; }

CardCommit CommitNewCard(Context& ctx) {
  const CardCommit outcome = CommitNewCard(ctx.isam, ctx.CardBuffer);
  if (outcome == CardCommit::kBadGroup) Beep(ctx);
  if (outcome == CardCommit::kSaved) ClearCard(ctx);
  return outcome;
}

}  // namespace pelm

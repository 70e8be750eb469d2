// The rules of a name card: names and surname keys, phones, zips, group
// letters and the commit of a new card.
#include "names/name_rules.h"

#include "shell/field_editor.h"
#include "shell/screen.h"
#include "shell/text.h"
#include "store/schema.h"

namespace pelm {
namespace {

constexpr int kNameWidth = 35;
constexpr int kKeyWidth = 10;
constexpr int kPhoneWidth = 10;
constexpr int kPhoneDisplayWidth = 16;
constexpr char kPhoneLine = '\xC4';  // code 196, a horizontal line

// The message area of the phone entry.
constexpr int kMessageRow = 10;
constexpr int kMessageCol = 35;

// The zip field of the card form.
constexpr int kZipRow = 8;
constexpr int kZipCol = 30;

std::string FiveDashFour(std::string_view d) {
  return std::string(d.substr(0, 5)) + "-" + std::string(d.substr(5, 4));
}

}  // namespace

// --- Names -------------------------------------------------------------------

std::string CleanNameText(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const auto code = static_cast<unsigned char>(ch);
    if (code == ' ' || (code > 32 && code != 127 && ch != '*')) out.push_back(ch);
  }
  return out;
}

std::string CleanName(Context& ctx, std::string_view text) {
  if (ctx.LastKey != 0 && ctx.LastKey != 7) return {};
  std::string clean = CleanNameText(text);
  ctx.CardBuffer.NAME = Pad(clean, kNameWidth);
  return clean;
}

std::string SurnameKey(std::string_view text) {
  const std::size_t star = text.find('*');
  if (star == std::string_view::npos) return Blanks(kKeyWidth);
  // The characters after the "*" up to the name's last position. Blanks
  // typed between the "*" and the surname are not part of it: a key that
  // began with a blank would sort before every surname.
  const std::string_view head = text.substr(0, kNameWidth);
  std::size_t from = star + 1;
  while (from < head.size() && head[from] == ' ') ++from;
  if (from >= head.size()) return Blanks(kKeyWidth);
  return Pad(head.substr(from, kKeyWidth), kKeyWidth);
}

// --- Telephone numbers -------------------------------------------------------

std::string PhoneDisplay(std::string_view phone) {
  if (LeadingValue(phone) == 0) return Blanks(kPhoneDisplayWidth);
  const std::string p = RTrim(phone);
  std::string shown;
  if (p.size() == 10) {
    shown = "(" + p.substr(0, 3) + ") " + p.substr(3, 3) + "-" + p.substr(6, 4);
  } else if (p.size() == 7) {
    shown = Blanks(5) + p.substr(0, 3) + kPhoneLine + p.substr(3, 4);
  }
  return Pad(shown, kPhoneDisplayWidth);
}

std::string FormatPhone(std::string& phone) {
  if (LeadingValue(phone) == 0) phone = Blanks(phone.empty() ? kPhoneWidth : static_cast<int>(phone.size()));
  return PhoneDisplay(phone);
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
    std::string digits = DigitsOf(entry);
    // A text without a digit ("n/a") is no number, not an empty entry.
    const bool empty = digits.empty() && IsBlank(entry);
    if (empty || digits.size() == 7 || digits.size() == 10) {
      BlankAt(ctx, kMessageRow, kMessageCol, 25);
      return digits;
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

// --- Zip codes ---------------------------------------------------------------

std::string DigitsOf(std::string_view text) {
  std::string digits;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') digits.push_back(ch);
  }
  return digits;
}

std::string CardZipText(std::string_view zip) {
  const std::string z = RTrim(zip);
  if (z.size() == 5) return z;
  if (z.size() == 9) return FiveDashFour(z);
  return Blanks(10);
}

std::string FormatZip(std::string_view zip) {
  const std::string d = DigitsOf(zip);
  if (d.empty()) return Blanks(15);
  if (d.size() == 5) return d;
  if (d.size() == 9) return FiveDashFour(d);
  return {};
}

std::string FormatZipDigits(std::string_view zip) {
  const std::string d = DigitsOf(zip);
  if (d.size() == 9) return FiveDashFour(d);
  return d;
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
    std::string digits = DigitsOf(entry);
    // A text without a digit ("n/a") is no zip, not an empty entry.
    const bool empty = digits.empty() && IsBlank(entry);
    if (empty || digits.size() == 5 || digits.size() == 9) {
      BlankAt(ctx, kZipRow, kZipCol, 15);
      if (!digits.empty()) PrintAt(ctx, kZipRow, kZipCol, CardZipText(digits));
      return digits;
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

// --- Groups ------------------------------------------------------------------

int GroupNumberOf(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 64;
  if (letter >= 'a' && letter <= 'z') return letter - 70;
  return 0;
}

bool IsValidGroup(std::string_view group) {
  const std::string g = RTrim(group);
  return g.empty() || (g.size() == 1 && GroupNumberOf(g[0]) != 0);
}

std::string GroupDescription(const Context& ctx, std::string_view letter) {
  if (letter.empty()) return {};
  const int n = GroupNumberOf(letter[0]);
  if (n == 0) return {};
  return Pad(ctx.GroupTable[static_cast<std::size_t>(n)].DESC, 25);
}

// --- Matching cards by name -----------------------------------------------------

bool SeekExactName(engine::Isam& isam, int channel, std::string_view name) {
  return SeekExactName(isam, channel, name, [] { return true; });
}

bool SeekExactName(engine::Isam& isam, int channel, std::string_view name, const std::function<bool()>& accept) {
  const std::string wanted = Pad(name, kNameWidth);
  isam.SeekEqual(channel, {engine::Value(wanted)});
  // Most names sought by the walks over a whole table are not there: the
  // card to read them into is made only when there is one.
  if (isam.AtEnd(channel)) return false;
  store::NameRecord card;
  for (; !isam.AtEnd(channel); isam.MoveNext(channel)) {
    store::Retrieve(isam, channel, card);
    const std::string stored = Pad(card.NAME, kNameWidth);
    if (stored == wanted && accept()) return true;
    if (Upper(stored) != Upper(wanted)) return false;  // past the name's cards
  }
  return false;
}

// --- The card buffer ---------------------------------------------------------

void NoNameMessage(Context& ctx) {
  PrintAt(ctx, 18, 30, "You must use a NAME");
  Beep(ctx);
}

void ClearCard(Context& ctx) { ctx.CardBuffer = store::NameRecord{}; }

CardCommit CommitNewCard(Context& ctx) {
  store::NameRecord& card = ctx.CardBuffer;
  // A name that cleans to nothing ("*", "**") would be stored blank.
  if (RTrim(CleanNameText(card.NAME)).empty()) return CardCommit::kNoName;
  if (!IsValidGroup(card.GROUP)) {
    Beep(ctx);
    return CardCommit::kBadGroup;
  }
  card.EXT = SurnameKey(card.NAME);
  // The cleaning itself, whatever LastKey holds: a name must never be
  // stored with its "*".
  card.NAME = Pad(CleanNameText(card.NAME), kNameWidth);
  card.STATE = Upper(card.STATE);
  store::Insert(ctx.isam, store::kNamesChannel, card);
  ClearCard(ctx);
  return CardCommit::kSaved;
}

}  // namespace pelm

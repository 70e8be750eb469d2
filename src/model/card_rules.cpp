// The rules of a name card: names and surname keys, the digits of phones
// and zips and their shown forms, group letters, and the commit of a new
// card.
#include "model/card_rules.h"

#include "model/record_identity.h"
#include "model/text.h"

namespace pelm {
namespace {

constexpr int kKeyWidth = 10;
constexpr int kPhoneWidth = 10;
constexpr char kPhoneLine = '\xC4';  // code 196, a horizontal line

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

// --- The digits of telephone numbers and zip codes ----------------------------

std::string DigitsOf(std::string_view text) {
  std::string digits;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') digits.push_back(ch);
  }
  return digits;
}

bool IsPhoneDigitCount(std::size_t digits) { return digits == 7 || digits == 10; }

bool IsZipDigitCount(std::size_t digits) { return digits == 5 || digits == 9; }

std::optional<std::string> PhoneDigits(std::string_view text) {
  std::string digits = DigitsOf(text);
  if (IsPhoneDigitCount(digits.size())) return digits;
  return std::nullopt;
}

std::optional<std::string> WrittenPhoneDigits(std::string_view written) {
  std::string_view number = written;
  while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
  const bool country = !number.empty() && number.front() == '+';
  if (country) number.remove_prefix(1);
  // Nothing but digits and the marks that group them.
  for (char c : number) {
    if (!((c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '.' || c == '/' || c == '(' || c == ')')) {
      return std::nullopt;
    }
  }
  std::string digits = DigitsOf(number);
  // A 1 that begins the number is North America's when it is the country
  // code or stands apart from the digits after it.
  const std::size_t first = number.find_first_of("0123456789");
  const bool apart = first != std::string_view::npos && first + 1 < number.size() &&
                     (number[first + 1] < '0' || number[first + 1] > '9');
  if (digits.size() == 11 && digits[0] == '1' && (country || apart)) {
    digits.erase(0, 1);
  } else if (country) {
    return std::nullopt;
  }
  if (IsPhoneDigitCount(digits.size())) return digits;
  return std::nullopt;
}

std::optional<std::string> ZipDigits(std::string_view text) {
  std::string digits = DigitsOf(text);
  if (IsZipDigitCount(digits.size())) return digits;
  return std::nullopt;
}

std::optional<std::string> PhoneEntry(std::string_view entry) {
  if (IsBlank(entry)) return std::string();
  return PhoneDigits(entry);
}

std::optional<std::string> ZipEntry(std::string_view entry) {
  if (IsBlank(entry)) return std::string();
  return ZipDigits(entry);
}

// --- Telephone numbers shown -----------------------------------------------

std::string PhoneText(std::string_view d, char line) {
  const std::string p(d);
  if (p.size() == 10) return "(" + p.substr(0, 3) + ") " + p.substr(3, 3) + "-" + p.substr(6, 4);
  if (p.size() == 7) return p.substr(0, 3) + line + p.substr(3, 4);
  return {};
}

std::string PhoneDisplay(std::string_view phone) {
  if (LeadingValue(phone) == 0) return Blanks(kPhoneDisplayWidth);
  const std::string p = RTrim(phone);
  // The seven-digit form stands under the last eight characters of the
  // ten-digit one.
  const std::string shown = PhoneText(p, kPhoneLine);
  return Pad(p.size() == 7 ? Blanks(5) + shown : shown, kPhoneDisplayWidth);
}

std::string FormatPhone(std::string& phone) {
  if (LeadingValue(phone) == 0) phone = Blanks(phone.empty() ? kPhoneWidth : static_cast<int>(phone.size()));
  return PhoneDisplay(phone);
}

// --- Zip codes shown -----------------------------------------------------------

std::string ZipText(std::string_view zip) {
  if (zip.size() == 9) return FiveDashFour(zip);
  return std::string(zip);
}

std::string CardZipText(std::string_view zip) {
  const std::string z = RTrim(zip);
  return IsZipDigitCount(z.size()) ? ZipText(z) : Blanks(10);
}

std::string FormatZip(std::string_view zip) {
  const std::string d = DigitsOf(zip);
  if (d.empty()) return Blanks(15);
  return IsZipDigitCount(d.size()) ? ZipText(d) : std::string();
}

std::string FormatZipDigits(std::string_view zip) { return ZipText(DigitsOf(zip)); }

std::string ZipFileText(std::string_view zip) {
  const std::string z = RTrim(zip);
  if (z.size() == 9) return FiveDashFour(z);
  return LTrim(z);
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

std::string GroupDescription(const store::GroupTable& groups, std::string_view letter) {
  if (letter.empty()) return {};
  const int n = GroupNumberOf(letter[0]);
  if (n == 0) return {};
  return Pad(groups[static_cast<std::size_t>(n)].DESC, 25);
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

// --- A new card ----------------------------------------------------------------

CardCommit CommitNewCard(engine::Isam& isam, store::NameRecord& card) {
  // A name that cleans to nothing ("*", "**") would be stored blank.
  if (RTrim(CleanNameText(card.NAME)).empty()) return CardCommit::kNoName;
  if (!IsValidGroup(card.GROUP)) return CardCommit::kBadGroup;
  card.EXT = SurnameKey(card.NAME);
  // The cleaning itself, whatever key ended the entry: a name must never
  // be stored with its "*".
  card.NAME = Pad(CleanNameText(card.NAME), kNameWidth);
  card.STATE = Upper(card.STATE);
  store::Insert(isam, store::kNamesChannel, card);
  GiveUid(isam, Book::kCards, isam.CurrentRecordId(store::kNamesChannel));
  return CardCommit::kSaved;
}

}  // namespace pelm

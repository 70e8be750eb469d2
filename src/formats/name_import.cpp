// The import of name cards: the file, the column map and the cards.
#include "formats/name_import.h"

#include <algorithm>

#include "model/card_rules.h"
#include "model/text.h"
#include "platform/charset.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace pelm {
namespace {

using store::NameRecord;

constexpr char kDosEndOfFile = '\x1A';

const ImportItem kItems[kImportItems] = {
    {35, &NameRecord::NAME, 0},     {45, &NameRecord::BUSINESS, 0}, {10, &NameRecord::EXT, 0},
    {30, &NameRecord::STREET, 0},   {30, &NameRecord::SUITE, 0},    {20, &NameRecord::CITY, 0},
    {2, &NameRecord::STATE, 0},     {9, &NameRecord::ZIP, 1},       {10, &NameRecord::WORK, 2},
    {10, &NameRecord::HOME, 2},     {10, &NameRecord::FAX, 2},      {10, &NameRecord::MODEM, 2},
    {10, &NameRecord::TELECOPY, 2}, {10, &NameRecord::BEEPER, 2},   {50, &NameRecord::COMMENT1, 0},
    {50, &NameRecord::COMMENT2, 0}, {50, &NameRecord::COMMENT3, 0},
};

// The numbers of a map entry, each as written (an empty one stays empty).
std::vector<std::string_view> MapNumbers(std::string_view map) {
  std::vector<std::string_view> numbers;
  for (;;) {
    const std::size_t comma = map.find(',');
    numbers.push_back(map.substr(0, comma));
    if (comma == std::string_view::npos) return numbers;
    map.remove_prefix(comma + 1);
  }
}

// The value of a run of digits, held at a ceiling far above any field
// number instead of overflowing.
int NumberOf(std::string_view digits) {
  long long v = 0;
  for (char c : digits) v = std::min(v * 10 + (c - '0'), 1000000LL);
  return static_cast<int>(v);
}

}  // namespace

// --- The file ----------------------------------------------------------------

ImportFile ReadImportFile(const std::string& name, const std::string& file_charset) {
  std::string bytes;
  {
    platform::TextFileReader reader(name);
    for (std::string chunk; !(chunk = reader.ReadBytes(1 << 16)).empty();) bytes += chunk;
  }
  ImportFile file;
  file.text = platform::DecodeImportBytes(bytes, platform::CharsetSetting(file_charset));
  const std::size_t eof = file.text.find(kDosEndOfFile);
  if (eof != std::string::npos) file.text.erase(eof);

  // The first reading finds the quotes that nothing closes, for the
  // readings after it, and counts the columns.
  CsvReader reader(file.text);
  std::vector<std::string> fields;
  while (reader.ReadRecord(fields)) {
    if (file.records++ == 0) {
      for (const std::string& f : fields) file.first_line.push_back(platform::Utf8ToCp437(f));
    }
    file.columns = std::max(file.columns, static_cast<int>(fields.size()));
  }
  file.unclosed = reader.unclosed();
  return file;
}

bool ImportReader::ReadRecord(std::vector<std::string>& fields) {
  if (!csv_.ReadRecord(fields)) return false;
  for (std::string& f : fields) {
    // Plain printable ASCII reads the same in code page 437.
    if (std::all_of(f.begin(), f.end(), [](char c) { return static_cast<unsigned char>(c) - 32u < 95u; })) continue;
    converted_.clear();
    platform::AppendUtf8AsCp437(converted_, f);
    f.swap(converted_);
  }
  return true;
}

// --- The column map ----------------------------------------------------------

const ImportItem& ImportItemOf(int item) { return kItems[std::clamp(item, 1, kImportItems) - 1]; }

MapCheck CheckMapping(std::string_view entry, int columns) {
  MapCheck check;
  std::string cleaned;
  for (char c : entry) {
    if ((c >= '0' && c <= '9') || c == ',') {
      cleaned.push_back(c);
    } else if (c != ' ') {
      return check;
    }
  }
  if (!cleaned.empty()) {
    for (std::string_view number : MapNumbers(cleaned)) {
      const int k = NumberOf(number);
      if (number.empty() || k < 1) return check;
      if (k > columns) check.beyond = true;
    }
    if (check.beyond) return check;
  }
  check.cleaned = cleaned;
  return check;
}

std::string JoinColumns(std::string_view map, const std::vector<std::string>& fields) {
  std::string joined;
  // The numbers between the commas, read in place: this runs for every
  // item of every imported record.
  while (!map.empty()) {
    const std::size_t comma = map.find(',');
    const std::string_view number = map.substr(0, comma);
    const int k = NumberOf(number);
    if (!number.empty() && k >= 1 && k <= static_cast<int>(fields.size())) joined += fields[k - 1];
    if (comma == std::string_view::npos) break;
    map.remove_prefix(comma + 1);
  }
  return joined;
}

std::optional<std::string> CheckImportDigits(int kind, std::string_view text) {
  // No digit at all is an empty field, not an error ("n/a").
  if (DigitsOf(text).empty()) return std::string();
  if (kind == 1) return ZipDigits(text);
  if (kind == 2) return PhoneDigits(text);
  return std::nullopt;
}

// --- The cards ---------------------------------------------------------------

NameRecord ImportCard(const std::vector<std::string>& map, const std::vector<std::string>& fields,
                      const std::string& group, ImportCounts& counts) {
  NameRecord card;
  card.GROUP = Pad(group, 1);
  auto entry_of = [&](int item) { return static_cast<std::size_t>(item) <= map.size() ? map[item - 1] : ""; };
  for (int item = 1; item <= kImportItems; ++item) {
    const ImportItem& it = ImportItemOf(item);
    std::string text = JoinColumns(entry_of(item), fields);
    if (item == kImportNameItem) {
      // The name as the card screen stores a typed one: the surname key
      // from a "*" in it when no column feeds the key, and no "*" or
      // control character left in NAME.
      if (entry_of(kImportSurnameItem).empty()) card.EXT = SurnameKey(text);
      text = CleanNameText(text);
    }
    if (it.check != 0) {
      std::optional<std::string> digits = CheckImportDigits(it.check, text);
      if (!digits) {
        ++(it.check == 1 ? counts.zip_errors : counts.phone_errors);
        digits.emplace();
      }
      text = *digits;
    }
    if (item == kImportSurnameItem && entry_of(item).empty()) continue;  // taken from the name
    std::string& field = card.*it.field;
    field.assign(text, 0, static_cast<std::size_t>(it.width));
    field.resize(static_cast<std::size_t>(it.width), ' ');
  }
  return card;
}

}  // namespace pelm

// The import of names: the file, the column map, the run and its summary.
#include "names/import.h"

#include <algorithm>
#include <filesystem>

#include "model/card_rules.h"
#include "model/text.h"
#include "platform/charset.h"
#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "shell/field_editor.h"
#include "shell/format.h"
#include "shell/screen.h"
#include "shell/windows.h"
#include "store/schema.h"

namespace pelm {
namespace {

namespace keys = platform::keys;
using store::NameRecord;

constexpr int kImportDone = 69;      // LastKey for the menus: the screen was used whole
constexpr int kEntryLength = 10;
constexpr int kColumnsKey = 5;       // F5 in the map lists the first line's fields
constexpr char kDosEndOfFile = '\x1A';
constexpr int kNameItem = 1;
constexpr int kSurnameItem = 3;

const ImportItem kItems[kImportItems] = {
    {"Name : 1st Line", 5, 10, 5, 29, 35, &NameRecord::NAME, 0},
    {"Name : 2nd Line", 6, 10, 6, 29, 45, &NameRecord::BUSINESS, 0},
    {"Surname ", 7, 10, 7, 29, 10, &NameRecord::EXT, 0},
    {"Street Address ", 8, 10, 8, 29, 30, &NameRecord::STREET, 0},
    {"Suite Address", 5, 45, 5, 60, 30, &NameRecord::SUITE, 0},
    {"City", 6, 45, 6, 60, 20, &NameRecord::CITY, 0},
    {"State ", 7, 45, 7, 60, 2, &NameRecord::STATE, 0},
    {"Zip Code", 8, 45, 8, 60, 9, &NameRecord::ZIP, 1},
    {"Work", 12, 10, 12, 29, 10, &NameRecord::WORK, 2},
    {"Home", 13, 10, 13, 29, 10, &NameRecord::HOME, 2},
    {"Fax", 14, 10, 14, 29, 10, &NameRecord::FAX, 2},
    {"Modem", 12, 45, 12, 60, 10, &NameRecord::MODEM, 2},
    {"Other", 13, 45, 13, 60, 10, &NameRecord::TELECOPY, 2},
    {"Beeper", 14, 45, 14, 60, 10, &NameRecord::BEEPER, 2},
    {"Comment 1", 18, 10, 18, 29, 50, &NameRecord::COMMENT1, 0},
    {"Comment 2", 19, 10, 19, 29, 50, &NameRecord::COMMENT2, 0},
    {"Comment 3", 20, 10, 20, 29, 50, &NameRecord::COMMENT3, 0},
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

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Passes over a line end (CR LF, LF or a lone CR) at `pos`.
void SkipLineEnd(std::string_view text, std::size_t& pos) {
  if (pos < text.size() && text[pos] == '\r') ++pos;
  if (pos < text.size() && text[pos] == '\n') ++pos;
}

// Reads the record that starts at `pos` (lines of nothing but blanks are
// passed over) into `fields`, UTF-8 as the file holds them; false when no
// record is left. A quoted field that runs to the end of the text stops
// the reading with `open_quote` set to the place of its quote, for the
// caller to read the record again with that quote among the `unclosed`.
bool ParseRecord(std::string_view text, std::size_t& pos, const std::vector<std::size_t>& unclosed,
                 std::vector<std::string>& fields, std::size_t& open_quote) {
  const std::size_t n = text.size();
  for (;;) {
    std::size_t i = pos;
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= n) {
      pos = n;
      return false;
    }
    if (!IsLineEnd(text[i])) break;
    pos = i;
    SkipLineEnd(text, pos);
  }
  // The fields are read into the texts `fields` already holds, which keep
  // their room from one record to the next.
  std::size_t count = 0;
  auto done = [&](bool read) {
    fields.resize(count);
    return read;
  };
  auto trim = [](std::string& f) { f.erase(f.find_last_not_of(' ') + 1); };
  for (;;) {
    while (pos < n && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (count == fields.size()) fields.emplace_back();
    std::string& field = fields[count++];
    field.clear();
    if (pos < n && text[pos] == '"' && std::binary_search(unclosed.begin(), unclosed.end(), pos)) {
      // A quote that nothing closes: the rest of the line is the field.
      const std::size_t start = ++pos;
      while (pos < n && !IsLineEnd(text[pos])) ++pos;
      field.assign(text.substr(start, pos - start));
      trim(field);
      SkipLineEnd(text, pos);
      return done(true);
    }
    if (pos < n && text[pos] == '"') {
      const std::size_t quote = pos++;
      for (;;) {
        if (pos >= n) {
          open_quote = quote;
          --count;  // the field that runs to the end is not one
          return done(true);
        }
        const char c = text[pos];
        if (c == '"') {
          if (pos + 1 < n && text[pos + 1] == '"') {
            field.push_back('"');
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        if (IsLineEnd(c)) {
          field.push_back(' ');
          SkipLineEnd(text, pos);
          continue;
        }
        field.push_back(c);
        ++pos;
      }
    }
    const std::size_t start = pos;
    while (pos < n && text[pos] != ',' && !IsLineEnd(text[pos])) ++pos;
    field.append(text.substr(start, pos - start));
    trim(field);
    if (pos < n && text[pos] == ',') {
      ++pos;
      continue;
    }
    SkipLineEnd(text, pos);
    return done(true);
  }
}

// The next record of `file` from `pos`, its quotes that nothing closes
// known.
bool NextRecord(const ImportFile& file, std::size_t& pos, std::vector<std::string>& fields) {
  std::size_t open_quote = std::string::npos;
  return ParseRecord(file.text, pos, file.unclosed, fields, open_quote);
}

}  // namespace

ImportFile ReadImportFile(const std::string& name) {
  std::string bytes;
  {
    platform::TextFileReader reader(name);
    for (std::string chunk; !(chunk = reader.ReadBytes(1 << 16)).empty();) bytes += chunk;
  }
  ImportFile file;
  file.text = platform::DecodeImportBytes(bytes, platform::CharsetSetting());
  const std::size_t eof = file.text.find(kDosEndOfFile);
  if (eof != std::string::npos) file.text.erase(eof);

  // The first reading finds the quotes that nothing closes (each one is
  // met at the end of the text, and its record is read again without it)
  // and counts the columns.
  std::vector<std::string> fields;
  for (std::size_t pos = 0;;) {
    const std::size_t start = pos;
    std::size_t open_quote = std::string::npos;
    if (!ParseRecord(file.text, pos, file.unclosed, fields, open_quote)) break;
    if (open_quote != std::string::npos) {
      file.unclosed.insert(std::upper_bound(file.unclosed.begin(), file.unclosed.end(), open_quote),
                           open_quote);
      pos = start;
      continue;
    }
    if (file.records++ == 0) {
      for (const std::string& f : fields) file.first_line.push_back(platform::Utf8ToCp437(f));
    }
    file.columns = std::max(file.columns, static_cast<int>(fields.size()));
  }
  return file;
}

bool ImportReader::ReadRecord(std::vector<std::string>& fields) {
  if (!NextRecord(file_, pos_, fields)) return false;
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

// --- The run -----------------------------------------------------------------

NameRecord ImportCard(const std::vector<std::string>& map, const std::vector<std::string>& fields,
                      const std::string& group, ImportCounts& counts) {
  NameRecord card;
  card.GROUP = Pad(group, 1);
  auto entry_of = [&](int item) { return static_cast<std::size_t>(item) <= map.size() ? map[item - 1] : ""; };
  for (int item = 1; item <= kImportItems; ++item) {
    const ImportItem& it = ImportItemOf(item);
    std::string text = JoinColumns(entry_of(item), fields);
    if (item == kNameItem) {
      // The name as the card screen stores a typed one: the surname key
      // from a "*" in it when no column feeds the key, and no "*" or
      // control character left in NAME.
      if (entry_of(kSurnameItem).empty()) card.EXT = SurnameKey(text);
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
    if (item == kSurnameItem && entry_of(item).empty()) continue;  // taken from the name
    std::string& field = card.*it.field;
    field.assign(text, 0, static_cast<std::size_t>(it.width));
    field.resize(static_cast<std::size_t>(it.width), ' ');
  }
  return card;
}

namespace {

// --- The screens -------------------------------------------------------------

void ImportFailedBox(Context& ctx) {
  DrawBox(ctx, 10, 15, 50, 13, 9, 15);
  SetColour(ctx, 4, 15);
  PrintAt(ctx, 12, 26, "P E L M file import FAILED !");
  Beep(ctx);
  SetColour(ctx, 1, 15);
  PrintAt(ctx, 14, 20, "Please ensure :");
  PrintAt(ctx, 15, 25, "1) an ASCII comma-delimited file");
  PrintAt(ctx, 16, 25, "2) named PELMIMPT.ASC");
  PrintAt(ctx, 17, 25, "3) is located in the");
  PrintAt(ctx, 18, 30, "CURRENT WORKING DIRECTORY");
  PrintAt(ctx, 20, 27, "Press any key to continue");
  WaitKey(ctx);
}

// A failure of a file or of the database during the import: the box of the
// failed import with what could not be done and why.
void ImportErrorBox(Context& ctx, const platform::ProgramError& failure) {
  DrawBox(ctx, 10, 15, 50, 13, 9, 15);
  SetColour(ctx, 4, 15);
  PrintAt(ctx, 12, 26, "P E L M file import FAILED !");
  Beep(ctx);
  SetColour(ctx, 1, 15);
  PrintAt(ctx, 14, 20, Pad(failure.where(), 44).substr(0, 44));
  const std::string cause = failure.cause();
  PrintAt(ctx, 15, 20, Pad(cause, 44).substr(0, 44));
  if (cause.size() > 44) PrintAt(ctx, 16, 20, Pad(cause.substr(44), 44).substr(0, 44));
  PrintAt(ctx, 20, 27, "Press any key to continue");
  WaitKey(ctx);
}

void DrawImportScreen(Context& ctx) {
  SetColour(ctx, 14, 1);
  ClearScreen(ctx);
  SetColour(ctx, 15, 12);
  BlankAt(ctx, 1, 1, 80);
  PrintAt(ctx, 1, 8, "Import File");
  SetColour(ctx, 14, 1);
  for (const ImportItem& it : kItems) PrintAt(ctx, it.label_row, it.label_col, it.label);
  PrintAt(ctx, 10, 10, "Telephone Numbers");
  PrintAt(ctx, 16, 10, "Comments");
  SetColour(ctx, 10, 1);
  PrintAt(ctx, 22, 15, "F1 - Exit, F2 - Start Over, F5 - Columns, F7 - Done");
  SetColour(ctx, 14, 1);
  HideCursor(ctx);
}

// The group of every imported card: a letter, or a blank for Enter;
// nullopt for Esc.
std::optional<std::string> AskImportGroup(Context& ctx) {
  DrawImportScreen(ctx);
  DrawBox(ctx, 8, 25, 35, 8, 9, 15);
  PrintAt(ctx, 10, 28, "Assign to Group ?");
  PrintAt(ctx, 12, 32, "ESC to ABORT");
  PrintAt(ctx, 13, 32, "ENTER for No Assign");
  PrintAt(ctx, 14, 32, "Otherwise, any ALPHA key");
  for (;;) {
    HideCursor(ctx);
    const platform::Key key = ctx.console.WaitKey();
    if (key == keys::Esc) return std::nullopt;
    if (key == keys::Enter) return std::string(" ");
    if (!key.extended && GroupNumberOf(static_cast<char>(key.code)) != 0)
      return std::string(1, static_cast<char>(key.code));
    Beep(ctx);
  }
}

// The fields of the first line with their numbers, 28 to a page in two
// columns, over the map; the screen beneath comes back.
void ShowColumns(Context& ctx, const std::vector<std::string>& first_line) {
  constexpr int kTop = 3, kLeft = 5, kWidth = 70, kHeight = 18, kRows = 14, kPerPage = 2 * kRows;
  const int count = static_cast<int>(first_line.size());
  const int pages = std::max(1, (count + kPerPage - 1) / kPerPage);
  SaveRegion(ctx, kTop, kLeft, kWidth, kHeight);
  for (int page = 0;;) {
    DrawBox(ctx, kTop, kLeft, kWidth, kHeight, 9, 15);
    SetColour(ctx, 4, 15);
    PrintAt(ctx, kTop + 1, 27, "The fields of the first line");
    SetColour(ctx, 1, 15);
    for (int i = 0; i < kPerPage && page * kPerPage + i < count; ++i) {
      const int number = page * kPerPage + i + 1;
      const std::string numeral = std::to_string(number);
      PrintAt(ctx, kTop + 3 + i % kRows, i < kRows ? 9 : 43,
              Blanks(4 - static_cast<int>(numeral.size())) + numeral + "  " + Pad(first_line[number - 1], 27));
    }
    PrintAt(ctx, kTop + 17, 9, "Page " + std::to_string(page + 1) + " of " + std::to_string(pages));
    PrintAt(ctx, kTop + 17, 30, "PgDn / PgUp - Pages, ESC - Return");
    HideCursor(ctx);
    for (;;) {
      const platform::Key key = ctx.console.WaitKey();
      if (key == keys::Esc || key == keys::F(1) || key == keys::Enter) {
        RestoreRegion(ctx);
        return;
      }
      if ((key == keys::PgDn || key == keys::Down) && page + 1 < pages) {
        ++page;
        break;
      }
      if ((key == keys::PgUp || key == keys::Up) && page > 0) {
        --page;
        break;
      }
      Beep(ctx);
    }
  }
}

// Row 24 of the map: why an entry was refused, or nothing.
void ShowMapMessage(Context& ctx, const std::string& message) {
  SetColour(ctx, 12, 1);
  BlankAt(ctx, 24, 1, 79);
  PrintAt(ctx, 24, 15, message);
  SetColour(ctx, 14, 1);
}

enum class MapOutcome { kComplete, kLeave, kStartOver };

// Reads the map entries of items 1-17 into `map`.
MapOutcome MapColumns(Context& ctx, const ImportFile& file, std::vector<std::string>& map) {
  map.assign(kImportItems, "");
  for (int item = 1; item <= kImportItems;) {
    const ImportItem& it = ImportItemOf(item);
    SetColour(ctx, 14, 1);
    ctx.LastKey = 0;
    const std::string entry = EditField(ctx, it.row, it.col, kEntryLength, "");
    const int key = ctx.LastKey;
    ctx.LastKey = 0;
    if (key == kKeyLeave) return MapOutcome::kLeave;
    if (key == 2) return MapOutcome::kStartOver;
    if (key == kColumnsKey) {  // the item is asked again afterwards
      ShowColumns(ctx, file.first_line);
      continue;
    }
    const MapCheck check = CheckMapping(entry, file.columns);
    if (!check.cleaned || (item == 1 && check.cleaned->empty())) {
      Beep(ctx);
      if (check.beyond) ShowMapMessage(ctx, "The file has " + std::to_string(file.columns) + " columns");
      BlankAt(ctx, it.row, it.col, kEntryLength + 1);
      continue;
    }
    ShowMapMessage(ctx, "");
    map[item - 1] = *check.cleaned;
    BlankAt(ctx, it.row, it.col, 15);
    PrintAt(ctx, it.row, it.col, *check.cleaned);
    if (key == 7) return MapOutcome::kComplete;  // the items after this one stay unmapped
    if (key != kKeyEnter) {
      Beep(ctx);
      continue;
    }
    ++item;
  }
  return MapOutcome::kComplete;
}

// Whether the first line is imported as a card (true) or left out
// (false); nullopt for Esc. The map comes back when it is answered.
std::optional<bool> AskFirstLine(Context& ctx, const ImportFile& file) {
  SaveRegion(ctx, 10, 15, 50, 8);
  DrawBox(ctx, 10, 15, 50, 8, 9, 15);
  PrintAt(ctx, 12, 18, "The first line of the file reads :");
  std::string line;
  for (std::size_t i = 0; i < file.first_line.size(); ++i) line += (i ? "," : "") + file.first_line[i];
  SetColour(ctx, 4, 15);
  PrintAt(ctx, 13, 18, Pad(line, 46));
  SetColour(ctx, 9, 15);
  PrintAt(ctx, 15, 18, "Import it as a card ?  (Y)es  (N)o");
  PrintAt(ctx, 16, 18, "ESC to ABORT");
  for (;;) {
    HideCursor(ctx);
    const platform::Key key = ctx.console.WaitKey();
    const bool yes = !key.extended && (key.code == 'Y' || key.code == 'y');
    const bool no = !key.extended && (key.code == 'N' || key.code == 'n');
    if (key == keys::Esc || yes || no) {
      RestoreRegion(ctx);
      if (key == keys::Esc) return std::nullopt;
      return yes;
    }
    Beep(ctx);
  }
}

void ShowRecordCount(Context& ctx, std::int64_t records) {
  SetColour(ctx, 9, 15);
  PrintAt(ctx, 12, 27, FormatNumber("Records imported  ######,", records));
}

ImportCounts RunImport(Context& ctx, const ImportFile& file, bool first_line, const std::vector<std::string>& map,
                       const std::string& group) {
  DrawBox(ctx, 10, 25, 30, 5, 9, 15);
  HideCursor(ctx);
  ImportCounts counts;
  ImportReader reader(file);
  std::vector<std::string> record;
  if (!first_line) reader.ReadRecord(record);
  bool esc = false;
  while (!esc && reader.ReadRecord(record)) {
    const std::optional<platform::Key> key = ctx.console.PollKey();
    esc = key && *key == keys::Esc;
    ++counts.records;
    if (counts.records % 25 == 0) ShowRecordCount(ctx, counts.records);
    store::Insert(ctx.isam, store::kNamesChannel, ImportCard(map, record, group, counts));
  }
  return counts;
}

void ShowSummary(Context& ctx, const ImportCounts& counts) {
  DrawBox(ctx, 10, 25, 30, 10, 9, 15);
  ShowRecordCount(ctx, counts.records);
  PrintAt(ctx, 14, 27, "POTENTIAL errors :");
  PrintAt(ctx, 15, 31, FormatNumber("Zip Code      ######,", counts.zip_errors));
  PrintAt(ctx, 16, 31, FormatNumber("Phone Numbers ######,", counts.phone_errors));
  PrintAt(ctx, 18, 27, "Press any key to continue");
  Beep(ctx);
  WaitKey(ctx);
}

// The check of the import file: the file, or nullopt when it is missing,
// empty, unreadable or not comma-delimited (no record of two fields). An
// empty file is removed. A character set PELM_CHARSET names that iconv
// does not know is thrown.
std::optional<ImportFile> OpenImportFile() {
  ImportFile file;
  try {
    if (!platform::FileExists(kImportFile)) return std::nullopt;
    file = ReadImportFile(kImportFile);
  } catch (const platform::ProgramError& e) {
    if (e.where() == platform::kCharsetVariable) throw;
    return std::nullopt;  // a directory, say, or a file that may not be read
  }
  if (file.text.empty() && std::filesystem::file_size(platform::ResolveFileName(kImportFile)) == 0) {
    try {
      platform::RemoveFile(kImportFile);
    } catch (const platform::ProgramError&) {
      // It stays; the box tells the user what the import needs.
    }
  }
  if (file.columns < 2) return std::nullopt;
  return file;
}

// The import's error report is always empty. It is made first, as a new
// file put in the place of the old one (a link of its name is replaced,
// never written through), so that a report that cannot be made stops the
// import before it starts.
void WriteImportReport() {
  platform::ReplacingFile report(kImportReportFile, kImportReportWorkFile);
  report.Finish();
}

void ImportFromFile(Context& ctx) {
  WriteImportReport();
  const std::optional<ImportFile> file = OpenImportFile();
  if (!file) {
    ImportFailedBox(ctx);
    return;
  }
  const std::optional<std::string> group = AskImportGroup(ctx);
  if (!group) return;
  std::vector<std::string> map;
  for (;;) {
    DrawImportScreen(ctx);
    const MapOutcome outcome = MapColumns(ctx, *file, map);
    if (outcome == MapOutcome::kLeave) return;
    if (outcome == MapOutcome::kComplete) break;
  }
  const std::optional<bool> first_line = AskFirstLine(ctx, *file);
  if (!first_line) return;
  const ImportCounts counts = RunImport(ctx, *file, *first_line, map, *group);
  ShowSummary(ctx, counts);
}

}  // namespace

void ImportNames(Context& ctx) {
  try {
    ImportFromFile(ctx);
  } catch (const platform::ProgramError& e) {
    ImportErrorBox(ctx, e);
  }
  ctx.LastKey = kImportDone;
}

}  // namespace pelm

// The import of names: the file, the column map, the run and its summary.
#include "names/import.h"

#include <algorithm>

#include "names/name_rules.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "shell/field_editor.h"
#include "shell/format.h"
#include "shell/screen.h"
#include "shell/text.h"
#include "shell/windows.h"
#include "store/schema.h"

namespace pelm {
namespace {

namespace keys = platform::keys;
using store::NameRecord;

constexpr int kImportDone = 69;      // LastKey for the menus: the screen was used whole
constexpr int kMaxFirstField = 25;   // the highest first number of a map entry
constexpr int kEntryLength = 10;
constexpr char kDosEndOfFile = '\x1A';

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

int FieldsPerRecord(std::string_view head, bool whole) {
  std::size_t end = std::min(head.find("\"\r"), head.find("\"\n"));
  if (end == std::string_view::npos) end = head.find_first_of("\r\n");
  if (end == std::string_view::npos) {
    if (!whole) return 1;  // the first line is longer than what was read
    end = head.size();
  }
  const std::string_view line = head.substr(0, end);
  int n = 1;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == ',' && (line[i - 1] == ',' || line[i - 1] == '"')) ++n;
  }
  return n;
}

ImportReader::ImportReader(const std::string& name) : file_(name) {}

bool ImportReader::HaveField() { return pos_ < line_.size() || field_follows_; }

bool ImportReader::AtEnd() {
  while (!HaveField()) {
    if (ended_ || !file_.ReadLine(line_)) {
      ended_ = true;
      line_.clear();
      return true;
    }
    const std::size_t eof = line_.find(kDosEndOfFile);
    if (eof != std::string::npos) {
      line_.erase(eof);
      ended_ = true;
    }
    // A line of nothing but blanks holds no field.
    pos_ = line_.find_first_not_of(' ');
    if (pos_ == std::string::npos) pos_ = line_.size();
    field_follows_ = false;
  }
  return false;
}

std::string ImportReader::NextField() {
  if (AtEnd()) return {};
  field_follows_ = false;
  while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
  std::string field;
  std::size_t end;
  if (pos_ < line_.size() && line_[pos_] == '"') {
    const std::size_t close = line_.find('"', pos_ + 1);
    field = line_.substr(pos_ + 1, close == std::string::npos ? std::string::npos : close - pos_ - 1);
    // Whatever stands between the closing quote and the comma is passed over.
    end = close == std::string::npos ? std::string::npos : line_.find(',', close + 1);
  } else {
    end = line_.find(',', pos_);
    field = RTrim(line_.substr(pos_, end == std::string::npos ? std::string::npos : end - pos_));
  }
  if (end == std::string::npos) {
    pos_ = line_.size();
  } else {
    pos_ = end + 1;
    field_follows_ = true;
  }
  return field;
}

std::vector<std::string> ImportReader::ReadRecord(int n) {
  std::vector<std::string> fields;
  fields.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) fields.push_back(NextField());
  return fields;
}

// --- The column map ----------------------------------------------------------

const ImportItem& ImportItemOf(int item) { return kItems[std::clamp(item, 1, kImportItems) - 1]; }

std::optional<std::string> CheckMapping(std::string_view entry, int fields) {
  std::string cleaned;
  for (char c : entry) {
    if ((c >= '0' && c <= '9') || c == ',') {
      cleaned.push_back(c);
    } else if (c != ' ') {
      return std::nullopt;
    }
  }
  if (cleaned.empty()) return cleaned;
  const std::vector<std::string_view> numbers = MapNumbers(cleaned);
  if (NumberOf(numbers.front()) > kMaxFirstField) return std::nullopt;
  for (std::string_view number : numbers) {
    const int k = NumberOf(number);
    if (number.empty() || k < 1 || k > fields) return std::nullopt;
  }
  return cleaned;
}

std::string JoinColumns(std::string_view map, const std::vector<std::string>& fields) {
  std::string joined;
  if (map.empty()) return joined;
  for (std::string_view number : MapNumbers(map)) {
    const int k = NumberOf(number);
    if (!number.empty() && k >= 1 && k <= static_cast<int>(fields.size())) joined += fields[k - 1];
  }
  return joined;
}

std::optional<std::string> CheckImportDigits(int kind, std::string_view text) {
  std::string digits = DigitsOf(text);
  const std::size_t n = digits.size();
  if (n == 0) return digits;
  if (kind == 1 && (n == 5 || n == 9)) return digits;
  if (kind == 2 && (n == 7 || n == 10)) return digits;
  return std::nullopt;
}

// --- The run -----------------------------------------------------------------

NameRecord ImportCard(const std::vector<std::string>& map, const std::vector<std::string>& fields,
                      const std::string& group, ImportCounts& counts) {
  NameRecord card;
  card.GROUP = Pad(group, 1);
  for (int item = 1; item <= kImportItems; ++item) {
    const ImportItem& it = ImportItemOf(item);
    const std::string entry = static_cast<std::size_t>(item) <= map.size() ? map[item - 1] : "";
    std::string text = JoinColumns(entry, fields);
    if (it.check != 0) {
      std::optional<std::string> digits = CheckImportDigits(it.check, text);
      if (!digits) {
        ++(it.check == 1 ? counts.zip_errors : counts.phone_errors);
        digits.emplace();
      }
      text = *digits;
    }
    card.*it.field = Pad(text, it.width);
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
  PrintAt(ctx, 22, 21, "F1 - Exit, F2 - Start Over, F7 - Done");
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

enum class MapOutcome { kComplete, kLeave, kStartOver };

// Reads the map entries of items 1-17 into `map`.
MapOutcome MapColumns(Context& ctx, int fields, std::vector<std::string>& map) {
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
    const std::optional<std::string> cleaned = CheckMapping(entry, fields);
    if (!cleaned || (item == 1 && cleaned->empty())) {
      Beep(ctx);
      BlankAt(ctx, it.row, it.col, kEntryLength + 1);
      continue;
    }
    map[item - 1] = *cleaned;
    BlankAt(ctx, it.row, it.col, 15);
    PrintAt(ctx, it.row, it.col, *cleaned);
    if (key == 7) return MapOutcome::kComplete;  // the items after this one stay unmapped
    if (key != kKeyEnter) {
      Beep(ctx);
      continue;
    }
    ++item;
  }
  return MapOutcome::kComplete;
}

void ShowRecordCount(Context& ctx, std::int64_t records) {
  SetColour(ctx, 9, 15);
  PrintAt(ctx, 12, 27, FormatNumber("Records imported  ######,", records));
}

ImportCounts RunImport(Context& ctx, ImportReader& reader, int fields, const std::vector<std::string>& map,
                       const std::string& group) {
  DrawBox(ctx, 10, 25, 30, 5, 9, 15);
  HideCursor(ctx);
  ImportCounts counts;
  bool esc = false;
  while (!esc && !reader.AtEnd()) {
    const std::optional<platform::Key> key = ctx.console.PollKey();
    esc = key && *key == keys::Esc;
    ++counts.records;
    if (counts.records % 25 == 0) ShowRecordCount(ctx, counts.records);
    const std::vector<std::string> record = reader.ReadRecord(fields);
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

// The check of the import file: n, or 1 when the file is missing, empty,
// unreadable, not comma-delimited or with a first line over the bytes
// looked at. An empty file is removed.
int OpenImportFile() {
  std::string head;
  bool whole = false;
  try {
    if (!platform::FileExists(kImportFile)) return 1;
    platform::TextFileReader file(kImportFile);
    head = file.ReadBytes(kHeadBytes);
    whole = file.AtEnd();
  } catch (const platform::ProgramError&) {
    return 1;  // a directory, say, or a file that may not be read
  }
  if (head.empty()) {
    try {
      platform::RemoveFile(kImportFile);
    } catch (const platform::ProgramError&) {
      // It stays; the box tells the user what the import needs.
    }
    return 1;
  }
  return FieldsPerRecord(head, whole);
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
  const int fields = OpenImportFile();
  if (fields < 2) {
    ImportFailedBox(ctx);
    return;
  }
  const std::optional<std::string> group = AskImportGroup(ctx);
  if (!group) return;
  std::vector<std::string> map;
  for (;;) {
    DrawImportScreen(ctx);
    const MapOutcome outcome = MapColumns(ctx, fields, map);
    if (outcome == MapOutcome::kLeave) return;
    if (outcome == MapOutcome::kComplete) break;
  }
  ImportReader reader(kImportFile);
  const ImportCounts counts = RunImport(ctx, reader, fields, map, *group);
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

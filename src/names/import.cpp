// The import of names: its screens, from the check of the file to the
// summary of the run.
#include "names/import.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/name_import.h"
#include "model/card_rules.h"
#include "model/record_identity.h"
#include "model/text.h"
#include "platform/charset.h"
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

constexpr int kImportDone = 69;      // LastKey for the menus: the screen was used whole
constexpr int kEntryLength = 10;
constexpr int kColumnsKey = 5;       // F5 in the map lists the first line's fields

// Where each item of the map stands on the screen: its label, and its entry.
struct ItemPlace {
  const char* label;
  int label_row, label_col;
  int row, col;
};

const ItemPlace kItemPlaces[kImportItems] = {
    {"Name : 1st Line", 5, 10, 5, 29}, {"Name : 2nd Line", 6, 10, 6, 29}, {"Surname ", 7, 10, 7, 29},
    {"Street Address ", 8, 10, 8, 29}, {"Suite Address", 5, 45, 5, 60},   {"City", 6, 45, 6, 60},
    {"State ", 7, 45, 7, 60},          {"Zip Code", 8, 45, 8, 60},        {"Work", 12, 10, 12, 29},
    {"Home", 13, 10, 13, 29},          {"Fax", 14, 10, 14, 29},           {"Modem", 12, 45, 12, 60},
    {"Other", 13, 45, 13, 60},         {"Beeper", 14, 45, 14, 60},        {"Comment 1", 18, 10, 18, 29},
    {"Comment 2", 19, 10, 19, 29},     {"Comment 3", 20, 10, 20, 29},
};

const ItemPlace& PlaceOf(int item) { return kItemPlaces[std::clamp(item, 1, kImportItems) - 1]; }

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
  for (const ItemPlace& it : kItemPlaces) PrintAt(ctx, it.label_row, it.label_col, it.label);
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
    const ItemPlace& it = PlaceOf(item);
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
    if (!check.cleaned || (item == kImportNameItem && check.cleaned->empty())) {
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
    GiveUid(ctx.isam, Book::kCards, ctx.isam.CurrentRecordId(store::kNamesChannel));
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
std::optional<ImportFile> OpenImportFile(const std::string& file_charset) {
  ImportFile file;
  try {
    if (!platform::FileExists(kImportFile)) return std::nullopt;
    file = ReadImportFile(kImportFile, file_charset);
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
  const std::optional<ImportFile> file = OpenImportFile(ctx.settings.charset);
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

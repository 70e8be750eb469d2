// The import of name cards from Pelmimpt.ASC, a comma-delimited text file
// that another program wrote, in the working directory: the check of the
// file, the group question, the column map the user types for the 17
// items of a card, the question whether the first line is a card, the run
// that turns every record into a new card of table "Names", and its
// summary of potential errors.
//
// The file. Its text is UTF-8 (a byte-order mark before it is passed over)
// or, when it is not valid UTF-8, in the set PELM_CHARSET names, code page
// 437 when it is not set (platform/charset.h). Records are read by the
// usual rules of comma-delimited files, one record a line: fields are
// separated by commas; a field may be enclosed in double quotes and then
// hold commas, line breaks (a CR LF or LF becomes one blank) and doubled
// quotes (each one quote); what follows the closing quote up to the comma
// belongs to the field too. Blanks before a field are skipped and every
// field loses its trailing blanks. Lines of nothing but blanks hold no
// record, and a Ctrl+Z ends the file, as it did for DOS text files. A
// quote that no quote closes before the end of the file opens no quoted
// field: its field runs to the end of its line, so that it cannot swallow
// the records after it. The columns of the file are the most fields any
// record holds, counted over the whole file before the map is typed; a
// record with fewer takes the rest as empty.
//
// The column map. For each item the user types the numbers of the columns
// that feed it, separated by commas ('1', '2,3'); their texts are joined
// without a separator and cut to the item's width. An empty entry leaves
// the item blank; item 1, the name, must be mapped. A number that names no
// column of the file (0, beyond the columns, or an empty number between
// commas) is refused when it is typed; one beyond the columns with a
// message saying how many the file has. F5 lists the fields of the first
// line with their numbers, page by page, over the map.
//
// The first line. Address books and spreadsheets write the names of their
// columns there. Nothing is guessed: before the run the user says whether
// the first line is imported as a card or left out; no other line is ever
// left out.
//
// The cards. Every text is turned into code page 437 (a character without
// a form of its own becomes its nearest form, a control character a blank).
// NAME is then cleaned as the card screen cleans a typed name (no "*" and
// no control character left; CleanNameText), and EXT is what item 3 gives
// or, when item 3 is not mapped, the surname key of the "*" in the name,
// as the card screen takes it (SurnameKey: "Bea *Quote" is filed under
// "Quote"). Every text is cut to its field. Zips keep their digits when there
// are 5 or 9 of them and phones when there are 7 or 10; other counts are
// potential errors, counted and stored blank. PelmErr.RPT is created empty
// and stays so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context.h"
#include "store/records.h"

namespace pelm {

inline constexpr const char* kImportFile = "Pelmimpt.ASC";
inline constexpr const char* kImportReportFile = "PelmErr.RPT";
// The name the report is made under before it takes its own.
inline constexpr const char* kImportReportWorkFile = "PelmErr.$$$";

// The Utilities menu's "Import Names". Returns with LastKey 69 in every
// case (the screen was used whole and the main menu draws itself again);
// both files are closed. MenuChoice is left as it was.
void ImportNames(Context& ctx);

// --- The file ----------------------------------------------------------------

// The import file as its first reading found it.
struct ImportFile {
  std::string text;                   // as UTF-8, up to a Ctrl+Z
  std::vector<std::size_t> unclosed;  // places of quotes that no quote closes
  int columns = 0;                    // the most fields a record holds
  std::int64_t records = 0;
  std::vector<std::string> first_line;  // the fields of the first record
};

// Reads the file whole and counts its columns. Throws ProgramError (a file
// that cannot be read, a PELM_CHARSET that iconv does not know).
ImportFile ReadImportFile(const std::string& name);

// The records of an import file, one after another.
class ImportReader {
 public:
  explicit ImportReader(const ImportFile& file) : file_(file) {}
  // The fields of the next record in code page 437; false when no record
  // is left.
  bool ReadRecord(std::vector<std::string>& fields);

 private:
  const ImportFile& file_;
  std::size_t pos_ = 0;
  std::string converted_;  // a field in code page 437, being made
};

// --- The column map ----------------------------------------------------------

struct ImportItem {
  const char* label;
  int label_row, label_col;
  int row, col;  // the entry
  int width;     // of the card field
  std::string store::NameRecord::*field;
  int check;  // 0 none, 1 zip, 2 phone (CheckImportDigits)
};

inline constexpr int kImportItems = 17;
// Item 1-17.
const ImportItem& ImportItemOf(int item);

// The cleaned map entry: the digits and commas of `entry`, blanks dropped;
// nullopt when refused: for any other character or for a number that names
// no column of a file of `columns` columns (`beyond` tells a number above
// them).
struct MapCheck {
  std::optional<std::string> cleaned;
  bool beyond = false;
};
MapCheck CheckMapping(std::string_view entry, int columns);

// The texts of the fields the map names, in its order, run together.
std::string JoinColumns(std::string_view map, const std::vector<std::string>& fields);

// Kind 1 (zip) or 2 (phone): the digits of `text` when there are none or
// an accepted count of them (5 or 9; 7 or 10); nullopt for any other.
std::optional<std::string> CheckImportDigits(int kind, std::string_view text);

// --- The run -----------------------------------------------------------------

struct ImportCounts {
  std::int64_t records = 0;
  std::int64_t zip_errors = 0;
  std::int64_t phone_errors = 0;
};

// The card of one record under the map (one entry per item, "" unmapped):
// the texts joined and cut, the name cleaned and its surname key taken
// from its "*" when item 3 is unmapped, the zip and phones checked (the
// counters of potential errors go up), GROUP as given.
store::NameRecord ImportCard(const std::vector<std::string>& map, const std::vector<std::string>& fields,
                             const std::string& group, ImportCounts& counts);

}  // namespace pelm

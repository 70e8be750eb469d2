// The import of name cards from Pelmimpt.ASC, a comma-delimited text file
// that another program wrote, in the working directory: the check of the
// file, the group question, the column map the user types for the 17
// items of a card, the run that turns every record into a new card of
// table "Names", and its summary of potential errors.
//
// The file. Lines end in carriage return and line feed (a line feed alone
// is taken too); fields are separated by commas; a field may be enclosed in
// double quotes and then hold commas; blanks before a field are skipped and
// an unquoted field loses its trailing blanks. Every record has n fields,
// n being counted on the first line (FieldsPerRecord); a record runs on
// into the next line when a line holds fewer, and a line that holds more
// starts the next record. Lines holding nothing but blanks hold no field,
// and a Ctrl+Z ends the file, as it did for DOS text files. The last
// record takes the fields the file lacks as empty.
//
// The column map. For each item the user types the numbers of the fields
// that feed it, separated by commas ('1', '2,3'); their texts are joined
// without a separator and cut to the item's width. An empty entry leaves
// the item blank; item 1, the name, must be mapped. A number that names no
// field of the record (0, above n, or an empty number between commas) is
// refused when it is typed, so that every mapped field exists.
//
// The cards. NAME is stored as the file gives it (no cleaning) and EXT as
// item 3 gives it; every text is cut to its field; bytes pass through as
// code page 437. Zips keep their digits when there are 5 or 9 of them and
// phones when there are 7 or 10; other counts are potential errors, counted
// and stored blank. PelmErr.RPT is created empty and stays so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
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

// Bytes of the file that the field count looks at.
inline constexpr std::size_t kHeadBytes = 500;

// n, from the first bytes of the file (`whole` when they are all of it):
// 1 + the places in the first line where a comma follows a comma or a
// double quote. The first line ends at the first double quote that is
// directly followed by a line end, or, when there is none, at the first
// line end; in a file longer than the bytes given, a first line without
// an end within them counts as no line (n = 1).
int FieldsPerRecord(std::string_view head, bool whole);

// The fields of the import file one after another, across lines.
class ImportReader {
 public:
  explicit ImportReader(const std::string& name);
  // True when no field is left.
  bool AtEnd();
  // The next field; an empty text once the file is at its end.
  std::string NextField();
  // The next `n` fields.
  std::vector<std::string> ReadRecord(int n);

 private:
  bool HaveField();
  platform::TextFileReader file_;
  std::string line_;
  std::size_t pos_ = 0;
  bool field_follows_ = false;  // a comma ended the last field of the line
  bool ended_ = false;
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

// The cleaned map entry: the digits and commas of `entry`, blanks dropped.
// Refused (nullopt) for any other character, a first number above 25, or
// a number that names no field of a record of `fields` fields.
std::optional<std::string> CheckMapping(std::string_view entry, int fields);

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
// the texts joined and cut, the zip and phones checked (the counters of
// potential errors go up), GROUP as given.
store::NameRecord ImportCard(const std::vector<std::string>& map, const std::vector<std::string>& fields,
                             const std::string& group, ImportCounts& counts);

}  // namespace pelm

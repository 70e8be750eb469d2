// The import of name cards from a comma-delimited file that another
// program wrote: the file read and its columns counted, the map of its
// columns onto the 17 items of a card, and the card each record makes.
// The screens that ask for the map and run the import are in
// names/import.h.
//
// The file. Its text is UTF-8 (a byte-order mark before it is passed over)
// or, when it is not valid UTF-8, in the set PELM_CHARSET names, code page
// 437 when it is not set (platform/charset.h). A Ctrl+Z ends it, as it did
// for DOS text files. Records are read by the usual rules of
// comma-delimited files, one record a line (formats/csv_reader.h): quoted
// fields may hold commas, line breaks and doubled quotes, blanks before a
// field are skipped and trailing ones dropped, blank lines hold no record,
// and a quote that nothing closes runs to the end of its line. The columns
// of the file are the most fields any record holds, counted over the whole
// file before the map is typed; a record with fewer takes the rest as
// empty.
//
// The column map. For each item the user types the numbers of the columns
// that feed it, separated by commas ('1', '2,3'); their texts are joined
// without a separator and cut to the item's width. An empty entry leaves
// the item blank. A number that names no column of the file (0, beyond
// the columns, or an empty number between commas) is refused.
//
// The cards. Every text is turned into code page 437 (a word of another
// script is given in Latin letters, any other character without a form of
// its own becomes its nearest form, a control character a blank).
// NAME is then cleaned as the card screen cleans a typed name (no "*" and
// no control character left; CleanNameText), and EXT is what item 3 gives
// or, when item 3 is not mapped, the surname key of the "*" in the name,
// as the card screen takes it (SurnameKey: "Bea *Quote" is filed under
// "Quote"). Every text is cut to its field. Zips keep their digits when
// there are 5 or 9 of them and phones when there are 7 or 10
// (model/card_rules.h); other counts are potential errors, counted and
// stored blank.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/csv_reader.h"
#include "store/records.h"

namespace pelm {

// --- The file ----------------------------------------------------------------

// The import file as its first reading found it.
struct ImportFile {
  std::string text;                   // as UTF-8, up to a Ctrl+Z
  std::vector<std::size_t> unclosed;  // places of quotes that no quote closes
  int columns = 0;                    // the most fields a record holds
  std::int64_t records = 0;
  std::vector<std::string> first_line;  // the fields of the first record
};

// Reads the file whole and counts its columns; a file that is not UTF-8
// is read in the set of PELM_CHARSET, else of `file_charset` (the settings
// file's charset). Throws ProgramError (a file that cannot be read, a
// PELM_CHARSET that iconv does not know).
ImportFile ReadImportFile(const std::string& name, const std::string& file_charset = "");

// The records of an import file, one after another.
class ImportReader {
 public:
  explicit ImportReader(const ImportFile& file) : csv_(file.text, file.unclosed) {}
  // The fields of the next record in code page 437; false when no record
  // is left.
  bool ReadRecord(std::vector<std::string>& fields);

 private:
  CsvReader csv_;
  std::string converted_;  // a field in code page 437, being made
};

// --- The column map ----------------------------------------------------------

// What an item of the map fills.
struct ImportItem {
  int width;  // of the card field
  std::string store::NameRecord::*field;
  int check;  // 0 none, 1 zip, 2 phone (CheckImportDigits)
};

inline constexpr int kImportItems = 17;
inline constexpr int kImportNameItem = 1;     // must be mapped
inline constexpr int kImportSurnameItem = 3;  // else taken from the name's "*"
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

// --- The cards ---------------------------------------------------------------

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

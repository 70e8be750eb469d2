// The two forms every command prints in, and the parts they share.
//
//   plain  for people: the screens' wording, dates and 12-hour time style
//          (" 9:30 A. M."), aligned in columns; lines end with a line feed
//          and carry no trailing blanks.
//   tsv    for scripts (--tsv): a header line naming the columns, then one
//          line a row, the fields separated by one tab and never quoted; a
//          tab, carriage return or line feed inside a field becomes a
//          blank. Dates are ISO (2027-01-04), times 24-hour (00:30), and a
//          field without a value is empty. An empty result is its header
//          alone. Each command's columns (agenda.h, search.h, remind.h) are
//          kept as they are, for the scripts that read them.
//
// Both are UTF-8.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/dates.h"
#include "store/records.h"

namespace pelm::commands {

// The forms of output: plain, tsv, and mutt's query form (search.h).
enum class Form { kPlain, kTsv, kMutt };

// "2027-01-04".
std::string IsoDate(DaySerial d);
// A TIME or end value as "09:30", "00:30", "13:15" (whole hours carried out
// of the minutes); "" for 0, no time.
std::string ClockText(std::int32_t value);

// One tsv line of `fields` (UTF-8).
void WriteTsvRow(std::ostream& out, const std::vector<std::string>& fields);

// The tsv columns of an entry that come after a command's own first
// columns, and their fields: the date, the time, the end (a time, when the
// entry has a duration), the kind (A, P, T, D, or empty), the event and
// the two comments.
std::vector<std::string> EntryColumns();
std::vector<std::string> EntryFields(const store::AppointmentRecord& r);
// One tsv line: `first` (the command's own first fields) and the fields of
// the entry.
void WriteEntryRow(std::ostream& out, std::vector<std::string> first, const store::AppointmentRecord& r);
// The header of the entry columns, then a line for each entry.
void WriteEntryTable(std::ostream& out, const std::vector<store::AppointmentRecord>& entries);

// Text laid out in rows and columns as on a screen, but as long as it
// needs to be, written as plain lines. Texts are record text (code page
// 437, one byte a column).
class TextPage {
 public:
  // Puts `text` into `row` (from 1) from column `col` (from 1), over what
  // was there.
  void Put(int row, int col, std::string_view text);
  // The rows from the first that holds more than blanks to the last that
  // does, each without its trailing blanks, as UTF-8 lines.
  void Write(std::ostream& out) const;
  bool empty() const;

 private:
  std::vector<std::string> rows_;
};

}  // namespace pelm::commands

/*
 * Turns dates, times and records into the text that commands print. For tsv, EntryFields feeds
 * WriteEntryRow, which feeds WriteTsvRow; EntryColumns names the same seven fields in the same
 * order, so the two lists must change together. TextPage works apart from these: Put gathers rows
 * in memory, and Write passes them through ExportText as it prints.
 */
#include "commands/output.h"

#include <algorithm>
#include <cstdio>

#include "model/entry_rules.h"
#include "model/field_text.h"
#include "model/text.h"

namespace pelm::commands {

std::string IsoDate(DaySerial d) {
  const FormattedDate f = FormatDate(d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", f.year, f.month, f.day);
  return text;
}

std::string ClockText(std::int32_t value) {
  if (value == 0) return "";
  const ClockTime t = CarryTime(value);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
  return text;
}

void WriteTsvRow(std::ostream& out, const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) {
    // Compared by address, not content, so that an empty or repeated field still gets its tab.
    if (&field != &fields.front()) line += '\t';
    for (char c : field) line += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
  }
  line += '\n';
  out << line;
}

std::vector<std::string> EntryColumns() { return {"date", "time", "end", "kind", "event", "comment1", "comment2"}; }

std::vector<std::string> EntryFields(const store::AppointmentRecord& r) {
  return {IsoDate(r.DATE),
          ClockText(r.TIME),
          r.DURATION != 0 ? ClockText(EndValue(r.TIME, r.DURATION)) : "",
          ExportText(r.MERIDIAN),
          ExportText(r.EVENT),
          ExportText(r.COMMENT1),
          ExportText(r.COMMENT2)};
}

void WriteEntryRow(std::ostream& out, std::vector<std::string> first, const store::AppointmentRecord& r) {
  // The loop keeps the returned vector alive, so its strings can be moved out.
  for (std::string& field : EntryFields(r)) first.push_back(std::move(field));
  WriteTsvRow(out, first);
}

void WriteEntryTable(std::ostream& out, const std::vector<store::AppointmentRecord>& entries) {
  WriteTsvRow(out, EntryColumns());
  for (const store::AppointmentRecord& r : entries) WriteEntryRow(out, {}, r);
}

void TextPage::Put(int row, int col, std::string_view text) {
  if (row < 1 || col < 1) return;
  if (rows_.size() < static_cast<std::size_t>(row)) rows_.resize(static_cast<std::size_t>(row));
  std::string& line = rows_[static_cast<std::size_t>(row - 1)];
  const std::size_t at = static_cast<std::size_t>(col - 1);
  // Blanks fill the gap up to the column: "ab" at column 5 of an empty row makes four blanks and
  // "ab". A longer row keeps its tail.
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  line.replace(at, text.size(), text);
}

bool TextPage::empty() const {
  return std::all_of(rows_.begin(), rows_.end(), [](const std::string& r) { return IsBlank(r); });
}

void TextPage::Write(std::ostream& out) const {
  auto blank = [](const std::string& r) { return IsBlank(r); };
  const auto first = std::find_if_not(rows_.begin(), rows_.end(), blank);
  // base() gives the position just past the last row with text. When all rows are blank, `first`
  // is the end and `last` the beginning, so the loop prints nothing.
  const auto last = std::find_if_not(rows_.rbegin(), rows_.rend(), blank).base();
  for (auto row = first; row < last; ++row) out << ExportText(*row) << '\n';
}

}  // namespace pelm::commands

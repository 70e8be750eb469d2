// A reader of comma-delimited text (CSV), one record at a time, as an
// explicit state machine: each rule of the format below is one state of
// the reader, and the line number travels with it.
//
//   START_RECORD          Records are read one a line. Lines of nothing
//                         but blanks and tabs hold no record; the end of
//                         the text ends the reading.
//   START_FIELD           Blanks and tabs before a field are skipped. A
//                         comma ends the field, a line end the field and
//                         its record. A double quote opens a quoted field
//                         (IN_QUOTED_FIELD) - unless no quote closes it
//                         before the end of the text (IN_UNCLOSED_FIELD).
//   IN_FIELD              A field runs to the next comma or line end; a
//                         quote inside it is a character like any other.
//   IN_QUOTED_FIELD       A quoted field holds commas and line breaks (each
//                         line end one blank) up to its closing quote.
//   QUOTE_IN_QUOTED_FIELD A doubled quote inside quotes stands for one
//                         quote; any other character after a quote closes
//                         the quotes, and what follows it up to the comma
//                         belongs to the field too (IN_FIELD).
//   IN_UNCLOSED_FIELD     A quote that no quote closes opens no quoted
//                         field: its field is the rest of its line, commas
//                         and all, and ends the record, so that it cannot
//                         swallow the records after it.
//   EAT_CRNL              A line end is CR LF, a lone LF or a lone CR.
//   END_RECORD            Every field loses its trailing blanks; a record
//                         has as many fields as it holds.
//
// A quote is known to be unclosed only once the end of the text is met
// inside it: the reader then keeps its place (unclosed()) and reads its
// record again. A reader given the places a former reading found never
// has to. The text is taken as bytes: the reader converts nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelm {

class CsvReader {
 public:
  // Reads `text`, which must outlive the reader. `unclosed` are the places
  // of quotes a former reading of the same text found unclosed.
  explicit CsvReader(std::string_view text, std::vector<std::size_t> unclosed = {})
      : text_(text), unclosed_(std::move(unclosed)) {}

  // The fields of the next record into `fields`, whose texts keep their
  // room from one record to the next; false when no record is left.
  bool ReadRecord(std::vector<std::string>& fields);

  // The line (from 1) on which the record last read began; 0 before the
  // first record.
  int line() const { return record_line_; }
  // The places, in order, of the quotes found unclosed so far.
  const std::vector<std::size_t>& unclosed() const { return unclosed_; }

 private:
  enum class State {
    kStartRecord,
    kStartField,
    kInField,
    kInQuotedField,
    kQuoteInQuotedField,
    kInUnclosedField,
    kEatCrnl,
    kEndRecord,
  };
  enum class Outcome { kRecord, kNoRecord, kUnclosedQuote };

  // One reading of a record from pos_; kUnclosedQuote when a quoted field
  // ran to the end of the text (its quote is then among unclosed_).
  Outcome Read(std::vector<std::string>& fields);
  // At a line end (or the end of the text): passes over it, and goes on in
  // `resume` - through EAT_CRNL after a CR.
  State LineEnd(State resume);

  std::string_view text_;
  std::vector<std::size_t> unclosed_;
  std::size_t pos_ = 0;
  int line_ = 1;  // of pos_
  int record_line_ = 0;
  State resume_ = State::kStartRecord;  // where EAT_CRNL goes on
};

}  // namespace pelm

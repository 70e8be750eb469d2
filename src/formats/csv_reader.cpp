// The CSV reader's states, one case each.
#include "formats/csv_reader.h"

#include <algorithm>

namespace pelm {
namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// On a field of nothing but blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the
// whole field is erased. Tabs at the end stay.
void TrimTrailingBlanks(std::string& field) { field.erase(field.find_last_not_of(' ') + 1); }

}  // namespace

// Each retry follows a Read that put one more quote into unclosed_, and that quote cannot fail
// again, so the loop ends.
bool CsvReader::ReadRecord(std::vector<std::string>& fields) {
  for (;;) {
    const std::size_t start = pos_;
    const int start_line = line_;
    switch (Read(fields)) {
      case Outcome::kRecord: return true;
      case Outcome::kNoRecord: return false;
      case Outcome::kUnclosedQuote:
        // Read again, the quote now known to open no quoted field.
        pos_ = start;
        line_ = start_line;
        break;
    }
  }
}

CsvReader::State CsvReader::LineEnd(State resume) {
  if (pos_ >= text_.size()) return resume;
  // Counted here, at the CR or the LF, so CR LF is one line: kEatCrnl passes over the LF without
  // counting.
  ++line_;
  if (text_[pos_++] == '\n') return resume;
  resume_ = resume;
  return State::kEatCrnl;
}

CsvReader::Outcome CsvReader::Read(std::vector<std::string>& fields) {
  const std::string_view t = text_;
  const std::size_t n = t.size();
  std::size_t count = 0;          // fields of the record so far
  std::string* field = nullptr;   // the one being read: fields[count - 1]
  std::size_t quote = 0;          // the place of its opening quote
  // The runs of plain characters are taken whole rather than one by one.
  auto take_until = [&](auto stops) {
    const std::size_t from = pos_;
    while (pos_ < n && !stops(t[pos_])) ++pos_;
    field->append(t.substr(from, pos_ - from));
  };

  State state = State::kStartRecord;
  for (;;) {
    switch (state) {
      case State::kStartRecord: {
        std::size_t i = pos_;
        while (i < n && IsBlankOrTab(t[i])) ++i;
        if (i >= n) {
          pos_ = n;
          return Outcome::kNoRecord;
        }
        pos_ = i;
        if (IsLineEnd(t[i])) {
          state = LineEnd(State::kStartRecord);  // a blank line
        } else {
          record_line_ = line_;
          state = State::kStartField;
        }
        break;
      }
      case State::kStartField:
        while (pos_ < n && IsBlankOrTab(t[pos_])) ++pos_;
        if (count == fields.size()) fields.emplace_back();
        // Taken anew for each field, since emplace_back may move the strings and leave an older
        // pointer dangling.
        field = &fields[count++];
        field->clear();
        if (pos_ < n && t[pos_] == '"') {
          quote = pos_++;
          // The search needs unclosed_ in ascending order.
          state = std::binary_search(unclosed_.begin(), unclosed_.end(), quote) ? State::kInUnclosedField
                                                                                 : State::kInQuotedField;
        } else {
          state = State::kInField;
        }
        break;
      case State::kInField:
        // Appends to what is there, because a closed quote also leads here: "ab"cd gives abcd. The
        // trim below therefore takes blanks from inside the quotes too.
        take_until([](char c) { return c == ',' || IsLineEnd(c); });
        TrimTrailingBlanks(*field);
        if (pos_ < n && t[pos_] == ',') {
          ++pos_;
          // A comma always promises another field, so "a," at the end of the text gives two, the
          // second empty.
          state = State::kStartField;
        } else {
          state = LineEnd(State::kEndRecord);
        }
        break;
      case State::kInQuotedField:
        take_until([](char c) { return c == '"' || IsLineEnd(c); });
        if (pos_ >= n) {
          // Inserted at its sorted place, which keeps the binary search in kStartField valid.
          unclosed_.insert(std::upper_bound(unclosed_.begin(), unclosed_.end(), quote), quote);
          return Outcome::kUnclosedQuote;
        }
        if (t[pos_] == '"') {
          ++pos_;
          state = State::kQuoteInQuotedField;
        } else {
          field->push_back(' ');
          state = LineEnd(State::kInQuotedField);
        }
        break;
      case State::kQuoteInQuotedField:
        // At the end of the text the quote counts as closing, and kInField then ends the record.
        if (pos_ < n && t[pos_] == '"') {
          field->push_back('"');
          ++pos_;
          state = State::kInQuotedField;
        } else {
          state = State::kInField;
        }
        break;
      case State::kInUnclosedField:
        // The opening quote was passed over in kStartField and is not part of the field: "ab,c
        // gives ab,c.
        take_until(IsLineEnd);
        TrimTrailingBlanks(*field);
        state = LineEnd(State::kEndRecord);
        break;
      case State::kEatCrnl:
        if (pos_ < n && t[pos_] == '\n') ++pos_;
        state = resume_;
        break;
      case State::kEndRecord:
        // Cuts off fields left over from a longer record before this one.
        fields.resize(count);
        return Outcome::kRecord;
    }
  }
}

}  // namespace pelm

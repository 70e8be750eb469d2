// The components of an iCalendar file, one at a time, as libical is to
// parse them: the reader follows the BEGIN and END lines and hands over
// each component at the top level of a calendar (VEVENT, VTODO,
// VTIMEZONE ...) as its own text, so that a file of 100,000 events is
// never one tree in memory. A file may hold several calendars one after
// another.
//
// A fault of the structure - a line outside every calendar, an END that
// does not end what began last, the file ending inside a component - ends
// the reading; error() then says which line is at fault.
#pragma once

#include <istream>
#include <string>

#include "formats/input.h"

namespace pelm::exchange {

struct CalendarComponent {
  std::string name;  // "VEVENT", "VTODO" ..., in capitals
  int line = 0;      // of its BEGIN line
  std::string text;  // its lines as the file has them, each ended by CR LF
  // From the component's own lines (not those of a VALARM in it):
  std::string uid;       // the value of its UID line, "" without one
  bool has_rid = false;  // it has a RECURRENCE-ID: it changes one occurrence
  bool repeats = false;  // it has an RRULE or RDATE
};

class CalendarReader {
 public:
  explicit CalendarReader(std::istream& in) : lines_(in) {}
  // The next component; false at the end of the file or at a fault.
  bool Next(CalendarComponent& c);
  // "line 7: ..." after a fault; "" otherwise.
  const std::string& error() const { return error_; }

 private:
  // One content line with its folded continuations: `text` unfolded,
  // `raw` as the file has it (each physical line ended by CR LF).
  struct Logical {
    std::string text, raw;
    int line = 0;
  };
  bool NextLogical(Logical& l);
  bool Fail(std::string message);

  LineReader lines_;
  std::string ahead_;
  bool have_ahead_ = false;
  bool in_calendar_ = false;
  int calendar_line_ = 0;
  std::string error_;
};

}  // namespace pelm::exchange

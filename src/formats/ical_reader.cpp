/*
 * Cuts a calendar stream into the raw text of its top-level components, looking into only the few
 * properties an import needs before parsing. Next takes unfolded lines from NextLogical: it first
 * passes over what stands between components, then collects lines until the stack of open BEGINs
 * is empty. Whether a calendar is open is kept between calls, so each call goes on where the last
 * stopped. A fault stored by Fail is final; since Next returns false at the end of the file too,
 * the caller has to look at error() to tell the two apart.
 */
#include "formats/ical_reader.h"

#include <utility>
#include <vector>

#include "model/field_text.h"
#include "model/text.h"

namespace pelm::exchange {
namespace {

// The line as a message quotes it: at most 40 characters.
bool Begins(const std::string& upper, const char* word, std::string& name) {
  const std::string prefix = std::string(word) + ":";
  if (upper.compare(0, prefix.size(), prefix) != 0) return false;
  name = RTrim(LTrim(upper.substr(prefix.size())));
  return true;
}

}  // namespace

// A folded line shows its end only when the physical line after it has been read; that line waits
// in `ahead_` for the next call.
bool CalendarReader::NextLogical(Logical& l) {
  std::string line;
  for (;;) {
    if (have_ahead_) {
      line = std::move(ahead_);
      have_ahead_ = false;
    } else if (!lines_.Next(line)) {
      return false;
    }
    if (!IsBlank(line)) break;
  }
  l.line = lines_.number();
  l.text = line;
  l.raw = line + "\r\n";
  while (lines_.Next(ahead_)) {
    if (!ahead_.empty() && (ahead_[0] == ' ' || ahead_[0] == '\t')) {
      // Only the first blank goes: "SUMMARY:Lun" and " ch" give "SUMMARY:Lunch", while `raw` keeps
      // the fold.
      l.text.append(ahead_, 1, std::string::npos);
      l.raw += ahead_ + "\r\n";
      continue;
    }
    have_ahead_ = true;
    break;
  }
  return true;
}

bool CalendarReader::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool CalendarReader::Next(CalendarComponent& c) {
  if (!error_.empty()) return false;
  Logical l;
  std::string begun;
  for (;;) {
    if (!NextLogical(l)) {
      // Between calendars the end of the file is the ordinary end, and the error stays empty.
      if (in_calendar_) {
        return Fail("line " + std::to_string(lines_.number()) +
                    ": the file ends inside the calendar begun at line " + std::to_string(calendar_line_));
      }
      return false;
    }
    const std::string upper = Upper(RTrim(LTrim(l.text)));
    std::string name;
    if (!in_calendar_) {
      if (upper != "BEGIN:VCALENDAR") {
        return Fail("line " + std::to_string(l.line) + ": " + QuotedLine(l.text) + " stands outside every calendar");
      }
      in_calendar_ = true;
      calendar_line_ = l.line;
      continue;
    }
    if (Begins(upper, "END", name)) {
      if (name != "VCALENDAR") {
        return Fail("line " + std::to_string(l.line) + ": " + QuotedLine(l.text) +
                    " does not end the calendar begun at line " + std::to_string(calendar_line_));
      }
      in_calendar_ = false;
      continue;
    }
    if (!Begins(upper, "BEGIN", begun)) continue;  // a property of the calendar itself
    if (begun == "VCALENDAR") {
      return Fail("line " + std::to_string(l.line) + ": a calendar begins inside the calendar begun at line " +
                  std::to_string(calendar_line_));
    }
    break;
  }

  // The component, up to the END that closes it.
  c = CalendarComponent{};
  c.name = begun;
  c.line = l.line;
  c.text = l.raw;
  // The components still open, innermost last, each with its BEGIN line for the messages. An END
  // must name the last one: END:VEVENT inside an open VALARM is a fault.
  std::vector<std::pair<std::string, int>> open = {{c.name, l.line}};
  while (!open.empty()) {
    if (!NextLogical(l)) {
      return Fail("line " + std::to_string(lines_.number()) + ": the file ends inside the " + open.back().first +
                  " begun at line " + std::to_string(open.back().second));
    }
    c.text += l.raw;
    const std::string upper = Upper(RTrim(LTrim(l.text)));
    std::string name;
    if (Begins(upper, "BEGIN", name)) {
      if (name == "VCALENDAR") {
        return Fail("line " + std::to_string(l.line) + ": a calendar begins inside the " + open.back().first +
                    " begun at line " + std::to_string(open.back().second));
      }
      open.emplace_back(name, l.line);
      continue;
    }
    if (Begins(upper, "END", name)) {
      if (name != open.back().first) {
        return Fail("line " + std::to_string(l.line) + ": " + QuotedLine(l.text) + " does not end the " +
                    open.back().first + " begun at line " + std::to_string(open.back().second));
      }
      open.pop_back();
      continue;
    }
    // With one entry open the line is the component's own; inside a VALARM there are two, so an
    // alarm's UID cannot replace the event's.
    if (open.size() != 1) continue;
    const std::string property = PropertyName(l.text);
    if (property == "UID") c.uid = RTrim(LTrim(PropertyValue(l.text)));
    if (property == "RECURRENCE-ID") c.has_rid = true;
    if (property == "RRULE" || property == "RDATE") c.repeats = true;
  }
  return true;
}

}  // namespace pelm::exchange

// A component as the content lines it is written in (iCalendar, RFC 5545
// section 3.1; vCard, RFC 6350 section 3.2), for the export of a kept
// component with pelm's changes put in: only the lines of the properties
// pelm changes are written anew; every other line goes out exactly as the
// other program wrote it.
//
// Reading. A line that begins with a blank or a tab continues the one
// before it; a vCard 2.1 value in QUOTED-PRINTABLE that ends with "=" goes
// on in the next line. BEGIN and END lines are lines like the others (name
// "BEGIN", value the component's name), so a component and the ones inside
// it (a VALARM) are stretches of the same list.
//
// Writing. A line read and not changed gives back its physical lines as
// they were; a changed or new one is folded at 75 octets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelm::exchange {

struct ContentLine {
  std::string group;   // "item1" of "item1.TEL"; "" without one
  std::string name;    // in capitals
  std::string params;  // as written, each with its ";" before it; "" for none
  std::string value;   // as written, escapes and all
  std::string raw;     // the physical lines read, each ended by CR LF; "" for a line made anew
  bool changed = false;

  // The value of the first parameter `name` (capitals), without its quotes;
  // nothing when the line has none. A bare parameter (vCard 2.1's
  // "TEL;CELL:") is a TYPE.
  std::optional<std::string> Param(std::string_view name) const;
  // Sets the parameter (quoted where the value needs it) or adds it; Drop
  // removes every parameter of that name.
  void SetParam(std::string_view name, std::string_view value);
  void DropParam(std::string_view name);
  void SetValue(std::string value);
  // The line unfolded, without its line end.
  std::string Text() const;
  // "BEGIN:VEVENT" and "END:VEVENT" lines.
  bool Begins(std::string_view component) const;
  bool Ends(std::string_view component) const;
};

// A line made anew: NAME (capitals), its parameters as written
// (";TZID=Europe/Berlin" or "") and its value.
ContentLine NewLine(std::string name, std::string params, std::string value);

std::vector<ContentLine> ReadContentLines(std::string_view text);
std::string WriteContentLines(const std::vector<ContentLine>& lines);

// A component within the lines: the index of its BEGIN line and of its END
// line.
struct Span {
  std::size_t begin = 0, end = 0;
};
// The components at the outer level of `lines` (each VEVENT of a series,
// the VCARD), in order.
std::vector<Span> OuterSpans(const std::vector<ContentLine>& lines);
// The components directly inside `span` (its VALARMs).
std::vector<Span> InnerSpans(const std::vector<ContentLine>& lines, Span span);
// The first property `name` of `span` itself (not of a component inside
// it); nothing when there is none.
std::optional<std::size_t> FindProperty(const std::vector<ContentLine>& lines, Span span, std::string_view name);
// Every property `name` of `span` itself.
std::vector<std::size_t> FindProperties(const std::vector<ContentLine>& lines, Span span, std::string_view name);

}  // namespace pelm::exchange

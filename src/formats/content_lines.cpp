// Content lines read, changed and written.
#include "formats/content_lines.h"

#include "formats/input.h"
#include "formats/vcard.h"
#include "model/text.h"
#include "platform/ascii.h"

namespace pelm::exchange {
namespace {

// The position of the first `c` outside double quotes, npos without one.
std::size_t Unquoted(std::string_view s, char c, std::size_t from = 0) {
  // The scan takes `from` to lie outside quotes, so a caller must not start it within a quoted
  // value.
  bool quoted = false;
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (s[i] == c && !quoted) return i;
  }
  return std::string_view::npos;
}

// The parameters of a line as written, each "NAME=value" or bare, split at
// the ";" outside quotes (the first ";" starts the list).
std::vector<std::string> ParamParts(std::string_view params) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < params.size()) {
    // `at` stands on the ";" before the current part, so the search starts one further on.
    // `;TZID="a;b";VALUE=DATE` gives `TZID="a;b"` and `VALUE=DATE`, quotes kept.
    const std::size_t next = Unquoted(params, ';', at + 1);
    parts.emplace_back(params.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1));
    if (next == std::string_view::npos) break;
    at = next;
  }
  return parts;
}

// A bare parameter counts as a TYPE, as vCard 2.1 writes it: in "TEL;HOME:" the part "HOME" is
// found, and dropped, under "TYPE".
std::string NameOf(std::string_view part) {
  const std::size_t eq = part.find('=');
  return Upper(RTrim(LTrim(eq == std::string_view::npos ? std::string_view("TYPE") : part.substr(0, eq))));
}

bool IsQuotedPrintable(const std::string& raw_line) {
  const std::size_t colon = Unquoted(raw_line, ':');
  if (colon == std::string::npos) return false;
  // Only the part before the colon is searched, so a value that mentions the encoding does not
  // count.
  return Upper(raw_line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

// "item1.tel;TYPE=home:123" gives group "item1", name "TEL", params ";TYPE=home" and value "123".
// The params keep their leading ";", which ParamParts and Text rely on. The dot is looked for only
// before the first ";", so one in a parameter makes no group.
ContentLine Parsed(const std::string& text, std::string raw) {
  ContentLine l;
  l.raw = std::move(raw);
  const std::size_t colon = Unquoted(text, ':');
  const std::string head = text.substr(0, colon);
  l.value = colon == std::string::npos ? "" : text.substr(colon + 1);
  const std::size_t semi = Unquoted(head, ';');
  std::string name = head.substr(0, semi);
  if (semi != std::string::npos) l.params = head.substr(semi);
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) {
    l.group = name.substr(0, dot);
    name.erase(0, dot + 1);
  }
  l.name = Upper(RTrim(LTrim(name)));
  return l;
}

}  // namespace

// Gives the first match only, without its double quotes; a bare part is its own value. `wanted`
// must be in capitals, as NameOf returns them.
std::optional<std::string> ContentLine::Param(std::string_view wanted) const {
  for (const std::string& part : ParamParts(params)) {
    if (NameOf(part) != wanted) continue;
    const std::size_t eq = part.find('=');
    std::string v = eq == std::string::npos ? part : part.substr(eq + 1);
    std::string out;
    for (char c : v) {
      if (c != '"') out.push_back(c);
    }
    return out;
  }
  return std::nullopt;
}

// Every parameter of that name, bare ones included for "TYPE", gives way to a single one at the
// end of the list. A value holding ":", ";" or "," is quoted, or the line would be split inside it
// when read again.
void ContentLine::SetParam(std::string_view name, std::string_view value) {
  DropParam(name);
  const bool quote = std::string_view(value).find_first_of(":;,") != std::string_view::npos;
  params += ";" + std::string(name) + "=" + (quote ? "\"" + std::string(value) + "\"" : std::string(value));
  changed = true;
}

void ContentLine::DropParam(std::string_view name) {
  std::string kept;
  bool dropped = false;
  for (const std::string& part : ParamParts(params)) {
    if (NameOf(part) == name) {
      dropped = true;
      continue;
    }
    kept += ";" + part;
  }
  // Without a match the line stays unmarked, so that it is still written from `raw`.
  if (!dropped) return;
  params = kept;
  changed = true;
}

void ContentLine::SetValue(std::string v) {
  // Setting the same value is no change: the line keeps its original folding and spelling when
  // written.
  if (v == value) return;
  value = std::move(v);
  changed = true;
}

std::string ContentLine::Text() const {
  return (group.empty() ? "" : group + ".") + name + params + ":" + value;
}

bool ContentLine::Begins(std::string_view component) const {
  return name == "BEGIN" && platform::EqualIgnoringCase(RTrim(LTrim(value)), component);
}

bool ContentLine::Ends(std::string_view component) const {
  return name == "END" && platform::EqualIgnoringCase(RTrim(LTrim(value)), component);
}

ContentLine NewLine(std::string name, std::string params, std::string value) {
  ContentLine l;
  l.name = std::move(name);
  l.params = std::move(params);
  l.value = std::move(value);
  l.changed = true;
  return l;
}

// Builds two forms of each line side by side: `logical`, unfolded for parsing, and `raw`, with its
// folds kept for writing back. A line is complete only when the next one does not continue it,
// hence the flush before each new line and after the loop.
std::vector<ContentLine> ReadContentLines(std::string_view text) {
  std::vector<ContentLine> lines;
  std::string logical, raw;
  auto flush = [&] {
    if (!raw.empty() && !IsBlank(logical)) lines.push_back(Parsed(logical, raw));
    logical.clear();
    raw.clear();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string physical(text.substr(at, end - at));
    at = end + 1;
    while (!physical.empty() && physical.back() == '\r') physical.pop_back();
    const bool continues = !physical.empty() && (physical[0] == ' ' || physical[0] == '\t');
    // A final "=" joins the next line only under quoted-printable; base64 data may end in "=" too.
    const bool soft_break = !logical.empty() && logical.back() == '=' && IsQuotedPrintable(logical);
    if (!raw.empty() && (continues || soft_break)) {
      // A soft break loses its "=" and takes the next line whole, leading blank included; a fold
      // loses exactly one blank.
      if (soft_break) {
        logical.pop_back();
        logical += physical;
      } else {
        logical.append(physical, 1, std::string::npos);
      }
      raw += physical + "\r\n";
      continue;
    }
    flush();
    logical = physical;
    raw = physical + "\r\n";
  }
  flush();
  return lines;
}

std::string WriteContentLines(const std::vector<ContentLine>& lines) {
  std::string out;
  // Untouched lines go out from `raw`, so an edit to one property leaves the others' folding as it
  // was.
  for (const ContentLine& l : lines) out += l.changed || l.raw.empty() ? Folded(l.Text()) : l.raw;
  return out;
}

std::vector<Span> OuterSpans(const std::vector<ContentLine>& lines) {
  return InnerSpans(lines, Span{static_cast<std::size_t>(-1), lines.size()});
}

std::vector<Span> InnerSpans(const std::vector<ContentLine>& lines, Span span) {
  std::vector<Span> spans;
  int depth = 0;
  std::size_t begin = 0;
  for (std::size_t i = span.begin + 1; i < span.end && i < lines.size(); ++i) {
    if (lines[i].name == "BEGIN") {
      if (depth++ == 0) begin = i;
    } else if (lines[i].name == "END" && depth > 0) {
      if (--depth == 0) spans.push_back(Span{begin, i});
    }
  }
  return spans;
}

// Properties of nested components are left out, so an alarm's DESCRIPTION is not taken for its
// event's. `name` must be in capitals. The results are indices into `lines`, which inserting or
// erasing a line before them shifts.
std::vector<std::size_t> FindProperties(const std::vector<ContentLine>& lines, Span span, std::string_view name) {
  std::vector<std::size_t> found;
  int depth = 0;
  for (std::size_t i = span.begin + 1; i < span.end && i < lines.size(); ++i) {
    if (lines[i].name == "BEGIN") {
      ++depth;
    } else if (lines[i].name == "END") {
      --depth;
    } else if (depth == 0 && lines[i].name == name) {
      found.push_back(i);
    }
  }
  return found;
}

std::optional<std::size_t> FindProperty(const std::vector<ContentLine>& lines, Span span, std::string_view name) {
  const std::vector<std::size_t> found = FindProperties(lines, span, name);
  if (found.empty()) return std::nullopt;
  return found.front();
}

}  // namespace pelm::exchange

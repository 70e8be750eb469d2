/*
 * Reads vCards into property lists, and turns texts into escaped, folded content lines.
 * VcardReader::Next joins physical lines into one content line, first those of a quoted-printable
 * value and then folded ones, tests it for BEGIN and END, and hands the rest to ParseProperty.
 * Joining has to read one line too far, so that line is held in ahead_ and NextPhysical gives it
 * out first. Property values keep their escapes, because SplitValue must still tell an escaped
 * separator from a real one.
 */
#include "formats/vcard.h"

#include "model/field_text.h"
#include "model/text.h"
#include "platform/ascii.h"
#include "platform/charset.h"

namespace pelm::exchange {
namespace {

using platform::EqualIgnoringCase;

// The text without its leading and trailing blanks.
std::string_view Trimmed(std::string_view s) {
  const std::size_t begin = s.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(' ') - begin + 1);
}

// Whether the line, blanks aside, is `marker` ("BEGIN:VCARD") in any case.
bool IsMarker(std::string_view line, std::string_view marker) { return EqualIgnoringCase(Trimmed(line), marker); }

// Whether `word` stands in `text`, letter case aside.
bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (EqualIgnoringCase(text.substr(i, word.size()), word)) return true;
  }
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeQuotedPrintable(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // "=3D" becomes 3 * 16 + 13 = 61, the "=" itself. A "=" without two hexadecimal digits after
    // it stays as written, so a malformed value loses nothing.
    if (s[i] == '=' && i + 2 < s.size()) {
      const int hi = HexValue(s[i + 1]);
      const int lo = HexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// The places of the ";" that separate the parts of a header, outside quotes.
std::vector<std::string> HeaderParts(std::string_view header) {
  std::vector<std::string> parts;
  std::string part;
  bool quoted = false;
  for (char c : header) {
    // The quotes stay in the part, and ParseProperty drops them from the parameter's value:
    // TEL;TYPE="a;b" gives two parts, not three.
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  // Pushed even when empty, so there is at least one part and ParseProperty may take parts[0].
  parts.push_back(part);
  return parts;
}

std::string Unquoted(std::string_view v) {
  std::string out;
  for (char c : v) {
    if (c != '"') out.push_back(c);
  }
  return out;
}

bool IsEncoding(const std::string& upper) {
  return upper == "QUOTED-PRINTABLE" || upper == "BASE64" || upper == "B" || upper == "8BIT" || upper == "7BIT";
}

// The property of one content line, nothing when it is none.
bool ParseProperty(const std::string& text, int line, VcardProperty& p) {
  if (!HasValue(text)) return false;
  p = VcardProperty{};
  p.line = line;
  const std::string value = PropertyValue(text);
  // The 1 is the colon: "TEL;WORK:123" has 12 characters and a value of 3, which leaves the 8 of
  // "TEL;WORK".
  const std::string header = text.substr(0, text.size() - value.size() - 1);
  std::vector<std::string> parts = HeaderParts(header);
  p.name = PropertyName(parts[0]);
  if (p.name.empty()) return false;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::size_t eq = parts[i].find('=');
    if (eq == std::string::npos) {
      const std::string bare = Upper(RTrim(LTrim(parts[i])));
      if (bare.empty()) continue;
      p.params.emplace_back(IsEncoding(bare) ? "ENCODING" : "TYPE", bare);
    } else {
      p.params.emplace_back(Upper(RTrim(LTrim(parts[i].substr(0, eq)))), Unquoted(parts[i].substr(eq + 1)));
    }
  }
  // Quoted-printable is undone before the charset is converted, as the charset describes the
  // decoded bytes.
  const std::string encoding = Upper(p.Param("ENCODING"));
  p.binary = encoding == "BASE64" || encoding == "B";
  p.value = encoding == "QUOTED-PRINTABLE" ? DecodeQuotedPrintable(value) : value;
  const std::string charset = Upper(p.Param("CHARSET"));
  // US-ASCII is already valid UTF-8. When ToUtf8 gives nothing, the value stays in the bytes it
  // came in.
  if (!charset.empty() && charset != "UTF-8" && charset != "US-ASCII" && !p.binary) {
    if (std::optional<std::string> utf8 = platform::ToUtf8(p.value, charset)) p.value = *utf8;
  }
  return true;
}

bool IsQuotedPrintable(std::string_view line) {
  if (!HasValue(line)) return false;
  // Searches the part before the value alone, so a note that mentions the words in its text does
  // not count.
  return ContainsIgnoringCase(line.substr(0, line.size() - PropertyValue(line).size()), "QUOTED-PRINTABLE");
}

}  // namespace

std::string VcardProperty::Param(std::string_view name) const {
  // The comparison is exact and ParseProperty stores names in capitals, so `name` must be given in
  // capitals.
  for (const auto& [n, v] : params) {
    if (n == name) return v;
  }
  return "";
}

std::vector<std::string> VcardProperty::Types() const {
  std::vector<std::string> types;
  for (const auto& [n, v] : params) {
    if (n != "TYPE") continue;
    // TYPE="work,voice" has lost its quotes by now and gives two types, like TYPE=work,voice.
    for (const std::string& t : SplitValue(v, ',')) {
      std::string type(Trimmed(t));
      for (char& c : type) c = platform::AsciiLower(c);
      if (!type.empty()) types.push_back(type);
    }
  }
  return types;
}

bool VcardReader::NextPhysical(std::string& line) {
  // The held line was the last one read from lines_, so lines_.number() is still its number when
  // it is given out here.
  if (have_ahead_) {
    line = std::move(ahead_);
    have_ahead_ = false;
    return true;
  }
  return lines_.Next(line);
}

bool VcardReader::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool VcardReader::Next(Vcard& card) {
  // A fault is final: once error_ is set, later calls give no card.
  if (!error_.empty()) return false;
  std::string line;
  for (;;) {
    // The file ending between cards is the normal end: false with error() still empty, which is
    // how a caller tells it from a fault.
    if (!NextPhysical(line)) return false;
    if (IsBlank(line)) continue;
    if (IsMarker(line, "BEGIN:VCARD")) break;
    return Fail("line " + std::to_string(lines_.number()) + ": " + QuotedLine(line) + " stands outside every card");
  }
  card = Vcard{};
  card.line = lines_.number();
  card.text = line + "\r\n";
  int depth = 1;
  for (;;) {
    if (!NextPhysical(line)) {
      return Fail("line " + std::to_string(lines_.number()) + ": the file ends inside the card begun at line " +
                  std::to_string(card.line));
    }
    if (IsBlank(line)) continue;
    card.text += line + "\r\n";
    // Taken before the continuation lines are read, as they move the count on; the property is
    // numbered by its first line.
    const int number = lines_.number();
    // A quoted-printable value goes on after a "=" at the end of its line.
    if (IsQuotedPrintable(line)) {
      std::string more;
      // "NOTE;QUOTED-PRINTABLE:ab=" followed by "cd" becomes "NOTE;QUOTED-PRINTABLE:abcd".
      // card.text gets both lines as they were read.
      while (!line.empty() && line.back() == '=' && NextPhysical(more)) {
        if (IsMarker(more, "END:VCARD")) {
          // A writer that ended its value with "=": the card ends here.
          ahead_ = std::move(more);
          have_ahead_ = true;
          break;
        }
        card.text += more + "\r\n";
        line.pop_back();
        line += more;
      }
    }
    // The version is known once its VERSION line has been parsed; lines before that are unfolded
    // without the blank. "NOTE:ab" and " cd" join to "NOTE:ab cd" in 2.1 and to "NOTE:abcd"
    // otherwise.
    const bool keep_blank = card.version == "2.1";
    std::string next;
    while (NextPhysical(next)) {
      if (next.empty() || (next[0] != ' ' && next[0] != '\t')) {
        ahead_ = std::move(next);
        have_ahead_ = true;
        break;
      }
      card.text += next + "\r\n";
      line.append(next, keep_blank ? 0 : 1, std::string::npos);
    }
    // The markers are tested after the joining, so a BEGIN or END that is part of a folded value
    // is not taken for one.
    if (IsMarker(line, "BEGIN:VCARD")) {
      ++depth;  // a card within the card (AGENT in 2.1): passed over with it
      continue;
    }
    if (IsMarker(line, "END:VCARD")) {
      if (--depth == 0) return true;
      continue;
    }
    // Lines of an inner card are in card.text already but give no properties, so its names do not
    // mix with those of the outer card.
    if (depth > 1 || !properties_) continue;
    VcardProperty p;
    if (!ParseProperty(line, number, p)) {
      ++card.unreadable;
      continue;
    }
    if (p.name == "VERSION") card.version = RTrim(LTrim(p.value));
    card.properties.push_back(std::move(p));
  }
}

std::string Unescape(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept. Before a character other than
    // n or N it is dropped and the character stays.
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      out.push_back(next == 'n' || next == 'N' ? '\n' : next);
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

std::vector<std::string> SplitValue(std::string_view value, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && value[i] == '\\') {
      ++i;
      continue;
    }
    if (i == value.size() || value[i] == separator) {
      // Unescaped after the cut, so an escaped separator does not split: "a\;b;c" at ";" gives
      // "a;b" and "c".
      parts.push_back(Unescape(value.substr(start, i - start)));
      start = i + 1;
    }
  }
  return parts;
}

std::string Escape(std::string_view text, bool compound) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // "a,b;c" becomes "a\,b;c", and "a\,b\;c" when `compound`.
    if (c == '\\' || c == ',' || (compound && c == ';')) {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\r' || c == '\n') {
      out += "\\n";
      // CR LF is one line end and gives one "\n", which Unescape turns back into a bare LF.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string Folded(std::string_view line) {
  constexpr std::size_t kOctets = 75;
  std::string out;
  std::size_t width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A character's first byte starts a new line when the whole character
    // would not fit.
    const auto b = static_cast<unsigned char>(line[i]);
    std::size_t len = 1;
    if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    // A byte of the form 10xxxxxx continues a character and never starts a line. At width 74 a
    // two-byte character would reach 76, so it moves on whole.
    if ((b & 0xC0) != 0x80 && width + len > kOctets) {
      out += "\r\n ";
      // The blank that marks the continuation counts, which leaves 74 octets for text: 100 ASCII
      // characters fold into 75 and 25. The CR LF is not counted.
      width = 1;
    }
    out.push_back(line[i]);
    ++width;
  }
  out += "\r\n";
  return out;
}

}  // namespace pelm::exchange

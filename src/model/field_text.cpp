// Record fields made from the texts of other programs, and back.
#include "model/field_text.h"

#include "model/text.h"
#include "platform/cp437.h"

namespace pelm {
namespace {

// The text converted, as one line, without cutting.
std::string Converted(std::string_view utf8, bool* replaced) { return platform::Utf8ToCp437(OneLine(utf8), replaced); }

// Each line is converted on its own, after the split, because Converted turns line breaks into
// blanks. CR, LF and CR LF each end one line. Blank lines at the end are dropped, so an empty text
// gives no lines at all, while blank lines in between stay.
std::vector<std::string> SplitLines(std::string_view text, bool* replaced) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(RTrim(Converted(line, replaced)));
      line.clear();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(text[i]);
    }
  }
  lines.push_back(RTrim(Converted(line, replaced)));
  while (!lines.empty() && IsBlank(lines.back())) lines.pop_back();
  return lines;
}

// `text` wrapped into at most `count` lines of `width`, broken at the last
// blank that leaves a line within the width (anywhere when there is none).
std::vector<std::string> Wrapped(std::string text, int count, int width, bool* cut) {
  std::vector<std::string> out;
  const auto w = static_cast<std::size_t>(width);
  while (!text.empty() && static_cast<int>(out.size()) < count) {
    if (text.size() <= w) {
      out.push_back(text);
      text.clear();
      break;
    }
    // The search starts at index w, one past the last column, so a blank there allows a full line:
    // with width 5, "hello world" breaks at 5 into "hello" and "world".
    std::size_t brk = text.rfind(' ', w);
    std::size_t next = brk + 1;
    // A blank at index 0 would give an empty line, so it counts as no blank. Cutting at w sets
    // next to w too, as there is no blank to skip and no character may be lost.
    if (brk == std::string::npos || brk == 0) brk = next = w;
    out.push_back(RTrim(text.substr(0, brk)));
    text = LTrim(text.substr(next));
  }
  // With a count of 0 the loop never runs, and any text that is not blank is reported as cut.
  if (!IsBlank(text)) *cut = true;
  return out;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto escaped = [&](unsigned char c) {
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127) {
      escaped(c);
      ++i;
      continue;
    }
    if (c < 128) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // The length of the character a lead byte begins (0: no lead byte),
    // taken whole only where each of its continuation bytes follows and it
    // is the shortest form of a character that is not a surrogate.
    const std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // The length test comes first, so that the loop below never reads past the end of the text.
    bool whole = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (whole && length >= 3) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      // The F4 case refuses values above U+10FFFF, the end of Unicode.
      whole = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0) && !(c == 0xF0 && second < 0x90) &&
              !(c == 0xF4 && second >= 0x90);
    }
    // Only the one byte is escaped and reading resumes at the next, so a good character after a
    // broken one survives: E2 82 41 becomes "\xE2\x82A".
    if (!whole) {
      escaped(c);
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string QuotedLine(std::string_view line) {
  constexpr std::size_t kMost = 40;
  return "\"" + Printable(line.substr(0, kMost)) + (line.size() > kMost ? "..." : "") + "\"";
}

// A run of control characters becomes a single blank, but blanks already in the text are kept:
// "a\r\n\tb" gives "a b". The cast keeps bytes from 128 up, negative where char is signed, from
// counting as control characters.
std::string OneLine(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  bool blank_run = false;
  for (char c : utf8) {
    if (static_cast<unsigned char>(c) < 32) {
      if (!blank_run) out.push_back(' ');
      blank_run = true;
    } else {
      out.push_back(c);
      blank_run = false;
    }
  }
  return out;
}

// The width is compared after conversion and trimming, so trailing blanks never count as cut. The
// flag is only ever set here, so one flag can gather the result of several fields.
std::string FieldText(std::string_view utf8, int width, bool* cut, bool* replaced) {
  std::string text = RTrim(Converted(utf8, replaced));
  if (cut != nullptr && static_cast<int>(text.size()) > width) *cut = true;
  return Pad(text, width);
}

std::string ExportText(std::string_view cp437) { return platform::Cp437ToUtf8(RTrim(cp437)); }

void CommentLines::AddItem(std::string_view utf8) {
  std::string item = RTrim(LTrim(Converted(utf8, &items_replaced_)));
  if (!item.empty()) items_.push_back(std::move(item));
}

// Items claim their lines first and the text gets what remains, whichever of the two is shown
// first.
std::vector<std::string> CommentLines::Lines(bool text_first, bool* cut, bool* replaced,
                                             std::string* sources) const {
  if (replaced != nullptr && items_replaced_) *replaced = true;
  const auto w = static_cast<std::size_t>(width_);
  std::vector<std::string> packed;
  for (const std::string& item : items_) {
    // The 2 is the length of "; ". With width 20, items of 5 and 4 characters share a line of 11;
    // a third of 10 would need 23 and starts a new one.
    if (!packed.empty() && packed.back().size() + 2 + item.size() <= w) {
      packed.back() += "; " + item;
      continue;
    }
    if (item.size() > w) *cut = true;
    packed.push_back(item.substr(0, w));
  }
  if (static_cast<int>(packed.size()) > lines_) {
    packed.resize(static_cast<std::size_t>(lines_));
    *cut = true;
  }

  const int room = lines_ - static_cast<int>(packed.size());
  std::vector<std::string> text = SplitLines(text_, replaced);
  bool fits = static_cast<int>(text.size()) <= room;
  // One line that is too wide, or one line too many, sends the whole text through the reflow,
  // which gives up its own line breaks and blank lines.
  for (const std::string& line : text) fits = fits && line.size() <= w;
  if (!fits) {
    std::string flowed;
    for (const std::string& line : text) {
      const std::string part = LTrim(line);
      if (part.empty()) continue;
      if (!flowed.empty()) flowed += ' ';
      flowed += part;
    }
    text = Wrapped(flowed, room, width_, cut);
  }

  std::vector<std::string> out = text_first ? text : packed;
  const std::vector<std::string>& after = text_first ? packed : text;
  out.insert(out.end(), after.begin(), after.end());
  // Both parts together never exceed lines_, so this only adds empty lines at the end.
  out.resize(static_cast<std::size_t>(lines_));
  if (sources != nullptr) {
    const std::size_t first = (text_first ? text : packed).size();
    const std::size_t both = std::min(out.size(), first + after.size());
    sources->assign(out.size(), ' ');
    for (std::size_t i = 0; i < both; ++i) (*sources)[i] = (i < first) == text_first ? 'T' : 'I';
  }
  for (std::string& line : out) line = Pad(line, width_);
  return out;
}

}  // namespace pelm

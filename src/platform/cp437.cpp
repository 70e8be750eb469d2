#include "platform/cp437.h"

#include <array>

#include "platform/iconv_converter.h"
#include "platform/transliteration.h"

namespace pelm::platform {
namespace {

// Codes 0-31 as the PC shows them (the "graphic" control characters), 127
// as the house, and 128-255 as the upper half of code page 437.
constexpr std::array<char32_t, 32> kLow = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

constexpr std::array<char32_t, 128> kHigh = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};

// ASCII stand-ins for the upper half: letters lose their accents, lines
// become - | +, shades and blocks #.
constexpr char kHighAscii[129] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?++//!<>###|++++++|+++++"
    "++++-++++++++-+++++++++++++#####"
    "aBGpSsmtFTOd8fen=+><()/=o..vn2# ";

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) {
  if (code < 32) return kLow[code];
  if (code == 127) return U'\u2302';
  if (code < 128) return code;
  return kHigh[code - 128];
}

char Cp437ToAscii(std::uint8_t code) {
  if (code >= 32 && code < 127) return static_cast<char>(code);
  if (code < 32 || code == 127) return code == 0 ? ' ' : '*';
  return kHighAscii[code - 128];
}

bool IsBoxDrawing(std::uint8_t code) { return code >= 179 && code <= 218; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::optional<int> UnicodeToCp437(char32_t c) {
  // Every character of the table lies below U+2670.
  static const auto codes = [] {
    std::array<std::uint8_t, 0x2670> t{};
    for (int code = 1; code < 256; ++code) t[Cp437ToUnicode(static_cast<std::uint8_t>(code))] = static_cast<std::uint8_t>(code);
    return t;
  }();
  if (c >= codes.size() || codes[c] == 0) return std::nullopt;
  return codes[c];
}

namespace {

// The UTF-8 form of every code, made once: at most 3 bytes, since every
// character of the table lies below U+10000.
struct Utf8Form {
  char bytes[3];
  std::uint8_t length;
};
const std::array<Utf8Form, 256>& Utf8Forms() {
  static const auto forms = [] {
    std::array<Utf8Form, 256> t{};
    for (int code = 0; code < 256; ++code) {
      std::string utf8;
      AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(code)));
      for (std::size_t i = 0; i < utf8.size(); ++i) t[code].bytes[i] = utf8[i];
      t[code].length = static_cast<std::uint8_t>(utf8.size());
    }
    return t;
  }();
  return forms;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  AppendCp437AsUtf8(out, cp437);
  return out;
}

void AppendCp437AsUtf8(std::string& out, std::string_view cp437, bool layout_codes_as_they_are) {
  const std::array<Utf8Form, 256>& forms = Utf8Forms();
  const std::size_t start = out.size();
  out.resize(start + 3 * cp437.size());
  char* p = out.data() + start;
  for (char c : cp437) {
    const auto code = static_cast<std::uint8_t>(c);
    if ((code >= 32 && code < 127) ||
        (layout_codes_as_they_are && (code == 9 || code == 10 || code == 12 || code == 13))) {
      *p++ = c;
    } else {
      const Utf8Form& f = forms[code];
      for (std::uint8_t i = 0; i < f.length; ++i) *p++ = f.bytes[i];
    }
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

namespace {

// The nearest code page 437 form of the one UTF-8 character `utf8`, which
// the table lacks: iconv's transliteration into code page 437, whose codes
// 128-255 are those of the table. Control codes in it become blanks.
void AppendNearest(std::string& out, std::string_view utf8) {
  thread_local IconvConverter translit("CP437//TRANSLIT", "UTF-8");
  std::string nearest;
  translit.Reset();
  translit.Convert(utf8, nearest);
  for (char c : nearest) {
    const auto code = static_cast<std::uint8_t>(c);
    out.push_back(code < 32 || code == 127 ? ' ' : c);
  }
}

bool IsAsciiWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One UTF-8 character of a text: its code point and its length; `valid`
// false for a byte that starts none, a sequence cut short or broken off by
// a byte that does not continue it (the byte that broke it is read anew),
// an overlong form, a surrogate or a code beyond Unicode.
struct Decoded {
  char32_t c = 0;
  std::size_t length = 1;
  bool valid = false;
};

Decoded DecodeAt(std::string_view utf8, std::size_t i) {
  const auto b = static_cast<unsigned char>(utf8[i]);
  Decoded d;
  if (b < 0x80) return {b, 1, true};
  std::size_t len;
  if ((b >> 5) == 6) { d.c = b & 0x1F; len = 2; }
  else if ((b >> 4) == 14) { d.c = b & 0x0F; len = 3; }
  else if ((b >> 3) == 30) { d.c = b & 0x07; len = 4; }
  else return d;
  std::size_t k = 1;
  while (k < len && i + k < utf8.size() && (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80) {
    d.c = (d.c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    ++k;
  }
  d.length = k;
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  d.valid = k == len && d.c >= kSmallest[len] && d.c <= 0x10FFFF && !(d.c >= 0xD800 && d.c < 0xE000);
  return d;
}

// Where the word that begins at `i` ends: after its letters, marks and
// digits, of any script.
std::size_t WordEnd(std::string_view utf8, std::size_t i) {
  while (i < utf8.size()) {
    const Decoded d = DecodeAt(utf8, i);
    if (!d.valid || !(d.c < 0x80 ? IsAsciiWordByte(static_cast<char>(d.c)) : IsWordCharacter(d.c))) break;
    i += d.length;
  }
  return i;
}

// Each character of UTF-8 `text` as its code, `ascii` (ICU's Latin-ASCII)
// for those the table lacks, the nearest form iconv gives for what is left.
void AppendForms(std::string& out, std::string_view text, bool ascii) {
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = DecodeAt(text, i);
    const std::string_view one = text.substr(i, d.length);
    i += d.length;
    if (!d.valid) {
      out.push_back('?');
    } else if (d.c < 32 || d.c == 127 || (d.c >= 0x80 && d.c < 0xA0)) {
      out.push_back(' ');
    } else if (d.c < 0x80) {
      out.push_back(static_cast<char>(d.c));
    } else if (std::optional<int> code = UnicodeToCp437(d.c)) {
      out.push_back(static_cast<char>(*code));
    } else if (ascii) {
      AppendForms(out, AsciiLetters(one), false);
    } else {
      AppendNearest(out, one);
    }
  }
}

}  // namespace

std::string Utf8ToCp437(std::string_view utf8, bool* replaced) {
  std::string out;
  AppendUtf8AsCp437(out, utf8, replaced);
  return out;
}

void AppendUtf8AsCp437(std::string& out, std::string_view utf8, bool* replaced) {
  // Plain printable ASCII is the same in both: runs of it are copied whole.
  std::size_t plain = 0;
  while (plain < utf8.size() && static_cast<unsigned char>(utf8[plain]) - 32u < 95u) ++plain;
  out.append(utf8.data(), plain);
  if (plain == utf8.size()) return;
  // Where the word being read began, in the text and in `out`: a letter
  // that the table lacks is given with its whole word in Latin letters, as
  // ICU transliterates a word rather than a letter ("张伟" is "Zhang Wei").
  std::size_t word_in = plain;
  while (word_in > 0 && IsAsciiWordByte(utf8[word_in - 1])) --word_in;
  std::size_t word_out = out.size() - (plain - word_in);
  auto word_ends = [&](std::size_t at) {
    word_in = at;
    word_out = out.size();
  };
  for (std::size_t i = plain; i < utf8.size();) {
    const Decoded d = DecodeAt(utf8, i);
    const std::size_t start = i;
    i += d.length;
    if (!d.valid) {
      out.push_back('?');
      if (replaced != nullptr) *replaced = true;
      word_ends(i);
    } else if (d.c < 0x80) {
      out.push_back(d.c < 32 || d.c == 127 ? ' ' : static_cast<char>(d.c));
      if (!IsAsciiWordByte(static_cast<char>(d.c))) word_ends(i);
    } else if (d.c < 0xA0) {
      out.push_back(' ');  // the control characters U+0080-U+009F
      word_ends(i);
    } else if (std::optional<int> code = UnicodeToCp437(d.c)) {
      out.push_back(static_cast<char>(*code));
      if (!IsWordCharacter(d.c)) word_ends(i);
    } else {
      if (replaced != nullptr) *replaced = true;
      if (IsWordCharacter(d.c)) {
        // Every character of the word so far gave one code.
        i = WordEnd(utf8, i);
        out.resize(word_out);
        AppendForms(out, LatinLetters(utf8.substr(word_in, i - word_in)), true);
      } else {
        AppendNearest(out, utf8.substr(start, i - start));
      }
      word_ends(i);
    }
  }
}

}  // namespace pelm::platform

// Decoding of terminal key sequences into PC key codes (see terminal_keys.h).
#include "platform/terminal_keys.h"

#include <algorithm>
#include <array>
#include <cstdint>


namespace pelm::platform {
namespace {

using Outcome = TerminalKeyDecoder::Outcome;
using Result = TerminalKeyDecoder::Result;

constexpr char kEsc = 27;

Result KeyOf(Key key, std::size_t length) { return {Outcome::kKey, key, length}; }
Result Skip(std::size_t length) { return {Outcome::kSkip, Key{}, length}; }
Result NeedMore() { return {Outcome::kNeedMore, Key{}, 0}; }

// A key that has a PC scan code of its own with each modifier. Shift leaves
// the cursor keys as they are, as on the PC.
struct ModifiedKey {
  int plain, shift, ctrl, alt;
};

// F1 ... F12. Ctrl+F5, Ctrl+F6 and Ctrl+F10, and Shift with the same keys,
// give ALT+F5, ALT+F6 and ALT+F10: window managers often take the ALT
// function keys (the Linux console switches consoles with them), while
// these combinations are free in most terminal emulators. Shift is the one
// the Linux console tells apart.
constexpr std::array<ModifiedKey, 12> kFunctionKeys = {{
    {59, 84, 94, 104},
    {60, 85, 95, 105},
    {61, 86, 96, 106},
    {62, 87, 97, 107},
    {63, 108, 108, 108},
    {64, 109, 109, 109},
    {65, 90, 100, 110},
    {66, 91, 101, 111},
    {67, 92, 102, 112},
    {68, 113, 113, 113},
    {133, 135, 137, 139},
    {134, 136, 138, 140},
}};

constexpr ModifiedKey kHome{71, 71, 119, 151};
constexpr ModifiedKey kUp{72, 72, 141, 152};
constexpr ModifiedKey kPgUp{73, 73, 132, 153};
constexpr ModifiedKey kLeft{75, 75, 115, 155};
constexpr ModifiedKey kRight{77, 77, 116, 157};
constexpr ModifiedKey kEnd{79, 79, 117, 159};
constexpr ModifiedKey kDown{80, 80, 145, 160};
constexpr ModifiedKey kPgDn{81, 81, 118, 161};
constexpr ModifiedKey kIns{82, 82, 146, 162};
constexpr ModifiedKey kDel{83, 83, 147, 163};

// xterm's modifier parameter is 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
// Alt wins over Ctrl, Ctrl over Shift, as the PC BIOS reports them.
Key Apply(const ModifiedKey& k, int modifier) {
  int bits = modifier > 1 ? modifier - 1 : 0;
  if (bits & (2 | 8)) return Key::Ext(k.alt);
  if (bits & 4) return Key::Ext(k.ctrl);
  if (bits & 1) return Key::Ext(k.shift);
  return Key::Ext(k.plain);
}

// The key of "ESC [ n ~" (vt220 numbering, as xterm, the Linux console,
// rxvt, tmux and screen send it).
const ModifiedKey* TildeKey(int n) {
  switch (n) {
    case 1: case 7: return &kHome;
    case 2: return &kIns;
    case 3: return &kDel;
    case 4: case 8: return &kEnd;
    case 5: return &kPgUp;
    case 6: return &kPgDn;
    case 11: case 12: case 13: case 14: case 15: return &kFunctionKeys[n - 11];
    case 17: case 18: case 19: case 20: case 21: return &kFunctionKeys[n - 12];
    case 23: case 24: return &kFunctionKeys[n - 13];
    default: return nullptr;
  }
}

// The Linux console and rxvt send Shift+F3 ... Shift+F10 as the vt220's
// F13 ... F20: ESC [ 25 ~ ... ESC [ 34 ~ (27 and 30 are not used).
const ModifiedKey* ShiftedTildeKey(int n) {
  switch (n) {
    case 25: case 26: return &kFunctionKeys[n - 23];
    case 28: case 29: return &kFunctionKeys[n - 24];
    case 31: case 32: case 33: case 34: return &kFunctionKeys[n - 25];
    default: return nullptr;
  }
}

// A modifier parameter with Shift added.
int WithShift(int modifier) { return ((modifier > 1 ? modifier - 1 : 0) | 1) + 1; }

// The key of a final letter that names a cursor key or F1-F4 (after CSI
// with parameters, or after SS3).
const ModifiedKey* LetterKey(char final) {
  switch (final) {
    case 'A': return &kUp;
    case 'B': return &kDown;
    case 'C': return &kRight;
    case 'D': return &kLeft;
    case 'H': return &kHome;
    case 'F': return &kEnd;
    case 'P': case 'Q': case 'R': case 'S': return &kFunctionKeys[final - 'P'];
    default: return nullptr;
  }
}

// A character with modifiers, as the extended keyboard protocols report it
// (xterm's modifyOtherKeys, "CSI u"): `code` is a Unicode character.
Result CharWithModifiers(long code, int modifier, std::size_t length) {
  int bits = modifier > 1 ? modifier - 1 : 0;
  if (code == 9 && (bits & 1)) return KeyOf(keys::ShiftTab, length);
  if (bits & (2 | 8)) {
    if (auto k = AltKeyFor(static_cast<int>(code))) return KeyOf(*k, length);
    return Skip(length);
  }
  if ((bits & 4) && code >= '@' && code <= '~' && code != '`') return KeyOf(Key::Char(code & 0x1F), length);
  if (code == 127 || code == 8) return KeyOf(keys::Backspace, length);
  if (code >= 0 && code < 128) return code == 0 ? Skip(length) : KeyOf(Key::Char(static_cast<int>(code)), length);
  if (code >= 0x110000 || (code >= 0xD800 && code <= 0xDFFF)) return Skip(length);
  return KeyOf(KeyOfCharacter(static_cast<char32_t>(code)), length);
}

// Splits "15;3" into numbers; an empty field is -1 (its default).
std::vector<long> Parameters(std::string_view text) {
  std::vector<long> out;
  long value = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 0x10FFFF) value = 0x10FFFF;
    } else if (c == ';' || c == ':') {
      out.push_back(value);
      value = -1;
    } else {
      return {};  // a private marker (<, =, >, ?): not a key
    }
  }
  out.push_back(value);
  return out;
}

long Param(const std::vector<long>& p, std::size_t i, long fallback) {
  return i < p.size() && p[i] >= 0 ? p[i] : fallback;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::optional<Key> AltKeyFor(int ch) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int kFirstScan[] = {16, 30, 44};
  if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
  for (int r = 0; r < 3; ++r) {
    auto at = kRows[r].find(static_cast<char>(ch));
    if (ch > 0 && ch < 128 && at != std::string_view::npos) return Key::Ext(kFirstScan[r] + static_cast<int>(at));
  }
  if (ch >= '1' && ch <= '9') return keys::F(ch - '0');
  if (ch == '0') return keys::F(10);
  switch (ch) {
    case '-': return Key::Ext(130);
    case '=': return Key::Ext(131);
    case '[': return Key::Ext(26);
    case ']': return Key::Ext(27);
    case ';': return Key::Ext(39);
    case '\'': return Key::Ext(40);
    case '`': return Key::Ext(41);
    case '\\': return Key::Ext(43);
    case ',': return Key::Ext(51);
    case '.': return Key::Ext(52);
    case '/': return Key::Ext(53);
    default: return std::nullopt;
  }
}

void TerminalKeyDecoder::AddSequence(std::string_view bytes, Key key) {
  if (bytes.empty()) return;
  for (auto& [seq, k] : sequences_) {
    if (seq == bytes) {
      k = key;
      return;
    }
  }
  sequences_.emplace_back(bytes, key);
}

TerminalKeyDecoder::Result TerminalKeyDecoder::Decode(std::string_view bytes, bool more) const {
  if (bytes.empty()) return NeedMore();

  // The terminal's own sequences first, the longest that matches.
  std::size_t best = 0;
  Key best_key{};
  bool longer_possible = false;
  for (const auto& [seq, key] : sequences_) {
    if (bytes.substr(0, seq.size()) == seq) {
      if (seq.size() > best) {
        best = seq.size();
        best_key = key;
      }
    } else if (seq.size() > bytes.size() && std::string_view(seq).substr(0, bytes.size()) == bytes) {
      longer_possible = true;
    }
  }
  if (more && longer_possible) return NeedMore();
  if (best > 0) return KeyOf(best_key, best);

  auto b = static_cast<unsigned char>(bytes[0]);
  if (b == kEsc) return DecodeEscape(bytes, more);
  if (b == 127 || b == 8) return KeyOf(keys::Backspace, 1);
  if (b == 0) return Skip(1);
  if (b < 128) return KeyOf(Key::Char(b), 1);
  if (!utf8_) {
    auto k = AltKeyFor(b & 0x7F);
    return k ? KeyOf(*k, 1) : Skip(1);
  }
  return DecodeUtf8(bytes, more);
}

TerminalKeyDecoder::Result TerminalKeyDecoder::DecodeEscape(std::string_view bytes, bool more) const {
  if (bytes.size() == 1) return more ? NeedMore() : KeyOf(keys::Esc, 1);
  char next = bytes[1];
  if (next == '[') return DecodeCsi(bytes, more);
  if (next == 'O') return DecodeSs3(bytes, more);
  if (next == kEsc) {
    // Esc in front of a whole sequence: Alt with that key (rxvt sends
    // ALT+F5 so, and Esc then F5 in one burst is the portable alternative).
    // A third Esc begins no such sequence: the first is a lone Esc. So a
    // run of Escs (pasted, say) is taken one at a time, never as one
    // sequence nested as deep as the run is long.
    if (bytes.size() > 2 && bytes[2] == kEsc) return KeyOf(keys::Esc, 1);
    Result inner = Decode(bytes.substr(1), more);
    if (inner.outcome == Outcome::kNeedMore) return inner;
    if (inner.outcome == Outcome::kKey && inner.length > 2 && inner.key.extended) {
      Key k = inner.key;
      for (const auto& f : kFunctionKeys)
        if (k.code == f.plain || k.code == f.ctrl) k = Key::Ext(f.alt);
      for (const ModifiedKey* m : {&kHome, &kUp, &kPgUp, &kLeft, &kRight, &kEnd, &kDown, &kPgDn, &kIns, &kDel})
        if (k.code == m->plain) k = Key::Ext(m->alt);
      return KeyOf(k, inner.length + 1);
    }
    return KeyOf(keys::Esc, 1);
  }
  if (auto k = AltKeyFor(static_cast<unsigned char>(next))) return KeyOf(*k, 2);
  // ALT+Tab (the Linux console sends no Shift+Tab of its own).
  if (next == '\t') return KeyOf(keys::ShiftTab, 2);
  // Esc followed by anything else is Esc, and the rest is read on its own.
  return KeyOf(keys::Esc, 1);
}

TerminalKeyDecoder::Result TerminalKeyDecoder::DecodeCsi(std::string_view bytes, bool more) const {
  const std::size_t n = bytes.size();
  std::size_t i = 2;
  if (i < n && bytes[i] == '[') {
    // The Linux console's F1-F5: ESC [ [ A ... ESC [ [ E.
    if (i + 1 >= n) return more ? NeedMore() : Skip(n);
    char c = bytes[i + 1];
    if (c >= 'A' && c <= 'E') return KeyOf(keys::F(c - 'A' + 1), i + 2);
    return Skip(i + 2);
  }
  while (i < n && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  std::string_view params = bytes.substr(2, i - 2);
  // rxvt ends Shift-modified keys with '$', which would otherwise be an
  // intermediate byte.
  if (i < n && bytes[i] == '$' && !params.empty()) {
    const ModifiedKey* k = TildeKey(static_cast<int>(Param(Parameters(params), 0, 0)));
    return k ? KeyOf(Key::Ext(k->shift), i + 1) : Skip(i + 1);
  }
  while (i < n && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
  if (i >= n) {
    if (more) return NeedMore();
    // ESC [ on its own is what ALT+[ sends.
    if (n == 2) return KeyOf(*AltKeyFor('['), 2);
    return Skip(n);
  }
  auto final = static_cast<unsigned char>(bytes[i]);
  if (final < 0x40 || final > 0x7E) return Skip(i);  // broken off: drop what came so far
  const std::size_t length = i + 1;
  if (i - 2 != params.size()) return Skip(length);  // intermediates: not a key
  std::vector<long> p = Parameters(params);
  if (p.empty()) return Skip(length);
  const int first = static_cast<int>(Param(p, 0, 1));
  const int modifier = static_cast<int>(Param(p, 1, 1));

  switch (final) {
    case '~':
      if (first == 27) return CharWithModifiers(Param(p, 2, 0), modifier, length);  // modifyOtherKeys
      [[fallthrough]];
    case '^':
    case '@': {
      int mod = modifier;
      const ModifiedKey* k = TildeKey(first);
      if (!k && (k = ShiftedTildeKey(first)) != nullptr) mod = WithShift(modifier);
      if (!k) return Skip(length);
      if (final == '^') return KeyOf(Apply(*k, 5), length);  // rxvt: Ctrl
      if (final == '@') return KeyOf(Apply(*k, 6), length);  // rxvt: Ctrl+Shift
      return KeyOf(Apply(*k, mod), length);
    }
    case 'u':
      return CharWithModifiers(Param(p, 0, 0), modifier, length);
    case 'Z':
      return KeyOf(keys::ShiftTab, length);
    default:
      if (const ModifiedKey* k = LetterKey(static_cast<char>(final))) return KeyOf(Apply(*k, modifier), length);
      return Skip(length);
  }
}

TerminalKeyDecoder::Result TerminalKeyDecoder::DecodeSs3(std::string_view bytes, bool more) const {
  const std::size_t n = bytes.size();
  std::size_t i = 2;
  while (i < n && bytes[i] >= '0' && bytes[i] <= '9') ++i;  // old xterms put a modifier here
  if (i >= n) {
    if (more) return NeedMore();
    if (n == 2) return KeyOf(*AltKeyFor('O'), 2);  // ESC O on its own is ALT+O
    return Skip(n);
  }
  const int modifier = i > 2 ? static_cast<int>(Param(Parameters(bytes.substr(2, i - 2)), 0, 1)) : 1;
  const char final = bytes[i];
  if (final < 0x40 || final > 0x7E) return Skip(i);  // broken off: drop what came so far
  const std::size_t length = i + 1;
  if (const ModifiedKey* k = LetterKey(final)) return KeyOf(Apply(*k, modifier), length);
  if (final == 'M') return KeyOf(keys::Enter, length);
  // The numeric keypad in application mode: ESC O j ... ESC O y, ESC O X.
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (final >= 'j' && final <= 'y') return KeyOf(Key::Char(kKeypad[final - 'j']), length);
  if (final == 'X') return KeyOf(Key::Char('='), length);
  return Skip(length);
}

TerminalKeyDecoder::Result TerminalKeyDecoder::DecodeUtf8(std::string_view bytes, bool more) const {
  auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t len;
  char32_t c;
  if ((lead >> 5) == 6) { len = 2; c = lead & 0x1F; }
  else if ((lead >> 4) == 14) { len = 3; c = lead & 0x0F; }
  else if ((lead >> 3) == 30) { len = 4; c = lead & 0x07; }
  else return Skip(1);
  for (std::size_t k = 1; k < len; ++k) {
    if (k >= bytes.size()) return more ? NeedMore() : Skip(k);
    auto b = static_cast<unsigned char>(bytes[k]);
    if (!IsContinuation(b)) return Skip(k);
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return Skip(len);
  // A character without a code page 437 form comes as its nearest form;
  // one the program cannot take (a smiley of the control codes) as a key
  // that every field refuses with the bell: none is passed over unheard.
  return KeyOf(KeyOfCharacter(c), len);
}

}  // namespace pelm::platform

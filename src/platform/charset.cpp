// PELM_CHARSET, the text pelm writes for other programs, and the bytes of
// import files.
#include "platform/charset.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/error.h"

namespace pelm::platform {
namespace {

// A set's name reduced for comparison: capitals, without "-", "_" and blanks.
std::string Reduced(std::string_view name) {
  std::string out;
  // Both "utf-8" and "UTF_8" become "UTF8", so the tests below need not list such spellings.
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

// An empty name counts as UTF-8, so KnownCharset accepts it without asking iconv.
bool IsUtf8Name(std::string_view name) { return name.empty() || Reduced(name) == "UTF8"; }

bool IsCp437Name(std::string_view name) {
  const std::string r = Reduced(name);
  return r == "CP437" || r == "IBM437" || r == "437" || r == "CSPC8CODEPAGE437";
}

[[noreturn]] void UnknownSet(const std::string& charset) {
  throw ProgramError(kCharsetVariable, "iconv knows no character set \"" + charset + "\"");
}

void RequireKnown(const std::string& charset) {
  if (!KnownCharset(charset)) UnknownSet(charset);
}

// Line ends, tabs and form feeds are the layout of a file or a job, not
// characters of its text.
bool IsLayoutCode(std::uint8_t code) { return code == 9 || code == 10 || code == 12 || code == 13; }

}  // namespace

// The two built-in sets need no iconv. Any other must open in both directions, because output is
// converted from UTF-8 and import files into it.
bool KnownCharset(const std::string& name) {
  if (IsUtf8Name(name) || IsCp437Name(name)) return true;
  return IconvConverter(name, "UTF-8").ok() && IconvConverter("UTF-8", name).ok();
}

std::string CharsetSetting(const std::string& from_file) {
  // A variable that is unset or holds only blanks leaves the file's set.
  auto blank = [](const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; };
  const char* value = std::getenv(kCharsetVariable);
  std::string charset = value != nullptr ? value : "";
  if (blank(charset)) charset = from_file;
  // The empty text is returned unchecked, and its users read it differently: OutputEncoder takes
  // it as UTF-8, DecodeImportBytes as code page 437.
  if (blank(charset)) return "";
  RequireKnown(charset);
  return charset;
}

// Goes through the bytes one sequence at a time: the lead byte fixes the length and the range of
// the second byte, and later bytes need only be 80 to BF. Empty input passes.
bool IsUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;  // no overlong forms
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
    } else {
      // Reached for a stray continuation byte (80 to BF), for C0 and C1, which could only begin
      // overlong forms, and for F5 and above.
      return false;
    }
    // The length test must come first: it keeps p[i + 1] inside the text when a sequence is cut
    // off at the end. E0 80 80 fails here, since 80 is below the A0 set for E0.
    if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

OutputEncoder::OutputEncoder() : OutputEncoder(CharsetSetting()) {}

OutputEncoder::OutputEncoder(const std::string& charset) {
  if (IsUtf8Name(charset)) {
    kind_ = Kind::kUtf8;
  } else if (IsCp437Name(charset)) {
    kind_ = Kind::kCp437;
  } else {
    kind_ = Kind::kOther;
    iconv_ = std::make_unique<IconvConverter>(charset + "//TRANSLIT", "UTF-8");
    if (!iconv_->ok()) UnknownSet(charset);
  }
}

// The result points into either `cp437` or `buffer`, so both must stay alive and unchanged while
// it is used.
std::string_view OutputEncoder::Encode(std::string_view cp437, std::string& buffer) {
  if (kind_ == Kind::kCp437) return cp437;
  // Plain ASCII and the layout codes are the same in UTF-8.
  if (kind_ == Kind::kUtf8 && std::all_of(cp437.begin(), cp437.end(), [](char c) {
        const auto code = static_cast<std::uint8_t>(c);
        return (code >= 32 && code < 127) || IsLayoutCode(code);
      })) {
    return cp437;
  }
  std::string utf8;
  AppendCp437AsUtf8(utf8, cp437, true);
  buffer.clear();
  if (kind_ == Kind::kUtf8) {
    buffer.swap(utf8);
  } else {
    iconv_->Convert(utf8, buffer, false);
  }
  return buffer;
}

// `charset` is looked at only when the bytes are not valid UTF-8, so plain ASCII comes through
// unchanged whatever set is named. In code page 437 the byte 82 (é) becomes C3 A9.
std::string DecodeImportBytes(std::string_view bytes, const std::string& charset) {
  if (IsUtf8(bytes)) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(bytes);
  }
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  if (charset.empty() || IsCp437Name(charset)) {
    for (char c : bytes) {
      const auto code = static_cast<std::uint8_t>(c);
      if (code < 0x80) {
        out.push_back(c);
      } else {
        AppendUtf8(out, Cp437ToUnicode(code));
      }
    }
    return out;
  }
  IconvConverter from(std::string("UTF-8"), charset);
  if (!from.ok()) UnknownSet(charset);
  from.Convert(bytes, out);
  return out;
}

// Unlike DecodeImportBytes, this converts without first testing for UTF-8, and reports an unknown
// set by its result instead of an exception.
std::optional<std::string> ToUtf8(std::string_view bytes, const std::string& charset) {
  IconvConverter from(std::string("UTF-8"), charset);
  if (!from.ok()) return std::nullopt;
  std::string out;
  from.Convert(bytes, out);
  return out;
}

}  // namespace pelm::platform

// Latin letters through ICU's transforms.
#include "platform/transliteration.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <memory>

namespace pelm::platform {
namespace {

// A transform made on its first use in each thread (ICU's transforms are
// not to be shared between threads); nullptr where ICU lacks it.
using Transform = std::unique_ptr<icu::Transliterator>;

Transform Made(const char* id) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  Transform t(icu::Transliterator::createInstance(id, UTRANS_FORWARD, where, status));
  if (U_FAILURE(status)) t.reset();
  return t;
}

icu::UnicodeString Unicode(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string Utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool HasCasedLetter(const icu::UnicodeString& text) {
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    if (u_hasBinaryProperty(text.char32At(i), UCHAR_CASED)) return true;
  }
  return false;
}

bool HasOtherScript(const icu::UnicodeString& text) {
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(text.char32At(i), &status);
    if (U_SUCCESS(status) && script != USCRIPT_LATIN && script != USCRIPT_COMMON && script != USCRIPT_INHERITED) {
      return true;
    }
  }
  return false;
}

// The first letter of each word (after a blank or a hyphen) a capital.
icu::UnicodeString Capitalised(const icu::UnicodeString& text) {
  icu::UnicodeString out;
  bool at_start = true;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const UChar32 c = text.char32At(i);
    out.append(at_start ? u_totitle(c) : c);
    at_start = u_isUWhiteSpace(c) || c == '-';
  }
  return out;
}

}  // namespace

bool IsWordCharacter(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) != 0;
}

std::string LatinLetters(std::string_view word) {
  icu::UnicodeString text = Unicode(word);
  if (!HasOtherScript(text)) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? Utf8(nfc->normalize(text, status)) : std::string(word);
  }
  // (A filter before the first step would hold for them all: NFC first.)
  thread_local const Transform latin = Made("NFC; [:Cyrillic:] Russian-Latin/BGN; Any-Latin; Latin-ASCII");
  if (!latin) return std::string(word);
  const bool caseless = !HasCasedLetter(text);
  latin->transliterate(text);
  return Utf8(caseless ? Capitalised(text) : text);
}

std::string AsciiLetters(std::string_view latin) {
  thread_local const Transform ascii = Made("Latin-ASCII");
  if (!ascii) return std::string(latin);
  icu::UnicodeString text = Unicode(latin);
  ascii->transliterate(text);
  return Utf8(text);
}

}  // namespace pelm::platform

/*
 * Builds one ICU transliterator and runs it over the 256 codes of code page 437 to fill the two
 * tables that AppendFolded reads. FoldText passes its whole text through the same transliterator,
 * so sought text and record text are folded by the same rules.
 */
#include "commands/folding.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/cp437.h"
#include "platform/error.h"

namespace pelm::commands {
namespace {

constexpr const char* kFolding = "Any-Latin; Latin-ASCII; Lower";

std::unique_ptr<icu::Transliterator> Transliterator() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> t(
      icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(kFolding), UTRANS_FORWARD, status));
  if (U_FAILURE(status) || t == nullptr) {
    throw platform::ProgramError("", std::string("the text cannot be folded for the search (ICU: ") +
                                         u_errorName(status) + ")");
  }
  return t;
}

// The transliterator changes a UTF-16 string in place, hence the conversion from UTF-8 and back.
std::string Fold(const icu::Transliterator& t, std::string_view utf8) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  t.transliterate(text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

struct Folding::Icu {
  std::unique_ptr<icu::Transliterator> transliterator = Transliterator();
};

Folding::Folding() : icu_(std::make_unique<Icu>()) {
  const icu::Transliterator& t = *icu_->transliterator;
  for (int code = 0; code < 256; ++code) {
    std::string character;
    platform::AppendUtf8(character, platform::Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    const std::string folded = Fold(t, character);
    table_[static_cast<std::size_t>(code)] = folded;
    // A code that folds to several bytes, as "ß" does to "ss", keeps its zero in single_, which
    // sends AppendFolded to table_.
    if (folded.size() == 1) single_[static_cast<std::size_t>(code)] = folded[0];
  }
}

// Defined here because unique_ptr needs the complete Icu to delete it.
Folding::~Folding() = default;

std::string Folding::FoldText(std::string_view utf8) const { return Fold(*icu_->transliterator, utf8); }

}  // namespace pelm::commands

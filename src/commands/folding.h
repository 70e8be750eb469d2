// Texts with their letter case and accents folded away, so that a search
// for "muller" finds "Müller", "MÜLLER" and "Muller", and "creme" finds
// "crème": ICU's transliteration "Any-Latin; Latin-ASCII; Lower" (other
// scripts in Latin letters, the Latin letters without their accents -
// "ß" as "ss", "Æ" as "ae" - and all of it in small letters).
//
// A record's text, code page 437, is folded a character at a time through
// a table that holds ICU's answer for each of the 256 codes, made once:
// a search folds every text of a large file, and the table makes that a
// lookup a character rather than a call of ICU a text. A text of the
// command line, which may hold any character, goes through ICU whole.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace pelm::commands {

class Folding {
 public:
  // Throws platform::ProgramError when ICU cannot make the transliteration.
  Folding();
  ~Folding();
  Folding(const Folding&) = delete;
  Folding& operator=(const Folding&) = delete;

  // A UTF-8 text, folded.
  std::string FoldText(std::string_view utf8) const;
  // Appends record text (code page 437), folded, to `out`.
  void AppendFolded(std::string& out, std::string_view cp437) const {
    for (unsigned char c : cp437) {
      if (single_[c] != '\0') {
        out += single_[c];
      } else {
        out += table_[c];
      }
    }
  }

 private:
  struct Icu;
  std::unique_ptr<Icu> icu_;
  std::array<std::string, 256> table_;
  // The folded form of a code that folds to one character, for speed; a
  // zero byte for the others, which table_ holds.
  std::array<char, 256> single_{};
};

}  // namespace pelm::commands

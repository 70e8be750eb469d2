// Latin letters for words written in any script, through ICU: what the
// record text (cp437.h) gives a word holding letters that code page 437
// lacks, so that "Иван Петренко" is kept as "Ivan Petrenko" and "张伟" as
// "Zhang Wei" rather than as question marks.
#pragma once

#include <string>
#include <string_view>

namespace pelm::platform {

// True for a letter, a mark (a combining accent) or a digit of any
// script: the characters a word is made of.
bool IsWordCharacter(char32_t c);

// The UTF-8 word in Latin letters. A word of another script is
// transliterated into plain ASCII letters (ICU's "Any-Latin" and
// "Latin-ASCII", with BGN/PCGN's romanisation for Cyrillic): "Иван" gives
// "Ivan", "Жуков" "Zhukov", "李娜" "Li Na" rather than "lǐ nà", since the
// marks a transliteration adds are no part of the name. A word of a script
// without capitals (Chinese, Korean, Arabic ...) has the first letter of
// each of its words capitalised, as a name is written: "张伟" gives "Zhang
// Wei". A word in Latin letters is only composed (NFC: "e" and a combining
// acute accent give "é"); its letters that code page 437 lacks are the
// caller's (AsciiLetters). What ICU cannot give in Latin letters stays as
// it is; so does all of the word where ICU lacks its transforms.
std::string LatinLetters(std::string_view word);

// The Latin letters of `latin` in plain ASCII (ICU's "Latin-ASCII"): "Ł"
// gives "L", "ā" "a", "Œ" "OE"; other characters stay as they are.
std::string AsciiLetters(std::string_view latin);

}  // namespace pelm::platform

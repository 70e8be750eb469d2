// Code page 437, the PC character set of the records and the screen, and
// its Unicode forms. This is the one place where texts pass between the
// records' code page 437 and UTF-8, always by the screen's own table of 256
// characters; what the table lacks is given in Latin letters (ICU) or its
// nearest form (iconv) here, for the imports and for typing alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelm::platform {

// The Unicode character shown for a code page 437 code (0 is a blank).
char32_t Cp437ToUnicode(std::uint8_t code);
// The code (1-255) whose character is `c`; nullopt for a character without
// a code page 437 form.
std::optional<int> UnicodeToCp437(char32_t c);
// The nearest plain ASCII character, for terminals without Unicode.
char Cp437ToAscii(std::uint8_t code);
// True for the line-drawing codes 179-218.
bool IsBoxDrawing(std::uint8_t code);

// Record text as UTF-8, each code as the screen shows it: the codes 1-31
// and 127 as their graphic characters and 0 as a blank, so that
// Utf8ToCp437 gives every code back.
std::string Cp437ToUtf8(std::string_view cp437);
// The same, appended to `out`; with `layout_codes_as_they_are` the codes 9,
// 10, 12 and 13 (tab, line feed, form feed, carriage return) pass as
// themselves, the layout of a file or a print job rather than its text.
void AppendCp437AsUtf8(std::string& out, std::string_view cp437, bool layout_codes_as_they_are = false);
// UTF-8 as record text. A character of the table becomes its code. A word
// holding a letter the table lacks is given in Latin letters through ICU
// (transliteration.h: "Иван" -> "Ivan", "张伟" -> "Zhang Wei", "Łódź" ->
// "Lódz"); any other character without a form (a symbol, what ICU leaves)
// becomes its nearest form, as glibc's iconv transliterates it in the
// C.UTF-8 locale ("€" -> "EUR"), or "?" where there is none; the control
// characters (U+0000-U+001F and U+007F-U+009F) become blanks; a byte that
// is no part of a well-formed UTF-8 character becomes "?". `*replaced` is
// set (never cleared) when a character had no form of its own. The result
// may hold more characters than the text ("€" -> "EUR"): the caller cuts it
// to its field, and since every code is one byte, a cut never splits a
// character.
std::string Utf8ToCp437(std::string_view utf8, bool* replaced = nullptr);
// The same, appended to `out`.
void AppendUtf8AsCp437(std::string& out, std::string_view utf8, bool* replaced = nullptr);
// Appends the UTF-8 form of `c`.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace pelm::platform

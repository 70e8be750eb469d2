// The text rules of the records, the file formats and every screen:
// trimming, padding, case, and the numeric value of a typed text. Texts are
// record text (code page 437, one byte a character); nothing here converts.
#pragma once

#include <string>
#include <string_view>

namespace pelm {

// The text without trailing blanks.
std::string RTrim(std::string_view s);
// The text without leading blanks.
std::string LTrim(std::string_view s);
// The text blank padded, or cut, to exactly `width` characters.
std::string Pad(std::string_view s, int width);
// `n` blanks (none for n <= 0).
std::string Blanks(int n);
// `n` copies of the character with code `code`.
std::string Repeat(int code, int n);
// Letters a-z turned into A-Z; every other byte unchanged.
std::string Upper(std::string_view s);
// True when the text holds nothing but blanks (or nothing).
bool IsBlank(std::string_view s);
// The number formed by the leading digits of the text after leading blanks
// and an optional sign; 0 when there is none. Saturates instead of
// overflowing.
long long LeadingValue(std::string_view s);
// The numeric value of a text as a BASIC VAL reads it: leading blanks, an
// optional sign, digits with an optional fraction; 0 when there is no number.
double NumericValue(std::string_view s);

}  // namespace pelm

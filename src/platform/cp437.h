// Code page 437, the PC character set, and its Unicode equivalents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelm::platform {

// The Unicode character shown for a code page 437 code (0 is a blank).
char32_t Cp437ToUnicode(std::uint8_t code);
// The nearest plain ASCII character, for terminals without Unicode.
char Cp437ToAscii(std::uint8_t code);
// True for the line-drawing codes 179-218.
bool IsBoxDrawing(std::uint8_t code);

std::string Cp437ToUtf8(std::string_view cp437);
// Characters with no code page 437 form become "?".
std::string Utf8ToCp437(std::string_view utf8);
void AppendUtf8(std::string& out, char32_t c);

}  // namespace pelm::platform

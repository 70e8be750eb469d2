// Texts that another program wrote in a named character set ("ISO-8859-1",
// "windows-1252", "UTF-8" ...), turned into UTF-8 through glibc's iconv.
// The conversion between UTF-8 and the records' code page 437 is not here
// but in cp437.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelm::platform {

// `bytes` in `charset` as UTF-8; nullopt when iconv does not know the
// character set. A byte sequence that is not valid in the character set
// becomes "?" and the conversion goes on after it.
std::optional<std::string> ToUtf8(std::string_view bytes, std::string_view charset);

}  // namespace pelm::platform

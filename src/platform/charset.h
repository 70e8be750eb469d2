// The character sets of the text files that pelm shares with other
// programs.
//
// What pelm writes for other programs - Names.Prn, Names.Mrg and every
// printer job - is UTF-8, unless the environment variable PELM_CHARSET
// names another character set by any name iconv knows: "CP437" gives the
// records' own bytes, as a PC printer on a printer port or an old program
// takes them; "CP1252" suits spreadsheets on Windows. A character the set
// lacks becomes its nearest form or "?". Line ends, tabs and form feeds
// pass unchanged.
//
// An import file that is valid UTF-8 (with or without a byte-order mark) is
// read as UTF-8; any other is read in the PELM_CHARSET set, code page 437
// when it is not set.
//
// iCalendar and vCard are UTF-8 by definition and never pass through here.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/iconv_converter.h"

namespace pelm::platform {

inline constexpr const char* kCharsetVariable = "PELM_CHARSET";

// The set PELM_CHARSET names, else the settings file's charset
// (`from_file`, which the file's reader has checked); "" when neither
// names one. Throws ProgramError naming PELM_CHARSET when iconv knows no
// set of that name.
std::string CharsetSetting(const std::string& from_file = "");

// True when `name` names UTF-8, code page 437, or a set iconv converts
// to and from.
bool KnownCharset(const std::string& name);

// True when `bytes` are well-formed UTF-8 throughout.
bool IsUtf8(std::string_view bytes);

// Record text (code page 437) in the set of the files for other programs.
class OutputEncoder {
 public:
  // The set of PELM_CHARSET; throws as CharsetSetting does.
  OutputEncoder();
  // The set named; "" is UTF-8. Throws ProgramError for a set iconv lacks.
  explicit OutputEncoder(const std::string& charset);

  // The text in the set: `cp437` itself when it reads the same there, or
  // the converted text, held in `buffer`. A stateful set (UTF-16, say) goes
  // on from the last call, so one encoder serves one file or job.
  std::string_view Encode(std::string_view cp437, std::string& buffer);

 private:
  enum class Kind { kUtf8, kCp437, kOther };
  Kind kind_ = Kind::kUtf8;
  std::unique_ptr<IconvConverter> iconv_;
};

// The bytes of an import file as UTF-8: without the byte-order mark when
// they are UTF-8, and converted from `charset` (an iconv name; "" is code
// page 437) when they are not. Control characters stay as they are.
// Throws ProgramError for a set iconv lacks.
std::string DecodeImportBytes(std::string_view bytes, const std::string& charset);

// `bytes` in the set `charset` (a vCard's CHARSET parameter: "ISO-8859-1",
// "windows-1252" ...) as UTF-8; nullopt when iconv does not know the set. A
// byte sequence that is not valid in the set becomes "?" and the conversion
// goes on after it.
std::optional<std::string> ToUtf8(std::string_view bytes, const std::string& charset);

}  // namespace pelm::platform

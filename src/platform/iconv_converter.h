// One conversion between two character sets through glibc's iconv, run in
// the C.UTF-8 locale.
//
// iconv's transliteration (a target name ending in "//TRANSLIT") takes its
// tables from the locale of the calling thread: under the C locale every
// character without a form in the target set becomes "?", under C.UTF-8 it
// becomes its nearest form ("€" -> "EUR", "Ł" -> "L", "“" -> '"'). Each
// conversion switches the calling thread to C.UTF-8 for its duration
// (uselocale), so that the result is the same whatever the user's locale,
// and the program's own locale is never touched.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace pelm::platform {

class IconvConverter {
 public:
  // `to` and `from` are iconv names ("CP437//TRANSLIT", "UTF-8").
  IconvConverter(const std::string& to, const std::string& from);
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  // False when iconv knows one of the two sets not.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in` and appends the result to `out`. A byte that is no
  // character of the source set, or a character the target cannot take
  // even transliterated, becomes "?". Unless `last`, a character cut off at
  // the end of `in` is kept and finished by the next call.
  void Convert(std::string_view in, std::string& out, bool last = true);
  // Forgets a kept character and any shift state: the next call starts a
  // new text.
  void Reset();

 private:
  iconv_t cd_;
  bool from_utf8_ = false;  // a character the target cannot take is passed over whole
  std::string pending_;  // the start of a character cut off by the last call
};

}  // namespace pelm::platform

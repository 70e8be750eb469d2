// Outside text in the program's messages: what a file holds or is named
// reaches the terminal as characters only, never as a control sequence or
// a second line.
#include <gtest/gtest.h>

#include <string>

#include "model/field_text.h"

namespace pelm {
namespace {

TEST(Printable, ShowsControlsAndBytesOutsideUtf8AsEscapes) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"Dentist 10:00", "Dentist 10:00"},
      {"Zürich 张伟 €", "Zürich 张伟 €"},
      {"a\x1B[2Jb", "a\\x1B[2Jb"},              // a screen cleared
      {"two\nlines\r", "two\\x0Alines\\x0D"},    // one line to a report
      {"bell\x07 del\x7F", "bell\\x07 del\\x7F"},
      {"\xFF\xFEok", "\\xFF\\xFEok"},            // not UTF-8 at all
      {"cut \xE5\xBC", "cut \\xE5\\xBC"},        // a character cut short
      {"\xC0\xAF", "\\xC0\\xAF"},                // an overlong slash
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},       // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace pelm

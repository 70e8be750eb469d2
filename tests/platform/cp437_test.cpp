// Code page 437 and its Unicode and ASCII forms.
#include <clocale>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/terminal_keys.h"

namespace pelm::platform {
namespace {

TEST(Cp437, EveryCodeComesBackFromItsUtf8Form) {
  std::string all;
  for (int code = 1; code < 256; ++code) all.push_back(static_cast<char>(code));
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
  // Code 0 shows as a blank, and so comes back as one.
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(std::string(1, '\0'))), " ");
  for (int code = 1; code < 256; ++code)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code) << code;
}

TEST(Cp437, CharactersTheScreensDrawWith) {
  struct Case {
    int code;
    char32_t unicode;
  };
  for (const Case& c : {Case{1, U'\u263A'}, Case{127, U'\u2302'}, Case{130, U'\u00E9'}, Case{176, U'\u2591'},
                        Case{177, U'\u2592'}, Case{178, U'\u2593'}, Case{179, U'\u2502'}, Case{186, U'\u2551'},
                        Case{187, U'\u2557'}, Case{188, U'\u255D'}, Case{196, U'\u2500'}, Case{200, U'\u255A'},
                        Case{201, U'\u2554'}, Case{205, U'\u2550'}, Case{218, U'\u250C'}, Case{219, U'\u2588'},
                        Case{225, U'\u00DF'}, Case{254, U'\u25A0'}, Case{255, U'\u00A0'}, Case{65, U'A'}}) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(c.code)), c.unicode) << c.code;
  }
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB\x7F"), "\u2554\u2550\u2557\u2302");
}

// The program runs in the user's locale, and tests in the C locale, under
// which iconv would give "?" for every character without a code page 437
// form: the nearest forms show that the conversion runs in C.UTF-8.
TEST(Cp437, CharactersWithoutACodePage437FormBecomeTheirNearestForms) {
  ASSERT_NE(std::setlocale(LC_ALL, nullptr), nullptr);
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  struct Case {
    std::string utf8, cp437;
  };
  for (const Case& c : {
           Case{"caf\u00E9", "caf\x82"},
           Case{"\u20AC1", "EUR1"},                          // grows: the caller cuts it to its field
           Case{"\u0141\u00F3d\u017A", "L\xA2" "dz"},         // letters the table lacks lose their marks
           Case{"\u201Chi\u201D \u2013 \u2026", "\"hi\" - ..."},  // typographic quotes and dashes
           Case{"e\u0301", "\x82"},                         // a combining mark joins its letter
           Case{"\U0001F600 \u2603", "? ?"},                 // no nearest form at all
           Case{"a\tb\r\n\x7F" "c", "a b   c"},               // control characters are blanks
           Case{"\u0085\u009F", "  "},                       // the C1 controls too
           Case{"\xFF" "a", "?a"},                           // not UTF-8 at all
           Case{"\xC3" "A", "?A"},                           // a sequence broken off: the byte after it stays
           Case{"ab\xE2\x94", "ab?"},                        // cut short at the end
           Case{"\xC0\x80" "b", "?b"},                       // an overlong form of NUL
           Case{"\xED\xA0\x80", "?"},                        // a surrogate
           Case{"\xF4\x90\x80\x80", "?"},                    // beyond Unicode
       }) {
    EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
  }
}

// A word holding letters the table lacks is given in Latin letters, whole:
// ICU transliterates words, not letters one by one.
TEST(Cp437, WordsInOtherScriptsAreGivenInLatinLetters) {
  struct Case {
    std::string utf8, cp437;
  };
  for (const Case& c : {
           Case{"\u0418\u0432\u0430\u043D \u041F\u0435\u0442\u0440\u0435\u043D\u043A\u043E", "Ivan Petrenko"},
           Case{"\u5F20\u4F1F", "Zhang Wei"},              // a script without capitals: each word gets one
           Case{"\u674E\u5A1C, \u5F20\u4F1F", "Li Na, Zhang Wei"},  // not "Li N\x85": the marks are ICU's
           Case{"\uC11C\uC6B8", "Seoul"},
           Case{"\u03A3\u03BF\u03C6\u03AF\u03B1", "Sophia"},  // not "\xE4o\xEDi\xE0": the whole word
           Case{"\u0416\u0443\u043A\u043E\u0432", "Zhukov"},  // not "Zukov": BGN's romanisation
           Case{"\u03A3\u03C6", "\xE4\xED"},              // a word the table holds whole stays
           Case{"Dvo\u0159\u00E1k 12", "Dvor\xA0k 12"},    // the letters the table holds stay
           Case{"M\u00FCller-\u0141\u00F3d\u017A", "M\x81ller-L\xA2" "dz"},  // only the word that needs it
           Case{"\u4E2D\U0001F600", "Zhong?"},              // a symbol is no part of the word
       }) {
    bool replaced = false;
    EXPECT_EQ(Utf8ToCp437(c.utf8, &replaced), c.cp437) << c.utf8;
    EXPECT_EQ(replaced, c.utf8 != "\u03A3\u03C6") << c.utf8;
  }
  bool replaced = false;
  EXPECT_EQ(Utf8ToCp437("caf\u00E9 \xC4", &replaced), "caf\x82 ?");
  EXPECT_TRUE(replaced) << "a byte that is no character is replaced too";
}

TEST(Cp437, AsciiStandInsArePrintable) {
  for (int code = 0; code < 256; ++code) {
    char a = Cp437ToAscii(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(a >= 32 && a < 127) << code;
    if (code >= 32 && code < 127) {
      EXPECT_EQ(a, code);
    }
  }
  // Lines become lines, letters lose their accents.
  EXPECT_EQ(Cp437ToAscii(179), '|');
  EXPECT_EQ(Cp437ToAscii(196), '-');
  EXPECT_EQ(Cp437ToAscii(218), '+');
  EXPECT_EQ(Cp437ToAscii(130), 'e');
  EXPECT_EQ(Cp437ToAscii(0), ' ');
  EXPECT_TRUE(IsBoxDrawing(179) && IsBoxDrawing(218) && !IsBoxDrawing(178) && !IsBoxDrawing(219));
}

}  // namespace
}  // namespace pelm::platform

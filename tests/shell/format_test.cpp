// The "#" number templates.
#include "shell/format.h"

#include <gtest/gtest.h>

#include "model/text.h"

namespace pelm {
namespace {

TEST(FormatNumber, DigitFieldsWithAndWithoutCommas) {
  struct Case {
    const char* templ;
    long long n;
    const char* want;
  };
  // A field is as wide as its # signs plus its comma, and the number is set to the right in it:
  // "######," is 7 columns, so 1234 gives two blanks and "1,234". The comma's column counts even
  // when no comma is printed, so 12 in "####," gets three blanks.
  const Case cases[] = {
      {"##", 5, " 5"},
      {"###", 365, "365"},
      {"####,", 1234, "1,234"},
      {"#####,", 44194, "44,194"},
      {"######,", 1234, "  1,234"},
      {"######,", 0, "      0"},
      {"There is # day between the two dates.", 1, "There is 1 day between the two dates."},
      {"There are ## days between the two dates.", 5, "There are  5 days between the two dates."},
      {"less ( ####, ) days is", 9999, "less ( 9,999 ) days is"},
      {"Items Deleted ####,", 12, "Items Deleted    12"},
      {"####, Items Archived", 1500, "1,500 Items Archived"},
      // A number too wide for its field is printed whole.
      {"##", 12345, "12345"},
      {"####,", 1234567, "1,234,567"},
      {"Same Date.", 0, "Same Date."},
  };
  // The template is added to a failure's message because the loop gives every row the same source
  // line.
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.templ, c.n), c.want) << c.templ;
}

TEST(Text, NumericValuesOfTypedTexts) {
  EXPECT_EQ(LeadingValue("  12ab"), 12);
  EXPECT_EQ(LeadingValue("-30"), -30);
  EXPECT_EQ(LeadingValue("x1"), 0);
  EXPECT_EQ(LeadingValue(""), 0);
  // This number is far beyond 64 bits. The exact result is left open: it must be repeatable and,
  // by the next check, positive, not wrapped round to a negative.
  EXPECT_EQ(LeadingValue("99999999999999999999999"), LeadingValue("99999999999999999999999"));
  EXPECT_GT(LeadingValue("99999999999999999999999"), 0);
  EXPECT_DOUBLE_EQ(NumericValue(" 2.5x"), 2.5);
  EXPECT_DOUBLE_EQ(NumericValue("-.5"), -0.5);
  EXPECT_DOUBLE_EQ(NumericValue("abc"), 0);
  EXPECT_EQ(Pad("abc", 5), "abc  ");
  // Pad also cuts, so its result is exactly the width asked for.
  EXPECT_EQ(Pad("abcdef", 3), "abc");
  EXPECT_EQ(RTrim("  a b  "), "  a b");
  EXPECT_EQ(Upper("smith*1"), "SMITH*1");
}

}  // namespace
}  // namespace pelm

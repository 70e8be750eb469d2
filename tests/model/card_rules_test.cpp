// The card's digit rules in their one home: which digits a phone and a zip
// keep, from a typed entry and from another program's text, and the forms
// in which the files write them. The screens' readers are tested in
// names/name_rules_test.cpp.
#include "model/card_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pelm {
namespace {

using Digits = std::optional<std::string>;
const Digits kRefused = std::nullopt;

TEST(CardRules, PhonesKeepSevenOrTenDigitsAndZipsFiveOrNine) {
  struct Case {
    const char* text;
    Digits phone, dialled, phone_entry;  // PhoneDigits, with the trunk prefix, PhoneEntry
    Digits zip, zip_entry;
  };
  const Case cases[] = {
      {"(312) 555-1234", "3125551234", "3125551234", "3125551234", kRefused, kRefused},
      {"555.1234", "5551234", "5551234", "5551234", kRefused, kRefused},
      {"1-312-555-1234", kRefused, "3125551234", kRefused, kRefused, kRefused},
      {"2-312-555-1234", kRefused, kRefused, kRefused, kRefused, kRefused},  // only a 1 is a prefix
      {"60601-1234", kRefused, kRefused, kRefused, "606011234", "606011234"},
      {"60601", kRefused, kRefused, kRefused, "60601", "60601"},
      {"6060", kRefused, kRefused, kRefused, kRefused, kRefused},
      {"   ", kRefused, kRefused, "", kRefused, ""},              // an empty entry
      {"n/a", kRefused, kRefused, kRefused, kRefused, kRefused},  // no number at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PhoneDigits(c.text), c.phone);
    EXPECT_EQ(PhoneDigits(c.text, true), c.dialled);
    EXPECT_EQ(PhoneEntry(c.text), c.phone_entry);
    EXPECT_EQ(ZipDigits(c.text), c.zip);
    EXPECT_EQ(ZipEntry(c.text), c.zip_entry);
  }
}

TEST(CardRules, NumbersAreWrittenOutByTheirCountOfDigits) {
  EXPECT_EQ(PhoneText("3125551234", '-'), "(312) 555-1234");
  EXPECT_EQ(PhoneText("5551234", '-'), "555-1234");
  EXPECT_EQ(PhoneText("55512345", '-'), "");
  EXPECT_EQ(ZipText("606011234"), "60601-1234");
  EXPECT_EQ(ZipText("60601"), "60601");
  EXPECT_EQ(ZipFileText("606011234"), "60601-1234");
  EXPECT_EQ(ZipFileText(" 6060    "), "6060") << "another count is trimmed";
  EXPECT_EQ(ZipFileText("         "), "");
}

}  // namespace
}  // namespace pelm

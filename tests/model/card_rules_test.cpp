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
    Digits phone, phone_entry;  // PhoneDigits, PhoneEntry
    Digits zip, zip_entry;
  };
  const Case cases[] = {
      {"(312) 555-1234", "3125551234", "3125551234", kRefused, kRefused},
      {"555.1234", "5551234", "5551234", kRefused, kRefused},
      {"1-312-555-1234", kRefused, kRefused, kRefused, kRefused},
      {"60601-1234", kRefused, kRefused, "606011234", "606011234"},
      {"60601", kRefused, kRefused, "60601", "60601"},
      {"6060", kRefused, kRefused, kRefused, kRefused},
      {"   ", kRefused, "", kRefused, ""},              // an empty entry
      {"n/a", kRefused, kRefused, kRefused, kRefused},  // no number at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PhoneDigits(c.text), c.phone);
    EXPECT_EQ(PhoneEntry(c.text), c.phone_entry);
    EXPECT_EQ(ZipDigits(c.text), c.zip);
    EXPECT_EQ(ZipEntry(c.text), c.zip_entry);
  }
}

// Only North America's 1 is dropped from a number another program wrote;
// every other number that the card cannot hold as it is is refused, never
// cut to fit.
TEST(CardRules, ANumberAnotherProgramWroteKeepsItsDigitsOnlyWhenItFits) {
  const struct {
    const char* written;
    Digits digits;
  } cases[] = {
      {"(312) 555-1234", "3125551234"},
      {"555-1234", "5551234"},
      {"312/555.1234", "3125551234"},
      {"1-312-555-1234", "3125551234"},    // the trunk prefix, apart
      {"1 (312) 555-1234", "3125551234"},
      {"+1 312-555-0175", "3125550175"},   // the country code
      {"+13125550175", "3125550175"},      // as phones keep it (E.164)
      {" +1 (604) 555-0148 ", "6045550148"},
      {"13800138000", kRefused},           // eleven digits run together: China's mobile numbers
      {"2-312-555-1234", kRefused},        // only a 1 is North America's
      {"+49 170 1234567", kRefused},       // another country
      {"+49 30 1234567", kRefused},        // ... even with ten digits
      {"+1 555-1234", kRefused},           // +1 takes ten digits after it
      {"555-1234 x12", kRefused},          // an extension
      {"+1-312-555-1234;ext=5", kRefused},
      {"1-800-FLOWERS", kRefused},         // letters
      {"555-12345", kRefused},             // eight digits
      {"+", kRefused},
      {"", kRefused},
  };
  for (const auto& c : cases) EXPECT_EQ(WrittenPhoneDigits(c.written), c.digits) << c.written;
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

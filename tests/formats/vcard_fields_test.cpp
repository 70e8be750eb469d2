// The card's fields from what other programs write into a vCard: states by
// their names, Google's address in one field, and what tells a card
// without a UID from another.
#include "formats/vcard_fields.h"

#include <gtest/gtest.h>

#include <sstream>

namespace pelm::exchange {
namespace {

// Case, outer blanks, runs of blanks, hyphens and accents make no difference, and a compass word
// may be cut to its first letter. That shortening needs the rest of the name: "N. Carolina" is NC,
// but "N.Y." and "N" give nothing.
TEST(VcardFields, AStateIsItsPostalCode) {
  const struct {
    const char* region;
    // Empty when the text names no state, which holds for an empty region too; the code is never
    // an empty string.
    std::optional<std::string> code;
  } cases[] = {
      {"NY", "NY"},
      {"ny", "NY"},
      {" il ", "IL"},
      {"New York", "NY"},        // not "NE", Nebraska
      {"NEW  york", "NY"},
      {"British Columbia", "BC"},
      {"N. Carolina", "NC"},
      {"S Dakota", "SD"},
      {"W. Virginia", "WV"},
      {"District of Columbia", "DC"},
      {"Washington, D.C.", std::nullopt},  // a comma is no part of a name
      {"Washington D.C.", "DC"},
      {"Washington", "WA"},
      {"Newfoundland & Labrador", "NL"},
      {"Prince-Edward Island", "PE"},
      {"Qu\xC3\xA9" "bec", "QC"},
      {"QU\xC3\x89" "BEC", "QC"},
      {"Puerto Rico", "PR"},
      {"Bavaria", std::nullopt},  // no state of the two countries
      {"NSW", std::nullopt},
      {"N.Y.", std::nullopt},
      {"N", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(StateCodeOf(c.region), c.code) << c.region;
}

TEST(VcardFields, AnAddressTakesItsPartsOrSpreadsGooglesLines) {
  struct Case {
    const char* what;
    // In the order of the vCard ADR property: post office box, extended address, street, city,
    // region, postal code, country. The list may stop early, as in the case with three parts.
    std::vector<std::string> adr;
    AddressParts parts;  // suite, street, city, region, postal, country
  };
  // Lines are spread only when the city is empty and just one of the extended address and the
  // street holds text; otherwise each line break becomes a space. In "1200 W Harrison St\nApt
  // 4B\nChicago, IL 60607\nUS" the first line is the street, the city line splits into Chicago, IL
  // and 60607, the line after it is the country, and the line between street and city is the
  // suite. With no city line, the last line is the city as a whole. The region stays as written:
  // "British Columbia" is not turned into BC here.
  const Case cases[] = {
      {"the parts as they stand", {"", "Suite 400", "233 S. Wacker Dr.", "Chicago", "IL", "60606", "USA"},
       {"Suite 400", "233 S. Wacker Dr.", "Chicago", "IL", "60606", "USA"}},
      {"the box beside the extended address", {"PO Box 7", "Floor 2", "x", "y", "", "", ""},
       {"Floor 2, PO Box 7", "x", "y", "", "", ""}},
      {"fewer parts", {"", "", "1 Main St"}, {"", "1 Main St", "", "", "", ""}},
      {"a street of two lines that has its city is one line", {"", "", "1 Main St\nBack door", "Springfield", "", "", ""},
       {"", "1 Main St Back door", "Springfield", "", "", ""}},
      {"Google: the lines in the extended address",
       {"", "1200 W Harrison St\nApt 4B\nChicago, IL 60607\nUS", "", "", "", "", ""},
       {"Apt 4B", "1200 W Harrison St", "Chicago", "IL", "60607", "US"}},
      {"Google: the lines in the street", {"", "", "88 Colin P Kelly Jr St\nSan Francisco, CA 94107\nUS", "", "", ""},
       {"", "88 Colin P Kelly Jr St", "San Francisco", "CA", "94107", "US"}},
      {"a city line without its comma and with a nine-digit zip",
       {"", "", "1 Main St\nKansas City KS 66101-1234", "", "", "", ""},
       {"", "1 Main St", "Kansas City", "KS", "66101-1234", ""}},
      {"a province by its name and a Canadian postal code",
       {"", "", "1145 Robson Street\nVancouver, British Columbia V6E 1B5\nCanada", "", "", "", ""},
       {"", "1145 Robson Street", "Vancouver", "British Columbia", "V6E 1B5", "Canada"}},
      {"a last line that is no city line is the city", {"", "", "10 Downing St\nLondon SW1A 2AA", "", "", "", ""},
       {"", "10 Downing St", "London SW1A 2AA", "", "", ""}},
      {"three lines without a city line: the middle one is the suite",
       {"", "", "1 Main St\nApt 4\nSpringfield", "", "", "", ""}, {"Apt 4", "1 Main St", "Springfield", "", "", ""}},
      {"the ADR's own postal code and country where the lines give none",
       {"", "", "Hauptstr. 5\nM\xC3\xBCnchen", "", "", "80331", "Germany"},
       {"", "Hauptstr. 5", "M\xC3\xBCnchen", "", "80331", "Germany"}},
      {"blank lines between are passed over", {"", "1 Main St\n\n  \nSpringfield, IL 62704", "", "", "", "", ""},
       {"", "1 Main St", "Springfield", "IL", "62704", ""}},
      {"not spread when a city is given", {"", "1 Main St\nApt 4", "", "Springfield", "", "", ""},
       {"1 Main St Apt 4", "", "Springfield", "", "", ""}},
      {"not spread when both hold text", {"", "Apt 4\nRear", "1 Main St\nSpringfield", "", "", "", ""},
       {"Apt 4 Rear", "1 Main St Springfield", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    // The parts are compared one by one so that a failure names the part as well as the case.
    const AddressParts a = AddressOf(c.adr);
    EXPECT_EQ(a.suite, c.parts.suite) << c.what;
    EXPECT_EQ(a.street, c.parts.street) << c.what;
    EXPECT_EQ(a.city, c.parts.city) << c.what;
    EXPECT_EQ(a.region, c.parts.region) << c.what;
    EXPECT_EQ(a.postal, c.parts.postal) << c.what;
    EXPECT_EQ(a.country, c.parts.country) << c.what;
  }
}

// Reads the first card of the text. The ASSERT macros return without a value and so cannot be used
// in a function that returns a card; after a failed read the test is marked as failed but goes on
// with whatever the card holds.
Vcard CardOf(const std::string& text) {
  std::istringstream in(text);
  VcardReader reader(in);
  Vcard card;
  EXPECT_TRUE(reader.Next(card)) << reader.error();
  return card;
}

TEST(VcardFields, CardsAreToldApartByTheirOwnTexts) {
  // The two names differ only in their first character, U+5F20 here and U+7AE0 in the next card,
  // and both are romanised as Zhang. An identity that reduced names to ASCII letters could take
  // the two people for one.
  const std::string zhang = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xE5\xBC\xA0\xE4\xBC\x9F\r\nEND:VCARD\r\n";
  const std::string also_zhang = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xE7\xAB\xA0\xE4\xBC\x9F\r\nEND:VCARD\r\n";
  // The same name as the first card, but with another VERSION and with PRODID and REV added. These
  // describe the export and not the person, so they must leave the identity unchanged; otherwise a
  // second export of the same card would look like a new one.
  const std::string exported_again =
      "BEGIN:VCARD\r\nVERSION:4.0\r\nPRODID:-//Other//EN\r\nFN:\xE5\xBC\xA0\xE4\xBC\x9F\r\nREV:20260101T000000Z\r\n"
      "END:VCARD\r\n";
  EXPECT_NE(CardIdentity(CardOf(zhang)), CardIdentity(CardOf(also_zhang)));
  EXPECT_EQ(CardIdentity(CardOf(zhang)), CardIdentity(CardOf(exported_again)));
  // U+001F is a control character, which vCard does not allow in a value, so an identity that
  // contains it cannot equal a well-formed UID read from a card.
  EXPECT_NE(CardIdentity(CardOf(zhang)).find('\x1F'), std::string::npos) << "never kept as a UID of its own";
}

}  // namespace
}  // namespace pelm::exchange

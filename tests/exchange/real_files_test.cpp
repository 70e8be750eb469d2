// Files in the shape that real programs write (fixtures/lossless, its
// README says what each imitates), each imported into an empty data
// directory and read back field by field; the time zones those programs
// name, the hour right in another zone; and the cards and events without
// a UID that a duplicate check must never take for one another.
#include <gtest/gtest.h>

#include <regex>

#include "exchange/exchange_world.h"
#include "model/dates.h"
#include "model/text.h"

namespace pelm {
namespace {

using store::AppointmentRecord;
using store::NameRecord;
using testing::Crlf;
using testing::ExchangeWorld;
using testing::Fixture;

std::filesystem::path Lossless(const std::string& name) { return Fixture("lossless/" + name); }

std::int32_t At(int h, int m) { return h * 3600 + m; }

bool Says(const ExchangeWorld& w, const std::string& text) { return w.err().find(text) != std::string::npos; }

// The fields of a card that a test looks at, in the order of the card.
struct CardFields {
  std::string NAME, EXT, BUSINESS, STREET, SUITE, CITY, STATE, ZIP;
  std::string WORK, HOME, TELECOPY, COMMENT1, COMMENT2, COMMENT3;
};

void ExpectCard(const NameRecord& c, const CardFields& f) {
  SCOPED_TRACE(f.NAME);
  EXPECT_EQ(RTrim(c.NAME), f.NAME);
  EXPECT_EQ(RTrim(c.EXT), f.EXT);
  EXPECT_EQ(RTrim(c.BUSINESS), f.BUSINESS);
  EXPECT_EQ(RTrim(c.STREET), f.STREET);
  EXPECT_EQ(RTrim(c.SUITE), f.SUITE);
  EXPECT_EQ(RTrim(c.CITY), f.CITY);
  EXPECT_EQ(RTrim(c.STATE), f.STATE);
  EXPECT_EQ(RTrim(c.ZIP), f.ZIP);
  EXPECT_EQ(RTrim(c.WORK), f.WORK);
  EXPECT_EQ(RTrim(c.HOME), f.HOME);
  EXPECT_EQ(RTrim(c.TELECOPY), f.TELECOPY);
  EXPECT_EQ(RTrim(c.COMMENT1), f.COMMENT1);
  EXPECT_EQ(RTrim(c.COMMENT2), f.COMMENT2);
  EXPECT_EQ(RTrim(c.COMMENT3), f.COMMENT3);
}

TEST(RealFiles, AnIphonesContactsWithCrCrLf) {
  ExchangeWorld w;
  ASSERT_EQ(w.Import(Lossless("ios-crcrlf.vcf")), 0) << w.err();
  const auto cards = w.Cards();
  ASSERT_EQ(cards.size(), 1u);
  ExpectCard(cards[0], {"Chidi Okafor", "Okafor", "Harbour Clinic", "1145 Robson Street", "", "Vancouver", "BC", "",
                        "", "", "6045550148", "chidi.okafor@example.net; Zip V6E 1B5; Canada",
                        "Birthday 1979-11-02", ""});
  EXPECT_TRUE(Says(w, "1 read: 1 stored, 0 skipped, 0 refused")) << w.err();
}

// 19:30 in London in June (BST) is 3:30 the next morning in Tokyo.
TEST(RealFiles, AnIphonesCalendarWithCrCrLfInAnotherZone) {
  ExchangeWorld w({2026, 5, 22, 9, 0, 0}, "Asia/Tokyo");
  ASSERT_EQ(w.Import(Lossless("ios-crcrlf.ics")), 0) << w.err();
  const auto entries = w.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(RTrim(entries[0].EVENT), "Theatre with Sam");
  EXPECT_EQ(entries[0].DATE, SerialOf(2026, 6, 5));
  EXPECT_EQ(entries[0].TIME, At(3, 30));
  EXPECT_EQ(RTrim(entries[0].COMMENT1), "Location: The Old Vic The Cut, London SE1 8NB, Eng");
}

TEST(RealFiles, AnOutlookCardWithPrefixSuffixAndASpelledOutState) {
  ExchangeWorld w;
  ASSERT_EQ(w.Import(Lossless("outlook-2.1.vcf")), 0) << w.err();
  const auto cards = w.Cards();
  ASSERT_EQ(cards.size(), 1u);
  // The key is the family name, not "Doe Sr."; "New York" is NY, not NE.
  ExpectCard(cards[0], {"Mr. John Richter James Doe Sr.", "Doe", "Contoso Ltd., Sales", "350 Fifth Avenue", "",
                        "New York", "NY", "10118", "2125550100", "", "9175550142",
                        "john.doe@contoso.example; United States of America", "Account Manager", ""});
  EXPECT_FALSE(Says(w, "cut:")) << w.err();
}

TEST(RealFiles, GooglesAddressInOneField) {
  ExchangeWorld w;
  ASSERT_EQ(w.Import(Lossless("gmail-one-blob.vcf")), 0) << w.err();
  const auto cards = w.Cards();
  ASSERT_EQ(cards.size(), 2u);
  ExpectCard(cards[0], {"Maria Lopez", "Lopez", "", "1200 W Harrison St", "Apt 4B", "Chicago", "IL", "60607", "", "",
                        "3125550175", "maria.lopez@example.net; US", "https://example.net/maria; myContacts",
                        "Met at the Chicago meetup."});
  ExpectCard(cards[1], {"Tom Becker", "Becker", "", "88 Colin P Kelly Jr St", "", "San Francisco", "CA", "94107", "",
                        "", "", "tom.becker@example.com; US; myContacts", "", ""});
  EXPECT_EQ(cards[1].GROUP, "W") << "CATEGORIES Work is the description of group W";
  EXPECT_FALSE(Says(w, "cut:")) << w.err();
}

TEST(RealFiles, NumbersOfThreeCountries) {
  ExchangeWorld w;
  ASSERT_EQ(w.Import(Lossless("phones-international.vcf")), 0) << w.err();
  const auto cards = w.Cards();
  ASSERT_EQ(cards.size(), 1u);
  // 13800138000 keeps its eleven digits in the comments, never cut to ten.
  ExpectCard(cards[0], {"Chen Jing", "Chen", "", "", "", "", "", "", "", "2125550100", "",
                        "chen.jing@example.de; Cell 13800138000", "Work +49 170 1234567", ""});
  EXPECT_TRUE(Says(w, "line 1: card \"Chen Jing\": TEL 13800138000 does not fit; kept in the comments")) << w.err();
  EXPECT_TRUE(Says(w, "line 1: card \"Chen Jing\": TEL +49 170 1234567 does not fit; kept in the comments"))
      << w.err();
  EXPECT_TRUE(Says(w, "cut: a phone that does not fit kept in the comments 1")) << w.err();
}

TEST(RealFiles, ACyrillicCardWithoutUidInLatinLetters) {
  ExchangeWorld w;
  ASSERT_EQ(w.Import(Lossless("cyrillic-no-uid.vcf")), 0) << w.err();
  const auto cards = w.Cards();
  ASSERT_EQ(cards.size(), 1u);
  ExpectCard(cards[0], {"Ivan Petrenko", "Petrenko", "Kiivs'kiy politekhnichniy institut", "prospekt Peremogi, 37",
                        "", "Kiiv", "", "03056", "", "", "", "ivan.petrenko@example.ua; Cell +380 67 555 0123",
                        "Ukraina", ""});
  EXPECT_TRUE(Says(w, "line 1: card \"\u0418\u0432\u0430\u043D \u041F\u0435\u0442\u0440\u0435\u043D\u043A\u043E\": cut: "
                      "a phone that does not fit kept in the comments; characters code page 437 lacks given in Latin "
                      "letters"))
      << w.err();
}

TEST(RealFiles, TwoChineseCardsWithoutUidAreTwoCards) {
  ExchangeWorld w;
  ASSERT_EQ(w.Import(Lossless("chinese-no-uid.vcf")), 0) << w.err();
  auto cards = w.Cards();
  ASSERT_EQ(cards.size(), 2u);
  ExpectCard(cards[0], {"Zhang Wei", "Zhang", "", "", "", "", "", "", "", "", "", "Cell 13912345678", "", ""});
  ExpectCard(cards[1], {"Li Na", "Li", "", "", "", "", "", "", "", "", "", "li.na@example.cn; Cell 13698765432", "",
                        ""});
  EXPECT_TRUE(Says(w, "cut: a phone that does not fit kept in the comments 2, characters code page 437 lacks given in "
                      "Latin letters 2"))
      << w.err();
  ASSERT_EQ(w.Import(Lossless("chinese-no-uid.vcf")), 0);
  EXPECT_TRUE(Says(w, "2 read: 0 stored, 2 skipped, 0 refused; 0 cards added")) << w.err();
  EXPECT_EQ(w.Cards().size(), 2u);
}

// "张伟" and "章伟" are two people whose names are both "Zhang Wei" in
// Latin letters; in every other field their cards are alike.
TEST(RealFiles, NamesThatBecomeTheSameLettersAreNeverMerged) {
  ExchangeWorld w;
  const std::string cards = Crlf({"BEGIN:VCARD", "VERSION:3.0", "FN:\u5F20\u4F1F", "END:VCARD", "BEGIN:VCARD",
                                  "VERSION:3.0", "FN:\u7AE0\u4F1F", "END:VCARD"});
  ASSERT_EQ(w.ImportText(cards, "in.vcf"), 0) << w.err();
  ASSERT_EQ(w.Cards().size(), 2u) << w.err();
  EXPECT_EQ(RTrim(w.Cards()[1].NAME), "Zhang Wei");
  ASSERT_EQ(w.ImportText(cards, "in.vcf"), 0);
  EXPECT_EQ(w.Cards().size(), 2u) << "and the same file again stores nothing";

  const std::string events = Crlf({"BEGIN:VCALENDAR", "VERSION:2.0", "BEGIN:VEVENT", "DTSTART:20261222T120000",
                                   "SUMMARY:\u5F20\u4F1F", "END:VEVENT", "BEGIN:VEVENT", "DTSTART:20261222T120000",
                                   "SUMMARY:\u7AE0\u4F1F", "END:VEVENT", "END:VCALENDAR"});
  ASSERT_EQ(w.ImportText(events), 0) << w.err();
  ASSERT_EQ(w.ImportText(events), 0) << w.err();
  ASSERT_EQ(w.Entries().size(), 2u) << w.err();
  EXPECT_EQ(RTrim(w.Entries()[1].EVENT), "Zhang Wei");
}

// A card that no import kept an identity for - typed, or imported by an
// earlier version - is still found by its fields.
TEST(RealFiles, ACardWithoutIdentityIsFoundByItsFields) {
  ExchangeWorld w;
  NameRecord typed;
  typed.NAME = Pad("Kim Lee", 35);
  typed.EXT = Pad("Lee", 10);
  store::Insert(w.isam, store::kNamesChannel, typed);
  ASSERT_EQ(w.ImportText(Crlf({"BEGIN:VCARD", "VERSION:3.0", "FN:Kim Lee", "N:Lee;Kim;;;", "END:VCARD"}), "in.vcf"),
            0);
  EXPECT_TRUE(Says(w, "skipped: already present")) << w.err();
  EXPECT_EQ(w.Cards().size(), 1u);
}

// Thunderbird's and Outlook's events with their VTIMEZONE, and without it
// (the zone then known by the name in the TZID), in a third zone.
TEST(RealFiles, MozillasAndOutlooksZonesGiveTheRightHour) {
  struct Case {
    const char* file;
    const char* zone;
    DaySerial date;
    std::int32_t time, duration;
    const char* event;
  };
  const Case cases[] = {
      // 8:30 in New York on 10 March 2026 (already daylight-saving time) is
      // 21:30 in Tokyo.
      {"thunderbird-mozilla-tzid.ics", "Asia/Tokyo", SerialOf(2026, 3, 10), At(21, 30), At(0, 45), "Dentist"},
      // 10:00 in New York on 14 April is 16:00 in Berlin.
      {"outlook-windows-zone.ics", "Europe/Berlin", SerialOf(2026, 4, 14), At(16, 0), At(1, 30),
       "Quarterly planning"},
  };
  for (const Case& c : cases) {
    const std::string file = testing::ReadWhole(Lossless(c.file));
    const std::string without_zone = std::regex_replace(file, std::regex("BEGIN:VTIMEZONE[^]*END:VTIMEZONE\r\n"), "");
    ASSERT_NE(without_zone, file);
    for (const std::string& text : {file, without_zone}) {
      SCOPED_TRACE(std::string(c.file) + (text == file ? " with its VTIMEZONE" : " without it"));
      ExchangeWorld w({2026, 3, 1, 9, 0, 0}, c.zone);
      ASSERT_EQ(w.ImportText(text), 0) << w.err();
      const auto entries = w.Entries();
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(RTrim(entries[0].EVENT), c.event);
      EXPECT_EQ(entries[0].DATE, c.date);
      EXPECT_EQ(entries[0].TIME, c.time);
      EXPECT_EQ(entries[0].DURATION, c.duration);
      EXPECT_FALSE(Says(w, "cut:")) << w.err();
    }
  }
}

// A TZID without a VTIMEZONE: the system's zone of that name, of the Olson
// name inside a prefixed one, or of a Windows name; 8:30 there on 10 March
// 2026, in Chicago (daylight-saving time since 8 March).
TEST(RealFiles, TheZoneATzidNames) {
  const struct {
    const char* tzid;
    DaySerial date;
    std::int32_t time;
  } cases[] = {
      {"America/New_York", SerialOf(2026, 3, 10), At(7, 30)},
      {"/mozilla.org/20070129_1/America/New_York", SerialOf(2026, 3, 10), At(7, 30)},
      {"/softwarestudio.org/Olson_20011030_5/America/New_York", SerialOf(2026, 3, 10), At(7, 30)},
      {"/freeassociation.sourceforge.net/Tzfile/Europe/Berlin", SerialOf(2026, 3, 10), At(2, 30)},
      {"/freeassociation.sourceforge.net/America/Argentina/Cordoba", SerialOf(2026, 3, 10), At(6, 30)},
      {"Eastern Standard Time", SerialOf(2026, 3, 10), At(7, 30)},
      {"W. Europe Standard Time", SerialOf(2026, 3, 10), At(2, 30)},
      {"Tokyo Standard Time", SerialOf(2026, 3, 9), At(18, 30)},
  };
  for (const auto& c : cases) {
    ExchangeWorld w;
    const std::string start = std::string("DTSTART;TZID=\"") + c.tzid + "\":20260310T083000";
    ASSERT_EQ(w.ImportText(Crlf({"BEGIN:VCALENDAR", "VERSION:2.0", "BEGIN:VEVENT", "UID:z@test", start.c_str(),
                                 "SUMMARY:Call", "END:VEVENT", "END:VCALENDAR"})),
              0);
    const auto entries = w.Entries();
    ASSERT_EQ(entries.size(), 1u) << c.tzid;
    EXPECT_EQ(entries[0].DATE, c.date) << c.tzid;
    EXPECT_EQ(entries[0].TIME, c.time) << c.tzid;
    EXPECT_FALSE(Says(w, "cut:")) << c.tzid << "\n" << w.err();
  }
}

// The file's own VTIMEZONE wins over the zone its name would give.
TEST(RealFiles, TheFilesOwnZoneWins) {
  ExchangeWorld w;
  ASSERT_EQ(w.ImportText(Crlf({"BEGIN:VCALENDAR", "VERSION:2.0", "BEGIN:VTIMEZONE", "TZID:Eastern Standard Time",
                               "BEGIN:STANDARD", "DTSTART:19700101T000000", "TZOFFSETFROM:+0100",
                               "TZOFFSETTO:+0100", "END:STANDARD", "END:VTIMEZONE", "BEGIN:VEVENT", "UID:own@test",
                               "DTSTART;TZID=Eastern Standard Time:20260310T083000", "SUMMARY:Call", "END:VEVENT",
                               "END:VCALENDAR"})),
            0);
  const auto entries = w.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].TIME, At(2, 30)) << "8:30 at +01:00, not at New York's -04:00";
}

}  // namespace
}  // namespace pelm

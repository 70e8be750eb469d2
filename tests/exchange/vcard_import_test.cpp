// The import of vCard files: the reader's rules (folding, quoted-printable,
// character sets, bare parameters, escapes), the cards of a phone, a mail
// client and a vCard 4.0 writer, where each property goes, files that
// cannot be read, and a second import of the same file.
#include <gtest/gtest.h>

#include <sstream>

#include "exchange/exchange_world.h"
#include "formats/vcard.h"
#include "model/text.h"

namespace pelm {
namespace {

using store::NameRecord;
using testing::Crlf;
using testing::ExchangeWorld;
using testing::Fixture;

std::string Card(const std::string& properties, const char* version = "4.0") {
  return "BEGIN:VCARD\r\nVERSION:" + std::string(version) + "\r\n" + properties + "END:VCARD\r\n";
}

TEST(VcardReader, ReadsWhatTheThreeVersionsWrite) {
  struct Case {
    const char* what;
    std::string file;
    std::string name;        // of the property looked at
    std::string value;       // its value, escapes resolved
    // Left out, it expects no types at all, so those cases also check that the reader reports
    // none.
    std::string types = "";  // its TYPEs, joined by ","
  };
  // The version decides how a folded line is joined. In 3.0 the blank after the line break is only
  // a marker, so "confer" and "ence" become one word; in 2.1 the blank belongs to the text, so
  // "the" and "conference" stay apart. Quoted-printable and ISO-8859-1 values are expected as
  // UTF-8: the single byte E7 comes back as C3 A7.
  const Case cases[] = {
      {"3.0 folding drops the blank that begins the next line",
       Card("NOTE:Met at the confer\r\n ence\r\n", "3.0"), "NOTE", "Met at the conference"},
      {"2.1 folding keeps it", Card("NOTE:Met at the\r\n conference\r\n", "2.1"), "NOTE", "Met at the conference"},
      {"a tab folds too", Card("NOTE:one\r\n\ttwo\r\n"), "NOTE", "onetwo"},
      {"quoted-printable with a soft line break",
       Card("NOTE;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9 au =\r\nlait=0D=0Anext\r\n", "2.1"), "NOTE",
       "Caf\xC3\xA9 au lait\r\nnext"},
      {"a bare quoted-printable parameter and a character set",
       Card("NOTE;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:Fran=E7ois\r\n", "2.1"), "NOTE", "Fran\xC3\xA7ois"},
      {"bare types", Card("TEL;WORK;VOICE:555-1234\r\n", "2.1"), "TEL", "555-1234", "work,voice"},
      {"3.0 types, one parameter each", Card("TEL;TYPE=HOME;TYPE=FAX:555-1234\r\n", "3.0"), "TEL", "555-1234",
       "home,fax"},
      {"4.0 quoted types with a list", Card("TEL;VALUE=uri;TYPE=\"work,voice\":tel:+1-555-1234\r\n"), "TEL",
       "tel:+1-555-1234", "work,voice"},
      {"a group before the name, a colon in a quoted parameter",
       Card("item1.EMAIL;X-LABEL=\"a:b\":me@example.com\r\n", "3.0"), "EMAIL", "me@example.com"},
      {"escapes", Card("NOTE:a\\, b\\; c\\nd\\\\e\r\n"), "NOTE", "a, b; c\nd\\e"},
      {"line feeds alone end lines", "BEGIN:VCARD\nVERSION:3.0\nFN:Plain\nEND:VCARD\n", "FN", "Plain"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.file);
    exchange::VcardReader reader(in);
    exchange::Vcard card;
    ASSERT_TRUE(reader.Next(card)) << c.what << ": " << reader.error();
    const exchange::VcardProperty* found = nullptr;
    // The pointer leads into card.properties, so the card must stay unchanged until the value and
    // the types have been checked; that is why the second call of Next, which is handed the same
    // card, comes last.
    for (const auto& p : card.properties) {
      if (p.name == c.name) found = &p;
    }
    ASSERT_NE(found, nullptr) << c.what;
    // The reader leaves escapes in the value, so that an escaped separator can still be told from
    // a real one when a structured value is split.
    EXPECT_EQ(exchange::Unescape(found->value), c.value) << c.what;
    std::string types;
    for (const std::string& t : found->Types()) types += (types.empty() ? "" : ",") + t;
    EXPECT_EQ(types, c.types) << c.what;
    // Next gives false at the end of the file and on an error alike; the empty error() shows that
    // it was the end.
    EXPECT_FALSE(reader.Next(card)) << c.what;
    EXPECT_EQ(reader.error(), "") << c.what;
  }
}

TEST(VcardReader, SplitsStructuredValuesOnTheSeparatorsThatAreNotEscaped) {
  // Empty parts are kept, the one after the last semicolon included, because the place of a part
  // gives its meaning: dropping the empty third part would move "Dr.; Prof." from prefix to middle
  // name. The pieces come back with their escapes already resolved.
  EXPECT_EQ(exchange::SplitValue("Van Dyke;Mary;;Dr.\\; Prof.;", ';'),
            (std::vector<std::string>{"Van Dyke", "Mary", "", "Dr.; Prof.", ""}));
  EXPECT_EQ(exchange::SplitValue("Family,Golf\\, Tennis", ','), (std::vector<std::string>{"Family", "Golf, Tennis"}));
}

TEST(CardImport, TakesAPhonesVcard21) {
  ExchangeWorld w;
  ASSERT_EQ(w.Import(Fixture("phone-2.1.vcf")), 0) << w.err();
  const auto cards = w.Cards();
  ASSERT_EQ(cards.size(), 2u);
  const NameRecord& j = cards[0];
  EXPECT_EQ(RTrim(j.NAME), "J\x94rg M\x81ller");  // code page 437
  EXPECT_EQ(RTrim(j.EXT), "M\x81ller");
  // The literal is broken after \xE1 because the "e" that follows is a hexadecimal digit and would
  // be read as part of the escape.
  EXPECT_EQ(RTrim(j.STREET), "Hauptstra\xE1" "e 5");
  EXPECT_EQ(RTrim(j.CITY), "M\x81nchen");
  EXPECT_EQ(RTrim(j.ZIP), "80331");
  EXPECT_EQ(RTrim(j.WORK), "3125550199");
  EXPECT_EQ(RTrim(j.HOME), "5550123");
  EXPECT_EQ(RTrim(j.TELECOPY), "3125550101") << "the cell phone, its leading 1 dropped, is \"Other\"";
  // What has no field of its own is joined with "; " in the comment lines, here the e-mail address
  // and then the country.
  EXPECT_EQ(RTrim(j.COMMENT1), "joerg@example.com; Deutschland");
  EXPECT_EQ(RTrim(j.COMMENT2), "Met at the fair");
  EXPECT_EQ(RTrim(j.COMMENT3), "Asked for the catalogue");
  const NameRecord& k = cards[1];
  EXPECT_EQ(RTrim(k.NAME), "Kim Lee");
  EXPECT_EQ(RTrim(k.TELECOPY), "8005550166");
  EXPECT_EQ(RTrim(k.BEEPER), "5550177");
  // The message shows the name in UTF-8, though the record holds it in code page 437. A card that
  // loses its picture is still stored, and counts among both the stored and the cut.
  EXPECT_NE(w.err().find("line 1: card \"J\xC3\xB6rg M\xC3\xBCller\": cut: a picture, sound or key left out"),
            std::string::npos)
      << w.err();
  EXPECT_NE(w.err().find("2 read: 2 stored (1 of them cut), 0 skipped, 0 refused; 2 cards added"), std::string::npos)
      << w.err();
}

TEST(CardImport, TakesAMailClientsVcard30) {
  ExchangeWorld w;
  ASSERT_EQ(w.Import(Fixture("mail-3.0.vcf")), 0) << w.err();
  const auto cards = w.Cards();
  ASSERT_EQ(cards.size(), 1u);
  const NameRecord& c = cards[0];
  EXPECT_EQ(RTrim(c.NAME), "Dr. John Smith");
  EXPECT_EQ(RTrim(c.EXT), "Smith");
  // The parts of the organisation are joined with a comma and a blank.
  EXPECT_EQ(RTrim(c.BUSINESS), "Acme Corp, Research");
  EXPECT_EQ(RTrim(c.SUITE), "Suite 400");
  EXPECT_EQ(RTrim(c.STREET), "233 S. Wacker Dr.");
  EXPECT_EQ(RTrim(c.CITY), "Chicago");
  EXPECT_EQ(c.STATE, "IL");
  EXPECT_EQ(RTrim(c.ZIP), "606066306");
  EXPECT_EQ(c.GROUP, "C") << "CATEGORIES Business is the description of group C";
  EXPECT_EQ(RTrim(c.WORK), "3125550142");
  EXPECT_EQ(RTrim(c.FAX), "3125550143");
  EXPECT_EQ(RTrim(c.TELECOPY), "7735550177");
  EXPECT_EQ(RTrim(c.COMMENT1), "john.smith@acme.example; jsmith@home.example; USA");
  EXPECT_EQ(RTrim(c.COMMENT2), "Chief Scientist; https://acme.example");
  EXPECT_EQ(RTrim(c.COMMENT3), "Prefers e-mail, not calls. Met him at the");
  // The import succeeds even though text was lost, so this message is what tells the user of it.
  EXPECT_NE(w.err().find("cut: comments cut to three lines of 50 characters"), std::string::npos) << w.err();
}

TEST(CardImport, TakesTheFirstOfEachKindFromAVcard40) {
  ExchangeWorld w;
  ASSERT_EQ(w.Import(Fixture("several-4.0.vcf")), 0) << w.err();
  const auto cards = w.Cards();
  ASSERT_EQ(cards.size(), 1u);
  const NameRecord& c = cards[0];
  EXPECT_EQ(RTrim(c.NAME), "Mary Van Dyke");
  EXPECT_EQ(RTrim(c.EXT), "Van Dyke");
  EXPECT_EQ(RTrim(c.BUSINESS), "Van Dyke & Sons");
  EXPECT_EQ(RTrim(c.STREET), "12 Elm Street") << "the first address";
  EXPECT_EQ(RTrim(c.ZIP), "62704");
  EXPECT_EQ(RTrim(c.WORK), "5555550100") << "the first work phone";
  EXPECT_EQ(RTrim(c.HOME), "5555550111");
  EXPECT_EQ(RTrim(c.FAX), "5550180");
  // +44-20-7946-0958 has 12 digits. The number fields take 7 or 10, or 11 when the first is a 1
  // that can be dropped.
  EXPECT_EQ(RTrim(c.TELECOPY), "") << "the cell phone does not fit, and goes to the comments";
  EXPECT_EQ(RTrim(c.COMMENT1), "mary@vandyke.example; mary.vd@mail.example");
  EXPECT_EQ(RTrim(c.COMMENT2), "m@short.example; Cell +44-20-7946-0958");
  EXPECT_EQ(RTrim(c.COMMENT3), "Work +1-555-555-0199");
}

TEST(CardImport, PutsEachPropertyInItsPlace) {
  struct Case {
    const char* what;
    std::string properties;
    // A pointer to the member under test, so that one loop can check any text field. A case looks
    // at this field alone; a card whose data lands in two places needs two cases, as with the
    // region that is no state.
    std::string NameRecord::*field;
    std::string value;
  };
  // The expected values show the field widths: a name of 40 characters is cut to 35, and the
  // surname key made from "García,López" to the 10 of "García Lóp". Of the 11-digit phones, 1
  // (312) 555-1234 loses its leading 1 and fits, while +49 89 1234567 starts with a 4 and goes to
  // the comments. A fax or pager type outranks home or work, and cell outranks work. Group
  // descriptions match in any case, so "family" gives group A. The key " O'Brien" keeps the blank
  // after the colon.
  const Case cases[] = {
      {"no FN: the name from N", "N:Smith;John;Q.;Mr.;Jr.\r\n", &NameRecord::NAME, "Mr. John Q. Smith Jr."},
      {"neither FN nor N: the organisation", "ORG:Acme;Sales\r\n", &NameRecord::NAME, "Acme, Sales"},
      {"only an e-mail address", "EMAIL:who@example.com\r\n", &NameRecord::NAME, "who@example.com"},
      {"the surname key is the family name of N", "FN:John Smith Jr.\r\nN:Smith;John;;;Jr.\r\n",
       &NameRecord::EXT, "Smith"},
      {"never with the prefix or suffix", "FN:Mr. John Doe Sr.\r\nN:Doe;John;Richter,James;Mr.;Sr.\r\n",
       &NameRecord::EXT, "Doe"},
      {"a family name of several parts", "FN:Ana Garc\xC3\xAD" "a\r\nN:Garc\xC3\xAD" "a,L\xC3\xB3pez;Ana;;;\r\n",
       &NameRecord::EXT, "Garc\xA1" "a L\xA2p"},
      {"a \"*\" in FN is no part of the name", "FN:Bea *Quote\r\n", &NameRecord::NAME, "Bea Quote"},
      {"without N it gives the surname key", "FN:Bea *Quote\r\n", &NameRecord::EXT, "Quote"},
      {"the exchange's own surname key wins", "FN:Anne O'Brien-Smythe\r\nN:O'Brien-Smythe;Anne;;;\r\n"
                                              "X-PELM-EXT: O'Brien\r\n",
       &NameRecord::EXT, " O'Brien"},
      {"a name longer than its field", "FN:" + std::string(40, 'n') + "\r\n", &NameRecord::NAME,
       std::string(35, 'n')},
      {"a state by its name", "FN:A\r\nADR:;;1 Main St;Albany;New York;12207;\r\n", &NameRecord::STATE, "NY"},
      {"a state in small letters", "FN:A\r\nADR:;;1 Main St;Springfield;il;62704;\r\n", &NameRecord::STATE, "IL"},
      {"a region that is no state goes to the comments",
       "FN:A\r\nADR:;;Marienplatz 1;M\xC3\xBCnchen;Bayern;80331;Germany\r\n", &NameRecord::COMMENT1,
       "Bayern; Germany"},
      {"and leaves the state blank", "FN:A\r\nADR:;;Marienplatz 1;M\xC3\xBCnchen;Bayern;80331;Germany\r\n",
       &NameRecord::STATE, ""},
      {"a zip that is no US zip goes to the comments", "FN:A\r\nADR:;;10 Downing St;London;;SW1A 2AA;UK\r\n",
       &NameRecord::COMMENT1, "Zip SW1A 2AA; UK"},
      {"a nine-digit zip", "FN:A\r\nADR:;;x;y;;60601-1234;\r\n", &NameRecord::ZIP, "606011234"},
      {"a post office box beside the extended address", "FN:A\r\nADR:PO Box 7;Floor 2;x;y;;;\r\n",
       &NameRecord::SUITE, "Floor 2, PO Box 7"},
      {"an 11-digit phone with a leading 1 loses it", "FN:A\r\nTEL;TYPE=work:1 (312) 555-1234\r\n",
       &NameRecord::WORK, "3125551234"},
      {"a phone of another length goes to the comments", "FN:A\r\nTEL;TYPE=home:+49 89 1234567\r\n",
       &NameRecord::COMMENT1, "Home +49 89 1234567"},
      {"a second phone of a kind goes to the comments",
       "FN:A\r\nTEL;TYPE=home:555-0001\r\nTEL;TYPE=home:555-0002\r\n", &NameRecord::COMMENT1, "Home 555-0002"},
      {"a pager is the beeper", "FN:A\r\nTEL;TYPE=pager:555-0003\r\n", &NameRecord::BEEPER, "5550003"},
      {"a modem", "FN:A\r\nTEL;TYPE=x-modem:555-0004\r\n", &NameRecord::MODEM, "5550004"},
      {"a phone of no kind is \"Other\"", "FN:A\r\nTEL:555-0005\r\n", &NameRecord::TELECOPY, "5550005"},
      {"a cell phone when \"Other\" is taken", "FN:A\r\nTEL:555-0005\r\nTEL;TYPE=cell:555-0006\r\n",
       &NameRecord::COMMENT1, "Cell 555-0006"},
      {"a work fax is a fax", "FN:A\r\nTEL;TYPE=WORK;TYPE=FAX:555-0007\r\n", &NameRecord::FAX, "5550007"},
      {"and so in bare types", "FN:A\r\nTEL;WORK;FAX:555-0007\r\n", &NameRecord::FAX, "5550007"},
      {"a home pager is the beeper", "FN:A\r\nTEL;TYPE=\"home,pager\":555-0008\r\n", &NameRecord::BEEPER,
       "5550008"},
      {"a work cell phone is \"Other\"", "FN:A\r\nTEL;TYPE=cell;TYPE=work:555-0009\r\n", &NameRecord::TELECOPY,
       "5550009"},
      {"the exchange's own group letter", "FN:A\r\nX-PELM-GROUP:c\r\n", &NameRecord::GROUP, "c"},
      {"a category that describes no group", "FN:A\r\nCATEGORIES:Golf,Family\r\n", &NameRecord::COMMENT1, "Golf"},
      {"the first category that describes a group", "FN:A\r\nCATEGORIES:Golf,family\r\n", &NameRecord::GROUP,
       "A"},
      {"a birthday and a title", "FN:A\r\nBDAY:19650401\r\nTITLE:Editor\r\n", &NameRecord::COMMENT1,
       "Birthday 19650401; Editor"},
      {"a note flows into the lines left", "FN:A\r\nEMAIL:a@b.c\r\nNOTE:one\\ntwo\\nthree\r\n",
       &NameRecord::COMMENT2, "one two three"},
  };
  for (const Case& c : cases) {
    // A new directory for each case keeps cards of earlier cases out of the count and out of the
    // check for duplicates.
    ExchangeWorld w;
    ASSERT_EQ(w.ImportText(Card(c.properties), "in.vcf"), 0) << c.what << "\n" << w.err();
    const auto cards = w.Cards();
    ASSERT_EQ(cards.size(), 1u) << c.what << "\n" << w.err();
    // Trailing blanks are trimmed before the comparison, so an expected "" means a field left
    // blank; leading blanks still count.
    EXPECT_EQ(RTrim(cards[0].*c.field), c.value) << c.what;
  }
}

TEST(CardImport, RefusesACardWithoutAName) {
  ExchangeWorld w;
  // The first card has no FN, N, ORG or EMAIL, so nothing is left to take a name from. Refusing it
  // neither fails the import nor holds back the card after it.
  ASSERT_EQ(w.ImportText(Card("TEL:555-1234\r\n") + Card("FN:Kept\r\n"), "in.vcf"), 0);
  EXPECT_EQ(w.Cards().size(), 1u);
  EXPECT_NE(w.err().find("line 1: card: refused: no name"), std::string::npos) << w.err();
}

TEST(CardImport, AFileThatCannotBeReadStoresNothing) {
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  };
  const Case cases[] = {
      {"the file ends inside a card", Card("FN:Sound\r\n") + Crlf({"BEGIN:VCARD", "VERSION:3.0", "FN:Cut off"}),
       "line 7: the file ends inside the card begun at line 5; nothing was imported"},
      {"text between the cards", Card("FN:Sound\r\n") + "Regards, Bob\r\n" + Card("FN:Other\r\n"),
       "line 5: \"Regards, Bob\" stands outside every card; nothing was imported"},
  };
  for (const Case& c : cases) {
    ExchangeWorld w;
    EXPECT_EQ(w.ImportText(c.file, "in.vcf"), 1) << c.what;
    EXPECT_NE(w.err().find(c.message), std::string::npos) << c.what << "\n" << w.err();
    // The sound card read before the error must not be stored either: the import takes the whole
    // file or nothing.
    EXPECT_TRUE(w.Cards().empty()) << c.what;
  }
}

TEST(CardImport, ALineThatIsNoPropertyIsPassedOverAndCounted) {
  ExchangeWorld w;
  // Inside a card an unreadable line costs only itself, unlike stray text between cards, which
  // fails the whole file.
  ASSERT_EQ(w.ImportText(Card("FN:Kept\r\nthis is no property\r\n"), "in.vcf"), 0);
  EXPECT_EQ(w.Cards().size(), 1u);
  EXPECT_NE(w.err().find("cut: a line that could not be read was left out"), std::string::npos) << w.err();
}

TEST(CardImport, ASecondImportStoresNothingTwice) {
  ExchangeWorld w;
  for (const char* f : {"phone-2.1.vcf", "mail-3.0.vcf", "several-4.0.vcf"}) ASSERT_EQ(w.Import(Fixture(f)), 0);
  // Two cards from the phone and one from each of the other files.
  ASSERT_EQ(w.Cards().size(), 4u);
  // The phone's cards have no UID: they are known by every field.
  for (const char* f : {"phone-2.1.vcf", "mail-3.0.vcf", "several-4.0.vcf"}) {
    // Some of these cards were cut when first stored. Without a UID a card is recognised only if
    // the second reading converts and cuts it to the same fields.
    ASSERT_EQ(w.Import(Fixture(f)), 0);
    EXPECT_NE(w.err().find("0 cards added"), std::string::npos) << f << "\n" << w.err();
  }
  EXPECT_EQ(w.Cards().size(), 4u);
}

}  // namespace
}  // namespace pelm

// pelm --search TEXT: the cards, then the entries, holding TEXT in a text
// field whatever its letter case and accents, TEXT taken literally; the
// plain lines, the tab-separated fields and mutt's query form.
#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "commands/fixture.h"
#include "commands/folding.h"
#include "commands/mail_addresses.h"
#include "engine/scratch_dir.h"

namespace pelm::testing {
namespace {

constexpr const char* kNow = "2026-12-22T09:05";

class Search : public ::testing::Test {
 protected:
  Search() {
    WriteFixtureCalendar();
    WriteFixtureCards();
  }
  Ran Find(std::vector<std::string> options) {
    options.insert(options.begin(), "--search");
    return RunCommand(kNow, options);
  }
  ScratchDir dir;
};

// The names of what a search finds, in the order printed: the first
// column of the tab-separated form (the name for a card, the event for an
// entry).
std::vector<std::string> Names(const Ran& ran) {
  std::vector<std::string> names;
  std::istringstream lines(ran.out);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    names.push_back(f.at(0) == "card" ? f.at(1) : f.at(6));
  }
  return names;
}

TEST_F(Search, PrintsCardsInNameOrderThenEntriesInDateOrder) {
  const Ran ran = Find({"muller"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  // A card's name, its first number as the card shows it and its city; an
  // entry's date, time and event.
  EXPECT_EQ(ran.out, Lines({
                         Row({{1, "José Müller"}, {38, "(312) 555-1234"}, {56, "München"}}),
                         Row({{1, "MARIA MULLER"}, {56, "Berlin"}}),
                         Row({{1, "Dec  22,  2026"}, {30, "Market at the Müllerplatz"}}),
                         Row({{1, "Dec  22,  2026"}, {17, "12:00 P. M."}, {30, "Lunch with José Müller"}}),
                     }));
  const Ran tsv = Find({"muller", "--tsv"});
  EXPECT_EQ(ReadTsv(tsv.out), Lines({
                                  "type|name|phone|city|date|time|event",
                                  "card|José Müller|(312) 555-1234|München|||",
                                  "card|MARIA MULLER||Berlin|||",
                                  "entry||||2026-12-22||Market at the Müllerplatz",
                                  "entry||||2026-12-22|12:00|Lunch with José Müller",
                              }));

  // The first number in the order Work, Home, Fax, Modem, Other, Beeper:
  // a seven-digit one under the last eight places of a ten-digit one.
  EXPECT_EQ(Find({"Anne", "--cards"}).out, Row({{1, "Anne Crème"}, {43, "555─1234"}, {56, "Lyon"}}) + "\n");
  EXPECT_EQ(ReadTsv(Find({"Anne", "--tsv"}).out),
            Lines({"type|name|phone|city|date|time|event", "card|Anne Crème|555-1234|Lyon|||"}));
}

TEST_F(Search, IgnoresCaseAndAccentsAndLimitsToCardsOrEntries) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> found;
  };
  const std::vector<std::string> muller = {"José Müller", "MARIA MULLER", "Market at the Müllerplatz",
                                           "Lunch with José Müller"};
  const Case cases[] = {
      {{"muller"}, muller},
      {{"MÜLLER"}, muller},
      {{"Müller"}, muller},
      {{"crème"}, {"Anne Crème"}},
      {{"CREME"}, {"Anne Crème"}},
      {{"sohne"}, {"José Müller"}},       // the business: "Söhne"
      {{"munchen"}, {"José Müller"}},     // the city
      {{"x-RAYS"}, {"Dentist"}},          // an entry's comment
      {{"springfield"}, {"Carl Plain"}},  // a card's city
      {{"muller", "--cards"}, {"José Müller", "MARIA MULLER"}},
      {{"muller", "--entries"}, {"Market at the Müllerplatz", "Lunch with José Müller"}},
      {{"muller", "--cards", "--entries"}, muller},
      // A text is sought within one field, never across two.
      {{"MüllerMüller"}, {}},
      // Pattern and quote characters are themselves.
      {{"%"}, {"Bob Percent"}},
      {{"_"}, {"Bob Percent"}},
      {{"'"}, {"Bob Percent"}},
      {{"\"Double\""}, {"Bob Percent"}},
      {{"' OR 1=1 --"}, {}},
      {{"zebra"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front());
    std::vector<std::string> options = c.options;
    options.push_back("--tsv");
    const Ran ran = Find(options);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(Names(ran), c.found);
  }
  // Nothing found: nothing at all, or the header alone.
  EXPECT_EQ(Find({"zebra"}).out, "");
  EXPECT_EQ(Find({"zebra", "--tsv"}).out, "type\tname\tphone\tcity\tdate\ttime\tevent\n");
}

// The folding itself: ICU's, also for what no card of the fixture holds.
TEST(Folding, FoldsCaseAndAccentsAsIcuDoes) {
  const commands::Folding folding;
  EXPECT_EQ(folding.FoldText("MÜLLER Crème Straße Æsop ñ"), "muller creme strasse aesop n");
  std::string folded;
  folding.AppendFolded(folded, platform::Utf8ToCp437("MÜLLER Crème Straße Æsop ñ"));
  EXPECT_EQ(folded, "muller creme strasse aesop n") << "a record's text folds as the same text of the command line";
}

// mutt's query_command output, read as mutt's manual ("External Address
// Queries") describes it: a first line that is a message, then one match a
// line, "address TAB name TAB other information".
struct MuttQuery {
  std::string message;
  std::vector<std::array<std::string, 3>> matches;
};

MuttQuery ReadMuttQuery(const std::string& output) {
  MuttQuery q;
  std::istringstream lines(output);
  std::getline(lines, q.message);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string part; std::getline(parts, part, '\t');) fields.push_back(part);
    EXPECT_TRUE(fields.size() == 2 || fields.size() == 3) << line;
    EXPECT_NE(fields.at(0).find('@'), std::string::npos) << "an address first: " << line;
    fields.resize(3);
    q.matches.push_back({fields[0], fields[1], fields[2]});
  }
  return q;
}

TEST_F(Search, MuttListsTheAddressesOfTheCardsFound) {
  Ran ran = Find({"e", "--mutt"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  MuttQuery q = ReadMuttQuery(ran.out);
  EXPECT_EQ(q.message, "pelm: 4 matches");
  // Each address once a card, the note its city or else its business.
  const std::vector<std::array<std::string, 3>> all = {
      {"anne@example.fr", "Anne Crème", "Lyon"},
      {"bob@juice.example", "Bob Percent", "100% Pure_Juice 'Quoted' \"Double\""},
      {"jose@example.com", "José Müller", "München"},
      {"J.Mueller@Example.org", "José Müller", "München"},
  };
  EXPECT_EQ(q.matches, all);

  ran = Find({"MÜLLER", "--mutt", "--cards"});
  q = ReadMuttQuery(ran.out);
  EXPECT_EQ(q.message, "pelm: 2 matches");
  EXPECT_EQ(q.matches.size(), 2u);

  // Found, but without an address, or not found: the message alone, and
  // status 1, as mutt expects of a query that found nothing.
  for (const char* text : {"Plain", "zebra"}) {
    ran = Find({text, "--mutt"});
    EXPECT_EQ(ran.status, 1) << text;
    EXPECT_EQ(ran.out, "pelm: no matches\n") << text;
  }
}

TEST(MailAddresses, FindsEachAddressOnce) {
  struct Case {
    const char* text;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"ann@example.com; Bob.Smith+work@mail.example.org", {"ann@example.com", "Bob.Smith+work@mail.example.org"}},
      {"Write to ann@example.com.", {"ann@example.com"}},
      {"ann@example.com ANN@EXAMPLE.COM", {"ann@example.com"}},
      {"<ann@example.com>, (bob@example.net)", {"ann@example.com", "bob@example.net"}},
      {"no address @ all, nor ann@localhost or @example.com", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(commands::MailAddresses(c.text), c.found) << c.text;
}

}  // namespace
}  // namespace pelm::testing

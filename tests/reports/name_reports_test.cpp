// The name reports printed into LPT1.PRN and compared byte for byte: the
// rolodex cards, the mailing labels, the alphabetized listing with its
// pages and the dump; then what every report shares - Esc between two
// cards, Esc in the "Select Items" box, the "Printer malfunction" box at
// the report's place, and the index "AssocName" on every way out.
#include "reports/name_reports.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/text.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/keys.h"
#include "reports/printer_files.h"
#include "store/schema.h"
#include "support/world.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using platform::Attr;
using platform::Key;
using testing::Page;

constexpr int kNames = store::kNamesChannel;
const std::string kLine = "\xC4";  // code 196

// A headless console that tells a test of each look at the keyboard, so the
// test can read the screen while a report prints. Keys of the script are
// read by those looks as by any other, unless the test keeps them for the
// waits.
class WatchedConsole : public platform::HeadlessConsole {
 public:
  std::function<void()> on_poll;
  bool polls_read_keys = true;

 protected:
  std::optional<platform::Key> TryReadKey() override {
    if (on_poll) on_poll();
    if (!polls_read_keys) return std::nullopt;
    return HeadlessConsole::TryReadKey();
  }
};

// --- Cards -------------------------------------------------------------------------

// A field set to a text, blank padded to the field's width.
void Put(std::string& field, std::string_view text) { field = Pad(text, static_cast<int>(field.size())); }

store::NameRecord Card(std::string_view name, std::string_view ext = "", std::string_view group = " ",
                       std::string_view zip = "") {
  store::NameRecord r;
  Put(r.NAME, name);
  Put(r.EXT, ext);
  Put(r.GROUP, group);
  Put(r.ZIP, zip);
  return r;
}

const std::string kBusiness = "Jones and Daughters Consulting Engineers Inc";  // 44 characters

// Every field filled; the fax of zeros prints blank.
store::NameRecord FullCard() {
  store::NameRecord r = Card("Mary Ann Jones", "Jones", "B", "606011234");
  Put(r.BUSINESS, kBusiness);
  Put(r.STREET, "12 Elm St");
  Put(r.SUITE, "Suite 4");
  Put(r.CITY, "Chicago");
  Put(r.STATE, "IL");
  Put(r.WORK, "3125551234");
  Put(r.HOME, "5551234");
  Put(r.FAX, "0000000");
  Put(r.MODEM, "3125550000");
  Put(r.TELECOPY, "3125551111");
  Put(r.BEEPER, "5559999");
  Put(r.COMMENT1, "likes tea");
  Put(r.COMMENT3, "third");
  return r;
}
// No business, suite or city, and a zip of 7 digits.
store::NameRecord SparseCard() { return Card("Al Bee", "Bee", "A", "6060123"); }
// A business but no suite, and no zip.
store::NameRecord NoZipCard() {
  store::NameRecord r = Card("Cy Dee", "Dee", "C");
  Put(r.BUSINESS, "Acme");
  Put(r.STREET, "1 Main");
  Put(r.CITY, "Gary");
  Put(r.STATE, "IN");
  return r;
}

// The phone forms.
const std::string kTenDigits = "(312) 555-1234  ";
const std::string kSeven1234 = "     555" + kLine + "1234   ";
const std::string kNoPhone = Blanks(16);

class NameReportTest : public ::testing::Test {
 protected:
  NameReportTest() : console_(new WatchedConsole), world_({}, std::unique_ptr<WatchedConsole>(console_)) {}

  testing::PrinterSetting printer;  // LPT1.PRN in the test's directory

  WatchedConsole& con() { return *console_; }
  Context& ctx() { return world_.ctx(); }

  void Add(const std::vector<store::NameRecord>& cards) {
    for (const auto& c : cards) store::Insert(ctx().isam, kNames, c);
  }

  // Runs a report; true when it was still waiting for a key when the key
  // script ran out. Another index is selected first, so that the test sees
  // which one the report leaves.
  bool Run(void (*report)(Context&)) {
    ctx().isam.SetIndex(kNames, "Grouping");
    try {
      report(ctx());
    } catch (const platform::KeyScriptExhausted&) {
      return true;
    }
    return false;
  }

  void Press(const std::vector<platform::Key>& keys) {
    for (const platform::Key& key : keys) con().Key(key);
  }

  std::vector<Page> Printed() { return testing::PagesOf(testing::PrintedText("LPT1.PRN")); }
  bool NothingPrinted() { return !platform::FileExists("LPT1.PRN") || testing::PrintedText("LPT1.PRN").empty(); }

  bool AreaBlank(int top, int left, int bottom, int right) {
    for (int row = top; row <= bottom; ++row)
      for (int col = left; col <= right; ++col)
        if (con().GetCell(row, col).ch != ' ' || con().GetCell(row, col).attr != Attr(14, 1)) return false;
    return true;
  }
  bool ReportBoxBlank() { return AreaBlank(10, 40, 20, 80); }

  std::string Index() { return ctx().isam.GetIndex(kNames); }
  const std::filesystem::path& dir() const { return world_.dir(); }

 private:
  WatchedConsole* console_;
  testing::World world_;
};

const std::vector<Key> kAllGroups = {k::F(1), k::F(1)};

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// --- Rolodex cards -----------------------------------------------------------------------

TEST(NameLayouts, RolodexCardColumns) {
  const std::vector<std::string> full = {
      "  " + Pad("Mary Ann Jones", 35),
      "  " + kBusiness.substr(0, 35),
      "  " + Pad("12 Elm St", 30),
      "  " + Pad("Suite 4", 30),
      "  Chicago,    IL   60601-1234",
      "",
      "  Home " + kSeven1234 + "  Modem  (312) 555-0000  ",
      "  Work " + kTenDigits + "  Other  (312) 555-1111  ",
      "  Fax  " + kNoPhone + "  Beeper " + "     555" + kLine + "9999   ",
      "",
      "  likes tea",
      "  ",
      "  third",
      "", "", "", "", "",
  };
  EXPECT_EQ(RolodexCardLines(FullCard()), full);

  // No city: no comma. A 7-digit zip prints empty, no zip as 15 blanks.
  std::vector<std::string> sparse = RolodexCardLines(SparseCard());
  ASSERT_EQ(sparse.size(), 18u);
  EXPECT_EQ(sparse[4], Blanks(10));
  EXPECT_EQ(sparse[6], "  Home " + kNoPhone + "  Modem  " + kNoPhone);
  EXPECT_EQ(RolodexCardLines(NoZipCard())[4], "  Gary,    IN   " + Blanks(15));
}

TEST_F(NameReportTest, RolodexCardsRunOnInSurnameOrder) {
  Add({FullCard(), NoZipCard(), SparseCard()});
  Press(kAllGroups);
  ASSERT_FALSE(Run(RolodexCards));
  const std::vector<Page> expected = {
      Joined({RolodexCardLines(SparseCard()), RolodexCardLines(NoZipCard()), RolodexCardLines(FullCard())})};
  EXPECT_EQ(Printed(), expected) << "no form feed anywhere";
  EXPECT_EQ(Index(), "AssocName");
  EXPECT_TRUE(ReportBoxBlank());
}

// --- Mailing labels ----------------------------------------------------------------------

TEST(NameLayouts, MailingLabelsTakeSixLines) {
  struct Case {
    const char* what;
    store::NameRecord card;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"every line", FullCard(),
       {" " + Pad("Mary Ann Jones", 35), " " + Pad(kBusiness, 45), " " + Pad("12 Elm St", 30),
        " " + Pad("Suite 4", 30), " Chicago, IL   60601-1234", ""}},
      {"no business, no suite, 7-digit zip", SparseCard(),
       {" " + Pad("Al Bee", 35), " " + Blanks(30), " , " + Blanks(5), "", "", ""}},
      {"no suite, no zip", NoZipCard(),
       {" " + Pad("Cy Dee", 35), " " + Pad("Acme", 45), " " + Pad("1 Main", 30), " Gary, IN   " + Blanks(15),
        "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(MailingLabelLines(c.card), c.lines) << c.what;
}

TEST_F(NameReportTest, MailingLabelsInZipOrderForTheRange) {
  Add({FullCard(), SparseCard(), NoZipCard(),
       Card("Out Of Range", "", "D", "00001")});
  con().Keys({Key::Char('A'), Key::Char('C')});
  ASSERT_FALSE(Run(MailingLabels));
  // Blank zips first, then by the digits.
  const std::vector<Page> expected = {
      Joined({MailingLabelLines(NoZipCard()), MailingLabelLines(FullCard()), MailingLabelLines(SparseCard())})};
  EXPECT_EQ(Printed(), expected);
  EXPECT_EQ(Index(), "AssocName");
  EXPECT_TRUE(ReportBoxBlank());
}

// --- Alphabetized listing -------------------------------------------------------------------

std::vector<std::string> Heading(const std::string& letter) {
  return {"", Blanks(31) + "Listings  - " + letter + "'s", Blanks(7) + "Name :" + Blanks(36) + "Numbers :",
          Blanks(7) + Repeat(196, 35) + Blanks(7) + Repeat(196, 23), ""};
}

TEST(NameLayouts, ListingHeadingAndEntry) {
  EXPECT_EQ(ListingHeadingLines("A"), Heading("A"));
  EXPECT_EQ(ListingHeadingLines("")[1], Blanks(31) + "Listings  - 's");
  const std::vector<std::string> entry = {
      Blanks(7) + Pad("Mary Ann Jones", 35) + Blanks(7) + kSeven1234 + "   Home",
      Blanks(7) + kBusiness.substr(0, 41) + " " + kTenDigits + "   Work",
      "",
  };
  EXPECT_EQ(ListingEntryLines(FullCard()), entry);
}

store::NameRecord Listed(const std::string& name, const std::string& ext, const std::string& group) {
  return Card(name, ext, group);
}

TEST_F(NameReportTest, ListingOfGroupsAToCWithAPagePerLetter) {
  const auto adams = Listed("Ann Adams", "Adams", "A");
  const auto ames = Listed("Bob Ames", "Ames", "D");
  const auto baker = Listed("Cy Baker", "Baker", "B");
  const auto brown = Listed("Di Brown", "brown", "C");  // a small letter: still the B page
  const auto cole = Listed("Ed Cole", "Cole", " ");
  const auto dunn = Listed("Fay Dunn", "Dunn", "C");
  Add({dunn, cole, brown, baker, ames, adams});
  con().Keys({Key::Char('A'), Key::Char('C')});
  ASSERT_FALSE(Run(AlphaListing));
  const std::vector<Page> expected = {
      Joined({Heading("A"), ListingEntryLines(adams)}),
      Joined({Heading("B"), ListingEntryLines(baker), ListingEntryLines(brown)}),
      Joined({Heading("D"), ListingEntryLines(dunn)}),
      {},
  };
  EXPECT_EQ(Printed(), expected);
  EXPECT_EQ(Index(), "AssocName");
  EXPECT_TRUE(ReportBoxBlank());
}

TEST_F(NameReportTest, ListingAfterABlankFirstKeyHasNoLetterPages) {
  const auto unkeyed = Listed("Zed Null", "", "A");
  const auto adams = Listed("Ann Adams", "Adams", "A");
  const auto baker = Listed("Cy Baker", "Baker", "B");
  Add({baker, adams, unkeyed});
  Press(kAllGroups);
  ASSERT_FALSE(Run(AlphaListing));
  const std::vector<Page> expected = {
      Joined({Heading(""), ListingEntryLines(unkeyed), ListingEntryLines(adams), ListingEntryLines(baker)}),
      {},
  };
  EXPECT_EQ(Printed(), expected);
}

// The first heading's letter is that of the first card printed, not of
// the first card of the table outside the range; a blank key there still
// turns the letter pages off.
TEST_F(NameReportTest, ListingTakesItsFirstLetterFromTheFirstCardPrinted) {
  const auto adams = Listed("Ann Adams", "Adams", "A");
  const auto unkeyed = Listed("Zed Null", "", "C");
  const auto baker = Listed("Cy Baker", "Baker", "B");
  const auto cole = Listed("Di Cole", "Cole", "B");
  Add({adams, baker, cole});
  con().Keys({Key::Char('B'), Key::Char('B')});
  ASSERT_FALSE(Run(AlphaListing));
  EXPECT_EQ(Printed(), (std::vector<Page>{Joined({Heading("B"), ListingEntryLines(baker)}),
                                          Joined({Heading("C"), ListingEntryLines(cole)}),
                                          {}}));

  // A range without a card in it: the heading has no letter.
  std::filesystem::remove("LPT1.PRN");
  con().Keys({Key::Char('Z'), Key::Char('Z')});
  ASSERT_FALSE(Run(AlphaListing));
  EXPECT_EQ(Printed(), (std::vector<Page>{Heading(""), {}}));

  // The first card printed has a blank key: no letter pages.
  std::filesystem::remove("LPT1.PRN");
  Add({unkeyed});
  con().Keys({Key::Char('B'), Key::Char('C')});
  ASSERT_FALSE(Run(AlphaListing));
  EXPECT_EQ(Printed(), (std::vector<Page>{Joined({Heading(""), ListingEntryLines(unkeyed),
                                                  ListingEntryLines(baker), ListingEntryLines(cole)}),
                                          {}}));
}

TEST_F(NameReportTest, ListingStartsAPageOnceAPagePasses58Lines) {
  // 19 cards of one letter: 5 + 18 * 3 = 59 lines pass the limit, so the
  // 19th card goes on a second page under the same heading.
  std::vector<store::NameRecord> cards;
  for (int i = 1; i <= 19; ++i) {
    const std::string key = "Key" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    cards.push_back(Listed("Name " + key, key, "A"));
  }
  Add(cards);
  Press(kAllGroups);
  ASSERT_FALSE(Run(AlphaListing));
  std::vector<std::string> first = Heading("K");
  for (int i = 0; i < 18; ++i) first = Joined({first, ListingEntryLines(cards[i])});
  const std::vector<Page> expected = {first, Joined({Heading("K"), ListingEntryLines(cards[18])}), {}};
  EXPECT_EQ(Printed(), expected);
}

TEST_F(NameReportTest, ListingOfAnEmptyTableIsItsHeading) {
  Press(kAllGroups);
  ASSERT_FALSE(Run(AlphaListing));
  EXPECT_EQ(Printed(), (std::vector<Page>{Heading(""), {}}));
  EXPECT_EQ(Index(), "AssocName");
}

// --- Dump names -------------------------------------------------------------------------------

TEST(NameLayouts, SurnamePartFromTheStoredKey) {
  struct Case {
    const char* name;
    const char* ext;
    std::string part;
  };
  const Case cases[] = {
      {"Mary Ann Jones", "Jones", Pad("Jones", 26)},
      {"Anne O'Brien-Smythe", "O'Brien-Sm", Pad("O'Brien-Smythe", 30)},
      {"Mary Van Dyke", "Van Dyke", Pad("Van Dyke", 30)},
      {"John Smyth", "Smith", ""},              // the key does not occur
      {"Al Bee", "", Blanks(29)},               // ten blanks occur in the padding
      {"An Extraordinarily Long Name Indeed", "", ""},  // 35 characters: no ten blanks
      {"Jo jones", "Jones", ""},                // letter case counts
  };
  for (const Case& c : cases) EXPECT_EQ(SurnamePart(Pad(c.name, 35), Pad(c.ext, 10)), c.part) << c.name;
}

TEST(NameLayouts, DumpCardColumns) {
  const std::vector<std::string> full = {
      "",
      Blanks(18) + "Group : B",
      Blanks(13) + "First Name : " + Pad("Mary Ann Jones", 35),
      Blanks(12) + "Second Name : " + Pad(kBusiness, 45),
      Blanks(16) + "Surname : " + Pad("Jones", 26),
      Blanks(17) + "Street : " + Pad("12 Elm St", 30),
      Blanks(18) + "Suite : " + Pad("Suite 4", 30),
      "  City, State, Zip Code : Chicago, IL 60601-1234",
      "",
      Blanks(19) + "Work : " + kTenDigits + Blanks(7) + "Modem : (312) 555-0000  ",
      Blanks(19) + "Home : " + kSeven1234 + Blanks(7) + "Other : (312) 555-1111  ",
      Blanks(20) + "Fax : " + kNoPhone + Blanks(7) + "Beeper : " + "     555" + kLine + "9999   ",
      "",
      Blanks(14) + "Comment 1 : likes tea",
      Blanks(14) + "Comment 2 : ",
      Blanks(14) + "Comment 3 : third",
      "", "", "", "",
  };
  const store::NameRecord card = FullCard();
  EXPECT_EQ(DumpCardLines(card), full);
  EXPECT_EQ(card.CITY, Pad("Chicago", 20)) << "the comma is not written back";

  // No city: no comma; the zip digits as they are, whatever their count.
  EXPECT_EQ(DumpCardLines(SparseCard())[7], "  City, State, Zip Code :     6060123");
  EXPECT_EQ(DumpCardLines(NoZipCard())[7], "  City, State, Zip Code : Gary, IN ");
}

TEST_F(NameReportTest, DumpNamesThreeCardsAPage) {
  const auto fox = Card("Ed Fox", "Fox");
  Add({fox, FullCard(), NoZipCard(), SparseCard()});
  ASSERT_FALSE(Run(DumpNames));
  const std::vector<Page> expected = {
      Joined({{"", ""}, DumpCardLines(SparseCard()), DumpCardLines(NoZipCard()), DumpCardLines(fox)}),
      Joined({{"", ""}, DumpCardLines(FullCard())}),
      {},
  };
  EXPECT_EQ(Printed(), expected);
  EXPECT_EQ(Index(), "AssocName");
  EXPECT_EQ(con().KeysRead(), 0) << "no key is waited for";
}

TEST_F(NameReportTest, DumpNamesOfAnEmptyTable) {
  ASSERT_FALSE(Run(DumpNames));
  EXPECT_EQ(testing::PrintedText("LPT1.PRN"), "\r\n\r\n\f");
  EXPECT_EQ(Index(), "AssocName");
}

// --- What the four share ---------------------------------------------------------------------

struct Report {
  const char* name;
  void (*run)(Context&);
  std::vector<Key> range;  // the keys of the "Select Items" box
};

const Report kReports[] = {
    {"RolodexCards", RolodexCards, kAllGroups},
    {"MailingLabels", MailingLabels, kAllGroups},
    {"AlphaListing", AlphaListing, kAllGroups},
    {"DumpNames", DumpNames, {}},
};

TEST_F(NameReportTest, EscStopsAReportAfterTheCardBeingPrinted) {
  // The same order in all three indexes: by key, by name and by zip.
  const auto a = Card("A One", "A", "A", "10000");
  const auto b = Card("B Two", "B", "B", "20000");
  const auto c = Card("C Three", "C", "C", "30000");
  Add({c, b, a});
  for (const Report& report : kReports) {
    ASSERT_TRUE(platform::RemoveFile("LPT1.PRN") || !platform::FileExists("LPT1.PRN"));
    Press(report.range);
    // The first look at the keyboard reads the "x" (dropped), the second
    // the Esc: the second card is printed, the third is not.
    con().Keys({Key::Char('x'), k::Esc});
    ASSERT_FALSE(Run(report.run)) << report.name;
    EXPECT_EQ(con().KeysLeft(), 0u) << report.name;
    const std::string bytes = testing::PrintedText("LPT1.PRN");
    EXPECT_NE(bytes.find("A One"), std::string::npos) << report.name;
    EXPECT_NE(bytes.find("B Two"), std::string::npos) << report.name;
    EXPECT_EQ(bytes.find("C Three"), std::string::npos) << report.name;
    EXPECT_EQ(Index(), "AssocName") << report.name;
  }
}

TEST_F(NameReportTest, TheRangeReportsShowEscToAbortWhilePrinting) {
  Add({FullCard()});
  for (const Report& report : kReports) {
    if (report.range.empty()) continue;
    std::string hint;
    bool cleared = false;
    con().on_poll = [&] {
      hint = con().TextAt(19, 42, 35);
      cleared = con().TextAt(18, 42, 35) == Blanks(35) && con().GetCell(19, 42).attr == Attr(1, 15);
    };
    Press(report.range);
    ASSERT_FALSE(Run(report.run)) << report.name;
    EXPECT_EQ(hint, Pad("ESC to ABORT", 35)) << report.name;
    EXPECT_TRUE(cleared) << report.name;
    EXPECT_TRUE(ReportBoxBlank()) << report.name << " at its end";
  }
}

TEST_F(NameReportTest, EscInTheSelectItemsBoxPrintsNothing) {
  Add({FullCard()});
  for (const Report& report : kReports) {
    if (report.range.empty()) continue;
    for (const std::vector<Key>& keys : {std::vector<Key>{k::Esc}, std::vector<Key>{Key::Char('A'), k::Esc}}) {
      Press(keys);
      ASSERT_FALSE(Run(report.run)) << report.name;
      EXPECT_TRUE(NothingPrinted()) << report.name;
      EXPECT_EQ(Index(), "AssocName") << report.name;
      EXPECT_TRUE(ReportBoxBlank()) << report.name;
    }
  }
}

TEST_F(NameReportTest, ARangeWithoutCardsSendsNoJobForCardsOrLabels) {
  // A printer that fails whenever it is used: a job, even an empty one,
  // would show the failure box.
  printer.Set("|exit 1");
  Add({FullCard()});
  for (void (*report)(Context&) : {RolodexCards, MailingLabels}) {
    con().Keys({Key::Char('1'), Key::Char('Z'), Key::Char('Z')});  // 1 beeps; group Z only
    ASSERT_FALSE(Run(report));
    EXPECT_EQ(Index(), "AssocName");
    EXPECT_TRUE(ReportBoxBlank());
  }
}

TEST_F(NameReportTest, APrinterFailureShowsTheBoxAtTheReportsPlace) {
  Add({FullCard(), SparseCard()});
  con().polls_read_keys = false;  // the key is for the box
  struct Failure {
    const char* what;
    std::string printer;
  };
  const Failure failures[] = {
      {"cannot be opened", (dir() / "missing" / "LPT1.PRN").string()},
      {"fails at the end of the job", "|cat >/dev/null; exit 3"},
  };
  for (const Failure& failure : failures) {
    for (const Report& report : kReports) {
      const std::string what = std::string(report.name) + ", a printer that " + failure.what;
      const bool dump = report.range.empty();
      const int top = dump ? 14 : 15;

      // The box, waiting for its key.
      printer.Set(failure.printer);
      Press(report.range);
      ASSERT_TRUE(Run(report.run)) << what;
      EXPECT_EQ(con().TextAt(top + 1, 45, 19), "Printer malfunction") << what;
      EXPECT_EQ(con().GetCell(top + 1, 45).attr, Attr(4, 15)) << what;
      EXPECT_EQ(con().TextAt(top + 5, 45, 25), "Press any key to continue") << what;

      // Its key: the box goes, the index is back, and the next report
      // prints.
      Press(report.range);
      con().Key(Key::Char(' '));
      ASSERT_FALSE(Run(report.run)) << what;
      EXPECT_EQ(Index(), "AssocName") << what;
      EXPECT_TRUE(AreaBlank(top, 40, top + 6, 75)) << what;
      if (!dump) {
        EXPECT_TRUE(ReportBoxBlank()) << what;
      }

      printer.Set(std::nullopt);
      Press(report.range);
      ASSERT_FALSE(Run(report.run)) << what;
      EXPECT_NE(testing::PrintedText("LPT1.PRN").find("Mary Ann Jones"), std::string::npos) << what;
      ASSERT_TRUE(platform::RemoveFile("LPT1.PRN")) << what;
    }
  }
}

}  // namespace
}  // namespace pelm

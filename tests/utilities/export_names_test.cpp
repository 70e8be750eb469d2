// Export and mail merge: the columns of both files, the files byte for
// byte, the count, the blink, and what a cancelled or failed run leaves.
#include "utilities/export_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "model/text.h"
#include "names/cards.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "store/schema.h"
#include "support/bare_context.h"
#include "support/world.h"
#include "utilities/utility_box.h"
#include "utilities/utility_world.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using platform::Attr;
using platform::Key;

// Pads each value to its column width, since the records hold fixed-width text; the default group
// is a single blank, a card without a group. Other fields keep the defaults of NameRecord.
store::NameRecord Card(std::string name, std::string ext = "", std::string group = " ") {
  store::NameRecord r;
  r.NAME = Pad(name, 35);
  r.EXT = Pad(ext, 10);
  r.GROUP = Pad(group, 1);
  return r;
}

// Opened in binary so that the "\r\n" of each line is compared as written. A file that cannot be
// opened reads as "".
std::string FileText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next line runs.
void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// A full card: every column of the files has something to show.
store::NameRecord FullCard() {
  store::NameRecord r = Card("Mary Ann Jones", "Jones", "B");
  r.BUSINESS = Pad("Jones & Daughters", 45);
  r.STREET = Pad("12 Elm St", 30);
  r.SUITE = Pad("Suite 4", 30);
  r.CITY = Pad("Chicago", 20);
  r.STATE = "IL";
  r.ZIP = Pad("606011234", 9);
  r.WORK = Pad("3125551234", 10);
  r.HOME = Pad("5551234", 10);
  // A number of zeros only, and COMMENT2 left unset below, make the expected lines show empty
  // columns between filled ones.
  r.FAX = Pad("0000000", 10);
  r.COMMENT1 = Pad("likes \"tea\", not coffee", 50);
  r.COMMENT3 = Pad("third", 50);
  return r;
}

// The expected text breaks its literal after \xC4 because a hex escape takes in every hex digit
// that follows, and "1234" would become part of it.
TEST(ExportLines, EveryColumnOfBothFiles) {
  EXPECT_EQ(ExportCaptionLine(),
            "\"Group\",\"1st Name\",\"2nd Name\",\"Street Address\",\"Suite Address\",\"City\","
            "\"State\",\"Zip Code\",\"Work\",\"Home\",\"Fax\",\"Modem\",\"Other\",\"Beeper\","
            "\"Comment #1\",\"Comment #2\",\"Comment #3\"");
  // The quotes inside the comment are doubled, as readers of such files
  // take them.
  EXPECT_EQ(ExportLine(FullCard()),
            "\"B\",\"Mary Ann Jones\",\"Jones & Daughters\",\"12 Elm St\",\"Suite 4\",\"Chicago\","
            "\"IL\",\"60601-1234\",\"(312) 555-1234\",\"     555\xC4"
            "1234\",\"\",\"\",\"\",\"\",\"likes \"\"tea\"\", not coffee\",\"\",\"third\"");
  // Two columns more than the export line: the name appears as the part before the surname, the
  // surname, and then whole.
  EXPECT_EQ(MergeLine(FullCard()),
            "\"B\",\"Mary Ann \",\"Jones\",\"Mary Ann Jones\",\"Jones & Daughters\",\"12 Elm St\","
            "\"Suite 4\",\"Chicago\",\"IL\",\"60601-1234\",\"(312) 555-1234\",\"     555\xC4"
            "1234\",\"\",\"\",\"\",\"\",\"likes \"\"tea\"\", not coffee\",\"\",\"third\"");
}

// The first columns of a line, split at the commas between quotes.
std::vector<std::string> Columns(const std::string& line) {
  // Starts past the opening quote and steps over the three characters of each separator; the last
  // column drops the closing quote. For "B","IL" the separator is at 2, the next column starts at
  // 5, and 8 - 1 - 5 leaves the two letters IL. Doubled quotes stay doubled, and a field that
  // itself held the separator would be split.
  std::vector<std::string> cols;
  std::size_t at = 1;
  for (;;) {
    const std::size_t end = line.find("\",\"", at);
    cols.push_back(line.substr(at, end == std::string::npos ? line.size() - 1 - at : end - at));
    if (end == std::string::npos) return cols;
    at = end + 3;
  }
}

TEST(ExportLines, ZipGroupStateAndTheSplitOfTheName) {
  // The first five members make the card, the next three are what the export line shows of it, and
  // the last five what the merge line shows.
  struct Case {
    std::string name, ext, group, state, zip;
    std::string export_group, export_state, export_zip;
    std::string merge_group, before, surname, merge_state, merge_zip;
  };
  // The two files treat blanks differently: an empty zip is " " in the export and "" in the merge,
  // a blank group likewise, while the state is trimmed in the export and keeps its two characters
  // in the merge. The key "O'Brien-Sm" is cut at 10 characters, yet the surname runs on to the end
  // of the name.
  const Case cases[] = {
      {"Mary Ann Jones", "Jones", "B", "IL", "60601", "B", "IL", "60601", "B", "Mary Ann ", "Jones", "IL",
       "60601"},
      {"Mary Van Dyke", "Van Dyke", "a", "N", "", "a", "N", " ", "a", "Mary ", "Van Dyke", "N ", ""},
      {"Anne O'Brien-Smythe", "O'Brien-Sm", " ", "", "606011234", " ", "", "60601-1234", "", "Anne ",
       "O'Brien-Smythe", "  ", "60601-1234"},
      // A key that is not in the name: the whole name, no surname part.
      {"John Smith", "Smyth", "C", "", "", "C", "", " ", "C", "John Smith", "", "  ", ""},
      // A blank key is found at the blanks after the name.
      {"Lee Kim", "", "C", "", "", "C", "", " ", "C", "Lee Kim", "", "  ", ""},
      // Zips of other lengths are written as they are.
      {"Odd Zip", "", "C", "", "1234", "C", "", "1234", "C", "Odd Zip", "", "  ", "1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::NameRecord r = Card(c.name, c.ext, c.group);
    r.STATE = Pad(c.state, 2);
    r.ZIP = Pad(c.zip, 9);
    const std::vector<std::string> e = Columns(ExportLine(r));
    // Stops here on a wrong count, as the indexing below would otherwise run past the end of the
    // vector.
    ASSERT_EQ(e.size(), 17u);
    EXPECT_EQ(e[0], c.export_group);
    EXPECT_EQ(e[1], c.name);
    EXPECT_EQ(e[6], c.export_state);
    EXPECT_EQ(e[7], c.export_zip);
    const std::vector<std::string> m = Columns(MergeLine(r));
    ASSERT_EQ(m.size(), 19u);
    EXPECT_EQ(m[0], c.merge_group);
    EXPECT_EQ(m[1], c.before);
    EXPECT_EQ(m[2], c.surname);
    EXPECT_EQ(m[3], c.name);
    EXPECT_EQ(m[8], c.merge_state);
    EXPECT_EQ(m[9], c.merge_zip);
  }
}

TEST(ExportLines, TelephoneForms) {
  struct Case {
    std::string stored, shown;
  };
  const Case cases[] = {
      {"3125551234", "(312) 555-1234"},
      {"5551234", "     555\xC4" "1234"},
      {"", ""},
      {"0000000000", ""},  // a zero number is no number
      {"12345", ""},       // neither 7 nor 10 digits
  };
  for (const Case& c : cases) {
    store::NameRecord r = Card("Phone");
    // The same number goes in all six fields, so one loop can check that each telephone column is
    // formatted alike.
    r.WORK = r.HOME = r.FAX = r.MODEM = r.TELECOPY = r.BEEPER = Pad(c.stored, 10);
    const std::vector<std::string> e = Columns(ExportLine(r)), m = Columns(MergeLine(r));
    // The telephones begin at index 8 in the export and 10 in the merge, whose name takes three
    // columns instead of one. The messages count columns from 1.
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(e[8 + i], c.shown) << c.stored << " export column " << 9 + i;
      EXPECT_EQ(m[10 + i], c.shown) << c.stored << " merge column " << 11 + i;
    }
  }
}

TEST(ExportProgress, TheBlinkShowsAtFiftiesAndClearsAtThirties) {
  testing::BareContext b;
  std::vector<int> shown_after, cleared_after;
  for (int n = 1; n <= 150; ++n) {
    // Sampled before and after each call, so that only a change is noted and not every count at
    // which the text stands.
    const bool was_shown = b.con.TextAt(14, 42, 13) == "Working . . .";
    ShowProgress(b.ctx, n);
    const bool is_shown = b.con.TextAt(14, 42, 13) == "Working . . .";
    if (is_shown && !was_shown) shown_after.push_back(n);
    if (was_shown && !is_shown) cleared_after.push_back(n);
  }
  // Counts 30 and 90 are missing from the cleared list because the text was already blank then.
  // 150 is a multiple of both 50 and 30, and there showing wins.
  EXPECT_EQ(shown_after, (std::vector<int>{50, 100, 150}));
  EXPECT_EQ(cleared_after, (std::vector<int>{60, 120}));
  EXPECT_EQ(b.con.TextAt(14, 42, 35), "Working . . ." + Blanks(22));
}

// A console that keeps what the display showed at row 14 each time it was
// brought up to date.
class DisplayedConsole : public platform::HeadlessConsole {
 public:
  std::vector<std::string> shown;
  // Adds an entry at every flush, repeats included; the test below folds equal neighbours
  // together.
  void Flush() override { shown.push_back(TextAt(14, 42, 13)); }
};

// The export and the merge never look at the keyboard while they work; the
// blink must reach the display all the same, not only with the count.
TEST(ExportProgress, TheBlinkReachesTheDisplayWhileTheFileIsWritten) {
  for (void (*utility)(Context&) : {ExportNames, MailMerge}) {
    auto owned = std::make_unique<DisplayedConsole>();
    // Taken before the move, which hands over the pointer and leaves the object where it is, so
    // the reference still reaches the console that the world uses.
    DisplayedConsole& con = *owned;
    testing::World w({}, std::move(owned));
    // 120 cards pass 50 and 100, where the text appears, and 60 and 120, where it is cleared.
    for (int i = 0; i < 120; ++i)
      store::Insert(w.ctx().isam, store::kNamesChannel, Card("Card " + std::to_string(i)));
    // Two keys choose the range, and Esc leaves the count so that the utility returns.
    con.Keys({k::F(1), k::F(1), k::Esc});
    utility(w.ctx());
    std::vector<std::string> blinks;
    for (const std::string& text : con.shown)
      if (blinks.empty() || blinks.back() != text) blinks.push_back(text);
    EXPECT_NE(std::find(blinks.begin(), blinks.end(), "Working . . ."), blinks.end());
    EXPECT_EQ(blinks.back(), Blanks(13)) << "blanked again for the count";
  }
}

class ExportTest : public testing::ScreenTest {
 protected:
  void Add(const std::vector<store::NameRecord>& cards) {
    for (const auto& c : cards) store::Insert(ctx().isam, store::kNamesChannel, c);
  }
  // Cards in an order of insertion that is none of the indexes' orders.
  void AddFixture() {
    store::NameRecord late = Card("Zed Adams", "Adams", "C");
    late.ZIP = Pad("99999", 9);
    store::NameRecord early = Card("Bob *Brown", "Brown", "B");
    // Replaces the name given to Card, so the stored NAME has no asterisk.
    early.NAME = Pad("Bob Brown", 35);
    early.ZIP = Pad("10001", 9);
    store::NameRecord none = Card("No Group");
    store::NameRecord outside = Card("Other Group", "", "q");
    // By zip the order is none and outside, whose zips are blank, then early (10001), then late
    // (99999).
    Add({late, early, none, outside});
  }
  void RunUntilKeysRunOut(void (*utility)(Context&)) {
    // The keys are given without a closing Esc, so the utility is still waiting at its result when
    // the caller reads the screen. A failed ASSERT leaves only this helper, not the test that
    // called it.
    ASSERT_TRUE(testing::StopsForAKey([&] { utility(ctx()); })) << con().Screen();
  }
};

TEST_F(ExportTest, BothFilesByteForByteInZipOrder) {
  AddFixture();
  // From the first group through C: the blank group is taken in and q is left out.
  con().Keys({k::F(1), Key::Char('C'), k::Esc});
  ExportNames(ctx());
  // Six empty columns, the telephones, written with twelve quotes.
  const std::string blanks12 = "\"\",\"\",\"\",\"\",\"\",\"\"";
  EXPECT_EQ(FileText("Names.Prn"),
            ExportCaptionLine() + "\r\n" +
                "\" \",\"No Group\",\"\",\"\",\"\",\"\",\"\",\" \"," + blanks12 + ",\"\",\"\",\"\"\r\n" +
                "\"B\",\"Bob Brown\",\"\",\"\",\"\",\"\",\"\",\"10001\"," + blanks12 + ",\"\",\"\",\"\"\r\n" +
                "\"C\",\"Zed Adams\",\"\",\"\",\"\",\"\",\"\",\"99999\"," + blanks12 + ",\"\",\"\",\"\"\r\n");

  // B through q leaves out the card without a group and takes in q, which comes first because its
  // zip is blank.
  con().Keys({Key::Char('B'), Key::Char('q'), k::Esc});
  MailMerge(ctx());
  EXPECT_EQ(FileText("Names.Mrg"),
            "\"q\",\"Other Group\",\"\",\"Other Group\",\"\",\"\",\"\",\"\",\"  \",\"\"," + blanks12 +
                ",\"\",\"\",\"\"\r\n" +
                "\"B\",\"Bob \",\"Brown\",\"Bob Brown\",\"\",\"\",\"\",\"\",\"  \",\"10001\"," + blanks12 +
                ",\"\",\"\",\"\"\r\n" +
                "\"C\",\"Zed \",\"Adams\",\"Zed Adams\",\"\",\"\",\"\",\"\",\"  \",\"99999\"," + blanks12 +
                ",\"\",\"\",\"\"\r\n");
  EXPECT_FALSE(platform::FileExists("Names.$$$"));
  // Both runs write in zip order, yet the names channel must be back on this index afterwards.
  EXPECT_EQ(ctx().isam.GetIndex(store::kNamesChannel), "AssocName");
}

TEST_F(ExportTest, TheCountWaitsForEscAndTheBoxIsCleared) {
  for (int i = 0; i < 1234; ++i) {
    store::NameRecord r = Card("Card " + std::to_string(i), "", "D");
    store::Insert(ctx().isam, store::kNamesChannel, r);
  }
  // One card beyond the range; if it were counted, the totals below would read 1,235.
  store::Insert(ctx().isam, store::kNamesChannel, Card("Not in range", "", "E"));
  // The last three keys arrive while the count is up. None of them is Esc, so the utility must
  // still be waiting after them.
  con().Keys({Key::Char('D'), Key::Char('D'), Key::Char('x'), k::F(1), k::Enter});
  RunUntilKeysRunOut(ExportNames);
  EXPECT_EQ(con().TextAt(15, 46, 23), " 1,234 Records Exported");
  EXPECT_EQ(con().GetCell(15, 46).attr, Attr(4, 15));
  EXPECT_EQ(con().TextAt(14, 42, 35), Blanks(35)) << "the blink is gone";
  EXPECT_EQ(con().TextAt(18, 42, 35), Pad("ESC to return to UTILITY menu", 35));
  EXPECT_EQ(con().GetCell(18, 42).attr, Attr(9, 15));
  EXPECT_EQ(con().Bells(), 0) << "other keys are ignored, not refused";

  con().Keys({Key::Char('D'), Key::Char('D'), k::Esc});
  MailMerge(ctx());
  // Columns 40 to 80 of these rows are the whole box, and the colour of its last corner is checked
  // too, since blank text alone would not show a leftover attribute.
  for (int row = 8; row <= 19; ++row) EXPECT_EQ(con().TextAt(row, 40, 41), Blanks(41)) << row;
  EXPECT_EQ(con().GetCell(19, 80).attr, Attr(14, 1));

  con().Keys({Key::Char('D'), Key::Char('D')});
  RunUntilKeysRunOut(MailMerge);
  EXPECT_EQ(con().TextAt(15, 46, 23), " 1,234 Records Selected");
}

TEST_F(ExportTest, ACancelledRunKeepsThePreviousFile) {
  AddFixture();
  WriteFile("Names.Prn", "previous export\r\n");
  WriteFile("names.mrg", "previous merge\r\n");  // found whatever its case
  // The first Esc cancels the export at its first question; A and then Esc cancel the merge at its
  // second.
  con().Keys({k::Esc, Key::Char('A'), k::Esc});
  ExportNames(ctx());
  MailMerge(ctx());
  EXPECT_EQ(FileText("Names.Prn"), "previous export\r\n");
  EXPECT_EQ(FileText("names.mrg"), "previous merge\r\n");
  // Asks for this exact spelling, so the check needs a file system that tells letter case apart:
  // there names.mrg does not answer for it.
  EXPECT_FALSE(std::filesystem::exists("Names.Mrg"));
  EXPECT_FALSE(platform::FileExists("Names.$$$"));
  EXPECT_EQ(ctx().isam.GetIndex(store::kNamesChannel), "AssocName");

  con().Keys({k::F(1), k::F(1), k::Esc});
  MailMerge(ctx());
  EXPECT_NE(FileText("names.mrg"), "previous merge\r\n") << "a finished merge replaces it";
  EXPECT_FALSE(std::filesystem::exists("Names.Mrg")) << "under the name it had";
}

TEST_F(ExportTest, AFileThatCannotBeWrittenIsReportedInTheBox) {
  AddFixture();
  const char* blockers[] = {"Names.Prn", "Names.$$$"};  // the file, and the name it is made under
  for (const char* blocker : blockers) {
    SCOPED_TRACE(blocker);
    std::filesystem::create_directory(blocker);
    // With something inside, the directory can be neither replaced by a rename nor removed by a
    // plain delete.
    std::filesystem::create_directory(std::string(blocker) + "/inside");
    con().ResetBells();
    con().Keys({k::F(1), k::F(1)});
    RunUntilKeysRunOut(ExportNames);
    EXPECT_EQ(con().TextAt(12, 42, 33), "The work could not be completed :");
    // The report names the export file in both rounds, even when it is the working name that is
    // blocked.
    EXPECT_EQ(con().TextAt(14, 42, 9), "Names.Prn");
    EXPECT_EQ(con().TextAt(15, 42, 17), "cannot be written");
    EXPECT_EQ(con().TextAt(18, 42, 29), "ESC to return to UTILITY menu");
    EXPECT_EQ(con().Bells(), 1);
    con().Keys({k::F(1), k::F(1), k::Esc});
    ExportNames(ctx());
    EXPECT_TRUE(std::filesystem::is_directory(blocker)) << "left as it was";
    // When Names.Prn is the blocker, the working file must be gone; when the working name is the
    // blocker, its directory must still stand.
    EXPECT_EQ(std::filesystem::is_directory("Names.$$$"), std::string(blocker) == "Names.$$$");
    EXPECT_EQ(ctx().isam.GetIndex(store::kNamesChannel), "AssocName");
    // Removed so that in the next round the other name is the only obstacle.
    std::filesystem::remove_all(blocker);
  }
}

}  // namespace
}  // namespace pelm

// The import of names: the field count of the first line, the reading of
// the fields, the map entries and the digit rules as tables; then the
// screens on the headless console, from the file check through the group
// question and the column map to the cards in table "Names" and the
// summary.
#include "names/import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "names/cards.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "shell/text.h"
#include "store/schema.h"
#include "support/world.h"
#include "utilities/utility_world.h"

namespace pelm {
namespace {

namespace k = platform::keys;
using platform::Attr;
using platform::Key;
using testing::NamesOf;
using testing::ReadCards;
using testing::StopsForAKey;

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::vector<std::string> ReadAllFields(const std::string& bytes, int n) {
  WriteFile("fields.txt", bytes);
  ImportReader reader("fields.txt");
  std::vector<std::string> all;
  while (!reader.AtEnd()) {
    for (std::string& f : reader.ReadRecord(n)) all.push_back("[" + f + "]");
    all.push_back("|");
  }
  return all;
}

// --- Rules -------------------------------------------------------------------

TEST(ImportRules, TheFieldCountComesFromTheFirstLine) {
  const std::string long_line = "\"a\"," + std::string(600, 'x') + "\r\n";
  struct Case {
    const char* what;
    std::string head;
    bool whole;
    int n;
  };
  const Case cases[] = {
      {"two quote-comma pairs and a comma after a comma",
       "\"Smith, John\",\"Acme\",,\"12 Elm St\"\r\n\"x\",\"y\",,\"z\"\r\n", true, 4},
      {"a comma after an unquoted number does not count",
       "\"Smith\",\"IL\",60601,\"(312) 555-1234\"\r\n", true, 3},
      {"no separator", "just some text\r\nmore\r\n", true, 1},
      {"unquoted commas only", "1,2,3\r\n", true, 1},
      {"empty", "", true, 1},
      {"a first line longer than what was read", long_line.substr(0, kHeadBytes), false, 1},
      {"a file of one line without its line end", "\"a\",\"b\",\"c\"", true, 3},
      // The first line ends at the first quote followed by a line end,
      // even when an earlier line end exists.
      {"the quote at a line end wins", "1,2,3\r\n\"a\",\"b\"\r\n", true, 2},
      {"line feeds alone end lines too", "\"a\",\"b\"\n\"c\",\"d\",\"e\"\n", true, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(FieldsPerRecord(c.head, c.whole), c.n) << c.what;
}

TEST(ImportRules, FieldsAreReadAcrossLinesInRecordsOfN) {
  testing::TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
    int n;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"quoted commas, skipped leading and trimmed trailing blanks",
       "\"Smith, John\",  Acme Inc  ,,\" 12 Elm \"\r\n", 4,
       {"[Smith, John]", "[Acme Inc]", "[]", "[ 12 Elm ]", "|"}},
      {"a record runs on into the next line", "a,b\r\nc\r\nd,e,f\r\n", 3,
       {"[a]", "[b]", "[c]", "|", "[d]", "[e]", "[f]", "|"}},
      {"a line with more fields starts the next record", "a,b,c\r\nd,e,f\r\n", 2,
       {"[a]", "[b]", "|", "[c]", "[d]", "|", "[e]", "[f]", "|"}},
      {"a final comma gives one more, empty field", "a,\r\nb,c\r\n", 2, {"[a]", "[]", "|", "[b]", "[c]", "|"}},
      {"the last record takes missing fields as empty", "a,b,c\r\nd\r\n", 3,
       {"[a]", "[b]", "[c]", "|", "[d]", "[]", "[]", "|"}},
      {"blank lines hold no field", "a,b\r\n\r\n   \r\nc,d\r\n\r\n", 2, {"[a]", "[b]", "|", "[c]", "[d]", "|"}},
      {"Ctrl+Z ends the file", "a,b\r\nc,d\x1A\r\ne,f\r\n", 2, {"[a]", "[b]", "|", "[c]", "[d]", "|"}},
      {"text after a closing quote is passed over", "\"a\"x,b\r\n", 2, {"[a]", "[b]", "|"}},
      {"an unclosed quote runs to the line end", "\"a,b\r\nc,d\r\n", 2, {"[a,b]", "[c]", "|", "[d]", "[]", "|"}},
      {"line feeds alone", "a,b\nc,d", 2, {"[a]", "[b]", "|", "[c]", "[d]", "|"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAllFields(c.bytes, c.n), c.fields) << c.what;
}

TEST(ImportRules, AnyBytesAtAllAreReadWithoutFailing) {
  testing::TempDir dir;
  std::vector<std::string> map(kImportItems, "");
  for (int item = 0; item < kImportItems; ++item) map[item] = std::to_string(item % 5 + 1) + ",2";
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  const char alphabet[] = {',', '"', '\r', '\n', ' ', '\x1A', '\0', 'a', '5', '\xFF', '\xC4', '-'};
  for (int file = 0; file < 200; ++file) {
    std::string bytes;
    const int length = static_cast<int>(next() % 700);
    for (int i = 0; i < length; ++i) {
      const std::uint32_t r = next() >> 8;
      bytes.push_back(r % 3 == 0 ? static_cast<char>(r >> 8) : alphabet[(r >> 8) % sizeof alphabet]);
    }
    WriteFile("random.txt", bytes);
    const int n = FieldsPerRecord(std::string_view(bytes).substr(0, kHeadBytes), bytes.size() <= kHeadBytes);
    ASSERT_GE(n, 1);
    ImportReader reader("random.txt");
    ImportCounts counts;
    while (!reader.AtEnd()) {
      const store::NameRecord card = ImportCard(map, reader.ReadRecord(std::max(n, 5)), "A", counts);
      ASSERT_EQ(card.NAME.size(), 35u);
      ASSERT_EQ(card.ZIP.size(), 9u);
      ASSERT_EQ(card.COMMENT3.size(), 50u);
    }
  }
}

TEST(ImportRules, MapEntries) {
  struct Case {
    std::string entry;
    int fields;
    std::optional<std::string> cleaned;
  };
  const Case cases[] = {
      {"1", 4, "1"},
      {" 2 , 3 ", 4, "2,3"},
      {"1 2", 20, "12"},
      {"", 4, ""},
      {"   ", 4, ""},
      {"4,1,4", 4, "4,1,4"},
      {"1a", 4, std::nullopt},
      {"1-3", 4, std::nullopt},
      {"26", 30, std::nullopt},  // a first number above 25
      {"1,26", 30, "1,26"},
      {"5", 4, std::nullopt},    // no field 5 in a record of 4
      {"0", 4, std::nullopt},
      {"1,,2", 4, std::nullopt},
      {"1,", 4, std::nullopt},
      {",1", 4, std::nullopt},
      {"99999999999999999999", 4, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckMapping(c.entry, c.fields), c.cleaned) << "'" << c.entry << "' of " << c.fields;
  }
  const std::vector<std::string> fields = {"Smith", "Van", "Dyke", "x"};
  EXPECT_EQ(JoinColumns("2,3", fields), "VanDyke");
  EXPECT_EQ(JoinColumns("3,1,3", fields), "DykeSmithDyke");
  EXPECT_EQ(JoinColumns("", fields), "");
  EXPECT_EQ(JoinColumns("9,1", fields), "Smith") << "a field the record lacks is empty";
}

TEST(ImportRules, ZipAndPhoneDigits) {
  struct Case {
    int kind;
    std::string text;
    std::optional<std::string> digits;
  };
  const Case cases[] = {
      {1, "60601-1234", "606011234"}, {1, "60601", "60601"}, {1, "6060", std::nullopt},
      {1, "", ""},                    {1, "n/a", ""},        {1, "1234567", std::nullopt},
      {2, "(312) 555-1234", "3125551234"}, {2, "555-1234", "5551234"}, {2, "555-12", std::nullopt},
      {2, "1-800-555-1234", std::nullopt}, {2, "", ""},      {2, "60601", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckImportDigits(c.kind, c.text), c.digits) << c.kind << " " << c.text;
}

TEST(ImportRules, ACardFromARecord) {
  std::vector<std::string> map(kImportItems, "");
  map[0] = "1";      // NAME
  map[2] = "2,3";    // EXT: fields 2 and 3 run together, cut to 10
  map[7] = "4";      // ZIP
  map[8] = "5";      // WORK
  map[9] = "6";      // HOME
  map[14] = "1,1";   // COMMENT1
  const std::vector<std::string> fields = {"Mary *Van Dyke", "Van", "Dykestra-Long", "60601-1234", "555-12",
                                           "(312) 555-1234"};
  ImportCounts counts;
  const store::NameRecord card = ImportCard(map, fields, "q", counts);
  EXPECT_EQ(card.NAME, Pad("Mary *Van Dyke", 35)) << "stored as imported";
  EXPECT_EQ(card.EXT, "VanDykestr");
  EXPECT_EQ(card.ZIP, "606011234");
  EXPECT_EQ(card.WORK, Blanks(10));
  EXPECT_EQ(card.HOME, "3125551234");
  EXPECT_EQ(card.GROUP, "q");
  EXPECT_EQ(card.COMMENT1, Pad("Mary *Van DykeMary *Van Dyke", 50));
  EXPECT_EQ(card.BUSINESS, Blanks(45));
  EXPECT_EQ(counts.zip_errors, 0);
  EXPECT_EQ(counts.phone_errors, 1);

  const store::NameRecord bad = ImportCard(map, {std::string(40, 'N'), "", "", "6060"}, " ", counts);
  EXPECT_EQ(bad.NAME, std::string(35, 'N'));
  EXPECT_EQ(bad.ZIP, Blanks(9));
  EXPECT_EQ(counts.zip_errors, 1);
}

// --- The screens -------------------------------------------------------------

class ImportTest : public ::testing::Test {
 protected:
  testing::UtilityWorld w;
  Context& ctx() { return w.ctx(); }
  testing::PollingConsole& con() { return w.con(); }
  std::vector<store::NameRecord> Cards() { return ReadCards(ctx()); }
  void RunUntilKeysRunOut() {
    ASSERT_TRUE(StopsForAKey([&] { ImportNames(ctx()); })) << con().Screen();
  }
  // Map entries typed one after another, each ended by Enter.
  void TypeMap(const std::vector<std::string>& entries) {
    for (const std::string& e : entries) con().Type(e + "\r");
  }
  std::string ReportFile() {
    std::ifstream in(kImportReportFile, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

const char* const kThreeCards =
    "\"Smith, John\",\"Acme\",,\"12 Elm St\",\"60601-1234\",\"(312) 555-1234\"\r\n"
    "\"Jones, Mary\",\"Globex\",\"x\",\"9 Oak Ave\",\"6060\",\"555-12\"\r\n"
    "\"Lee, Kim\",,,\"1 Main\",,\"555-1234\"\r\n";

TEST_F(ImportTest, AFileBecomesCardsUnderTheMapAndTheSummaryCountsThePotentialErrors) {
  WriteFile("Pelmimpt.ASC", kThreeCards);
  con().Type("q");
  // 1 name, 2 business, 3 surname, 4 street, 5-7 none, 8 zip, 9 work.
  TypeMap({"1", "2", "1,2", "4", "", "", "", "5", "6"});
  con().Key(k::F(7));
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(12, 27, 25), "Records imported        3");
  EXPECT_EQ(con().TextAt(14, 27, 18), "POTENTIAL errors :");
  EXPECT_EQ(con().TextAt(15, 31, 21), "Zip Code            1");
  EXPECT_EQ(con().TextAt(16, 31, 21), "Phone Numbers       1");
  EXPECT_EQ(con().TextAt(18, 27, 25), "Press any key to continue");
  EXPECT_EQ(con().TextAt(10, 25, 32), std::string(32, '\xB1'));
  EXPECT_EQ(con().TextAt(20, 25, 32), std::string(32, '\xB1'));
  EXPECT_EQ(con().Bells(), 1);

  const std::vector<store::NameRecord> cards = Cards();
  ASSERT_EQ(NamesOf(cards), (std::vector<std::string>{"Jones, Mary", "Lee, Kim", "Smith, John"}));
  const store::NameRecord &jones = cards[0], &lee = cards[1], &smith = cards[2];
  EXPECT_EQ(RTrim(smith.BUSINESS), "Acme");
  EXPECT_EQ(smith.EXT, "Smith, Joh") << "fields 1 and 2 run together, cut to 10";
  EXPECT_EQ(RTrim(smith.STREET), "12 Elm St");
  EXPECT_EQ(smith.ZIP, "606011234");
  EXPECT_EQ(smith.WORK, "3125551234");
  EXPECT_EQ(jones.ZIP, Blanks(9));
  EXPECT_EQ(jones.WORK, Blanks(10));
  EXPECT_EQ(lee.WORK, Pad("5551234", 10));
  EXPECT_EQ(lee.ZIP, Blanks(9));
  for (const store::NameRecord& c : cards) {
    EXPECT_EQ(c.GROUP, "q");
    EXPECT_EQ(c.CITY, Blanks(20)) << "unmapped";
    EXPECT_EQ(c.COMMENT3, Blanks(50)) << "after F7";
  }
  EXPECT_TRUE(std::filesystem::exists(kImportReportFile));
  EXPECT_EQ(ReportFile(), "");
}

TEST_F(ImportTest, ImportNamesAlwaysLeavesLastKey69) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::size_t cards;
  };
  const Case cases[] = {
      {"Esc at the group question", {k::Esc}, 0},
      {"F1 in the map", {Key::Char('q'), Key::Char('1'), k::Enter, k::F(1)}, 0},
      {"Esc in the map", {Key::Char('q'), k::Esc}, 0},
      {"a finished import", {Key::Char('q'), Key::Char('1'), k::F(7), Key::Char(' ')}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::UtilityWorld fresh;
    WriteFile("Pelmimpt.ASC", kThreeCards);
    WriteFile(kImportReportFile, "old report");
    for (Key key : c.keys) fresh.con().Key(key);
    ImportNames(fresh.ctx());
    EXPECT_EQ(fresh.ctx().LastKey, 69);
    EXPECT_EQ(ReadCards(fresh.ctx()).size(), c.cards);
    EXPECT_EQ(ReportFile(), "") << "emptied in every case";
    EXPECT_TRUE(std::filesystem::exists("Pelmimpt.ASC"));
  }
}

TEST_F(ImportTest, TheGroupQuestion) {
  struct Case {
    std::vector<Key> keys;
    std::string group;
    int bells;
  };
  const Case cases[] = {
      {{k::Enter}, " ", 1},
      {{Key::Char('q')}, "q", 1},
      {{Key::Char('1'), k::F(3), Key::Char(' '), Key::Char('B')}, "B", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    testing::UtilityWorld fresh;
    WriteFile("Pelmimpt.ASC", kThreeCards);
    for (Key key : c.keys) fresh.con().Key(key);
    fresh.con().Type("1").Key(k::F(7)).Key(k::Enter);
    ImportNames(fresh.ctx());
    EXPECT_EQ(fresh.con().Bells(), c.bells) << "the refused keys and the summary's beep";
    for (const store::NameRecord& card : ReadCards(fresh.ctx())) EXPECT_EQ(card.GROUP, c.group);
  }

  WriteFile("Pelmimpt.ASC", kThreeCards);
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(8, 25, 37), std::string(37, '\xB1'));
  EXPECT_EQ(con().GetCell(8, 25).attr, Attr(9, 15));
  EXPECT_EQ(con().TextAt(10, 28, 17), "Assign to Group ?");
  EXPECT_EQ(con().TextAt(12, 32, 12), "ESC to ABORT");
  EXPECT_EQ(con().TextAt(13, 32, 19), "ENTER for No Assign");
  EXPECT_EQ(con().TextAt(14, 32, 24), "Otherwise, any ALPHA key");
  EXPECT_EQ(con().TextAt(1, 8, 11), "Import File") << "over the import screen";
}

TEST_F(ImportTest, TheImportScreen) {
  WriteFile("Pelmimpt.ASC", kThreeCards);
  con().Type("q");
  RunUntilKeysRunOut();
  EXPECT_EQ(con().Line(1), "       Import File");
  EXPECT_EQ(con().GetCell(1, 80).attr, Attr(15, 12));
  EXPECT_EQ(con().Line(5), "         Name : 1st Line                    Suite Address");
  EXPECT_EQ(con().Line(6), "         Name : 2nd Line                    City");
  EXPECT_EQ(con().Line(7), "         Surname                            State");
  EXPECT_EQ(con().Line(8), "         Street Address                     Zip Code");
  EXPECT_EQ(con().Line(10), "         Telephone Numbers");
  EXPECT_EQ(con().Line(12), "         Work                               Modem");
  EXPECT_EQ(con().Line(13), "         Home                               Other");
  EXPECT_EQ(con().Line(14), "         Fax                                Beeper");
  EXPECT_EQ(con().Line(16), "         Comments");
  EXPECT_EQ(con().Line(18), "         Comment 1");
  EXPECT_EQ(con().Line(19), "         Comment 2");
  EXPECT_EQ(con().Line(20), "         Comment 3");
  EXPECT_EQ(con().TextAt(22, 21, 37), "F1 - Exit, F2 - Start Over, F7 - Done");
  EXPECT_EQ(con().GetCell(22, 21).attr, Attr(10, 1));
  EXPECT_EQ(con().GetCell(5, 10).attr, Attr(14, 1));
  EXPECT_EQ(con().TextAt(10, 28, 17), Blanks(17)) << "the group box is gone";
  EXPECT_EQ(con().CursorRow(), 5);
  EXPECT_EQ(con().CursorCol(), 29);

  // Entries are shown cleaned where they were typed; the next item waits.
  con().Type("q");
  TypeMap({" 1 ", "2", "2, 3"});
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(5, 29, 11), Pad("1", 11));
  EXPECT_EQ(con().TextAt(7, 29, 11), Pad("2,3", 11));
  EXPECT_EQ(con().CursorRow(), 8);
  EXPECT_EQ(con().CursorCol(), 29);
}

TEST_F(ImportTest, RefusedMapEntriesBeepAndAreAskedAgain) {
  WriteFile("Pelmimpt.ASC", kThreeCards);  // 6 fields a record
  con().Type("q");
  con().Key(k::Enter);             // item 1 must be mapped
  con().Type("   \r");             // blanks are no mapping either
  con().Key(k::F(7));              // nor is F7 on an empty item 1
  con().Type("x1\r");              // a letter
  con().Type("7\r");               // there is no field 7
  con().Type("1,\r");              // an empty number
  con().Type("1\r");               // item 1 taken
  con().Type("2").Key(k::Up);      // item 2 taken, but Up is no way on
  RunUntilKeysRunOut();
  EXPECT_EQ(con().Bells(), 7);
  EXPECT_EQ(con().CursorRow(), 6) << "item 2 is asked again";
  EXPECT_EQ(con().TextAt(6, 29, 2), "2 ");

  // F2 starts the map over at item 1 on a fresh screen.
  con().ResetBells();
  con().Type("q1\r2\r").Key(k::F(2));
  RunUntilKeysRunOut();
  EXPECT_EQ(con().CursorRow(), 5);
  EXPECT_EQ(con().TextAt(5, 29, 10), Blanks(10));
  EXPECT_EQ(con().Bells(), 0);
}

TEST_F(ImportTest, F7OnItem2LeavesTheRestUnmapped) {
  WriteFile("Pelmimpt.ASC", kThreeCards);
  con().Type("q1\r2").Key(k::F(7)).Key(k::Enter);
  ImportNames(ctx());
  const std::vector<store::NameRecord> cards = Cards();
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(RTrim(cards[2].BUSINESS), "Acme");
  for (const store::NameRecord& c : cards) {
    EXPECT_EQ(c.EXT, Blanks(10));
    EXPECT_EQ(c.STREET, Blanks(30));
    EXPECT_EQ(c.ZIP, Blanks(9));
    EXPECT_EQ(c.HOME, Blanks(10));
    EXPECT_EQ(c.COMMENT1, Blanks(50));
  }
}

TEST_F(ImportTest, AFileThatCannotBeImportedShowsTheFailureBox) {
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // none: no file
    bool stays;
  };
  const Case cases[] = {
      {"missing", std::nullopt, false},
      {"empty", "", false},  // removed
      {"not comma-delimited", "Smith John Acme\r\nJones Mary\r\n", true},
      {"a first line over 500 bytes", "\"" + std::string(600, 'x') + "\",\"y\"\r\n", true},
      {"a directory", "/", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::UtilityWorld fresh;
    if (c.bytes == "/") {
      std::filesystem::create_directory("Pelmimpt.ASC");
    } else if (c.bytes) {
      WriteFile("Pelmimpt.ASC", *c.bytes);
    }
    ASSERT_TRUE(StopsForAKey([&] { ImportNames(fresh.ctx()); }));
    platform::HeadlessConsole& s = fresh.con();
    EXPECT_EQ(s.TextAt(10, 15, 52), std::string(52, '\xB1'));
    EXPECT_EQ(s.TextAt(23, 15, 52), std::string(52, '\xB1'));
    EXPECT_EQ(s.TextAt(12, 26, 28), "P E L M file import FAILED !");
    EXPECT_EQ(s.GetCell(12, 26).attr, Attr(4, 15));
    EXPECT_EQ(s.TextAt(14, 20, 15), "Please ensure :");
    EXPECT_EQ(s.TextAt(15, 25, 32), "1) an ASCII comma-delimited file");
    EXPECT_EQ(s.TextAt(16, 25, 21), "2) named PELMIMPT.ASC");
    EXPECT_EQ(s.TextAt(17, 25, 20), "3) is located in the");
    EXPECT_EQ(s.TextAt(18, 30, 25), "CURRENT WORKING DIRECTORY");
    EXPECT_EQ(s.TextAt(20, 27, 25), "Press any key to continue");
    EXPECT_EQ(s.GetCell(14, 20).attr, Attr(1, 15));
    EXPECT_EQ(s.Bells(), 1);
    EXPECT_EQ(platform::FileExists("Pelmimpt.ASC"), c.stays);
    EXPECT_TRUE(std::filesystem::exists(kImportReportFile));

    s.Key(Key::Char('x'));
    ImportNames(fresh.ctx());
    EXPECT_EQ(fresh.ctx().LastKey, 69);
    EXPECT_TRUE(ReadCards(fresh.ctx()).empty());
  }
}

TEST_F(ImportTest, AReportFileThatCannotBeMadeIsReported) {
  WriteFile("Pelmimpt.ASC", kThreeCards);
  std::filesystem::create_directory(kImportReportFile);
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(12, 26, 28), "P E L M file import FAILED !");
  EXPECT_EQ(con().TextAt(14, 20, 11), kImportReportFile);
  EXPECT_EQ(con().TextAt(15, 20, 17), "cannot be written");
  con().Key(Key::Char('x'));
  ImportNames(ctx());
  EXPECT_EQ(ctx().LastKey, 69);
  EXPECT_TRUE(Cards().empty());
}

TEST_F(ImportTest, AReportNamedByALinkReplacesTheLinkNotWhatItLeadsTo) {
  WriteFile("Pelmimpt.ASC", kThreeCards);
  WriteFile("Letter.txt", "a letter of the user's");
  std::filesystem::create_symlink("Letter.txt", kImportReportFile);
  con().Key(k::Esc);
  ImportNames(ctx());
  EXPECT_EQ(ctx().LastKey, 69);
  std::ifstream in("Letter.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a letter of the user's");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(kImportReportFile)));
  EXPECT_EQ(ReportFile(), "");
}

TEST_F(ImportTest, TheFileIsFoundWhateverTheCaseOfItsName) {
  WriteFile("PELMIMPT.ASC", kThreeCards);
  con().Type("q1").Key(k::F(7)).Key(k::Enter);
  ImportNames(ctx());
  EXPECT_EQ(Cards().size(), 3u);
}

TEST_F(ImportTest, OddBytesPassThroughAndRecordsShiftWithTheFirstLine) {
  // The first line gives n = 3 (the comma after the unquoted zip does not
  // count), so each record takes three fields and the rest shift.
  WriteFile("Pelmimpt.ASC",
            "\"Smith\",\"IL\",60601,\"(312) 555-1234\"\r\n"
            "\"\x01\x82\xFF*Odd \xC4 bytes\",\"x\"\r\n");
  con().Type("q1\r\r\r\r\r\r\r3").Key(k::F(7)).Key(k::Enter);
  ImportNames(ctx());
  const std::vector<store::NameRecord> cards = ReadCards(ctx());
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(RTrim(cards[0].NAME), "(312) 555-1234");
  EXPECT_EQ(cards[0].ZIP, Blanks(9)) << "field 3 of that record is 'x'";
  EXPECT_EQ(RTrim(cards[1].NAME), "Smith");
  EXPECT_EQ(cards[1].ZIP, Pad("60601", 9));

  testing::UtilityWorld other;
  using namespace std::string_literals;
  WriteFile("Pelmimpt.ASC", "\"\x01\x82\xFF*Odd \0 \xC4 bytes\",\"x\"\r\n"s);
  other.con().Type("q1").Key(k::F(7)).Key(k::Enter);
  ImportNames(other.ctx());
  const std::vector<store::NameRecord> odd = ReadCards(other.ctx());
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].NAME, Pad("\x01\x82\xFF*Odd \0 \xC4 bytes"s, 35));
}

TEST_F(ImportTest, EscDuringTheRunKeepsTheCardsSoFar) {
  std::string bytes;
  for (int i = 1; i <= 60; ++i) bytes += "\"Card " + std::to_string(i) + "\",\"x\"\r\n";
  WriteFile("Pelmimpt.ASC", bytes);
  std::string at_first_poll, after_25;
  con().OnPoll([&](int poll) {
    if (poll == 1) at_first_poll = con().TextAt(12, 27, 25);
    if (poll == 26) after_25 = con().TextAt(12, 27, 25);
  });
  con().EscAtPoll(40);
  con().Type("q1").Key(k::F(7));
  RunUntilKeysRunOut();
  EXPECT_EQ(at_first_poll, Blanks(25));
  EXPECT_EQ(after_25, "Records imported       25");
  EXPECT_EQ(con().TextAt(12, 27, 25), "Records imported       40") << "the record in hand is finished";
  EXPECT_EQ(Cards().size(), 40u);
}

}  // namespace
}  // namespace pelm

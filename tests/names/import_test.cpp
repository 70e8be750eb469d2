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

#include "formats/name_import.h"
#include "model/text.h"
#include "names/cards.h"
#include "platform/charset.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "store/schema.h"
#include "support/env_setting.h"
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

// Binary mode keeps "\r\n", "\x1A" and NUL bytes as given, and an old file of the same name is
// emptied first. The stream is a temporary, so it is flushed and closed at the end of the
// statement, before a caller reads the file back.
void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// The records of a file, each field in brackets and each record ended by
// "|".
std::vector<std::string> RecordsOf(const std::string& bytes) {
  // Each call overwrites the same file, so the rows of a table can share one directory.
  WriteFile("fields.txt", bytes);
  const ImportFile file = ReadImportFile("fields.txt");
  ImportReader reader(file);
  std::vector<std::string> all, fields;
  // The flat list keeps the record borders: "a,b\r\nc" comes back as [a] [b] | [c] |, so a field
  // moved into the next record fails the comparison even when the texts are the same.
  while (reader.ReadRecord(fields)) {
    for (const std::string& f : fields) all.push_back("[" + f + "]");
    all.push_back("|");
  }
  return all;
}

// --- Rules -------------------------------------------------------------------

TEST(ImportRules, RecordsAreReadOneALineByTheUsualRules) {
  // Held for the whole test, because RecordsOf writes to a relative name in the current directory.
  testing::TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> fields;
  };
  // The row with a later unclosed quote, traced: the quote before y opens a field, its line break
  // becomes a blank, the quote before a closes it and a still belongs to it, giving [y a]. On the
  // next line the quote after b stands inside an unquoted field, so it is kept: [b"]. The quote
  // before z is never closed, so it runs to the line end, comma included: [z,w].
  const Case cases[] = {
      {"quoted commas, skipped leading and trimmed trailing blanks",
       "\"Smith, John\",  Acme Inc  ,,\" 12 Elm \"\r\n", {"[Smith, John]", "[Acme Inc]", "[]", "[ 12 Elm]", "|"}},
      {"one record a line, whatever its count of fields", "a,b\r\nc\r\nd,e,f\r\n",
       {"[a]", "[b]", "|", "[c]", "|", "[d]", "[e]", "[f]", "|"}},
      {"doubled quotes in a quoted field", "\"Acme, \"\"Widgets\"\" Inc.\",x\r\n",
       {"[Acme, \"Widgets\" Inc.]", "[x]", "|"}},
      {"a quoted line break is one blank", "\"12 Elm St\r\nSuite 4\",b\r\n\"x\ny\",c\n",
       {"[12 Elm St Suite 4]", "[b]", "|", "[x y]", "[c]", "|"}},
      {"a final comma gives one more, empty field", "a,\r\nb,c\r\n", {"[a]", "[]", "|", "[b]", "[c]", "|"}},
      {"blank lines hold no record", "a,b\r\n\r\n   \r\nc,d\r\n\r\n", {"[a]", "[b]", "|", "[c]", "[d]", "|"}},
      {"a tab is skipped like a blank before a field, a quote and on a blank line",
       "\tSmith,\t \"Acme, Inc\",x\r\n \t\r\nb\r\n", {"[Smith]", "[Acme, Inc]", "[x]", "|", "[b]", "|"}},
      {"Ctrl+Z ends the file", "a,b\r\nc,d\x1A\r\ne,f\r\n", {"[a]", "[b]", "|", "[c]", "[d]", "|"}},
      {"text after a closing quote belongs to the field", "\"a\"x,\"b\"  ,c\r\n", {"[ax]", "[b]", "[c]", "|"}},
      {"a quote inside an unquoted field is a character", "5'10\",x\r\n", {"[5'10\"]", "[x]", "|"}},
      {"a quote that nothing closes runs to its line end", "\"a,b\r\nc,d\r\n",
       {"[a,b]", "|", "[c]", "[d]", "|"}},
      {"and so does a later one", "x,\"y\r\n\"a\r\nb\",c\r\n\"z,w\r\n",
       {"[x]", "[y a]", "|", "[b\"]", "[c]", "|", "[z,w]", "|"}},
      {"line feeds alone, no line end at the end", "a,b\nc,d", {"[a]", "[b]", "|", "[c]", "[d]", "|"}},
      {"carriage returns alone", "a,b\rc,d\r", {"[a]", "[b]", "|", "[c]", "[d]", "|"}},
  };
  // EXPECT, not ASSERT, so one failing row does not hide the others; c.what tells which it was.
  for (const Case& c : cases) EXPECT_EQ(RecordsOf(c.bytes), c.fields) << c.what;
}

// The columns are the most fields a record holds, counted over the whole
// file; the first line is read like any other.
TEST(ImportRules, TheColumnsAreCountedOverTheWholeFile) {
  testing::TempDir dir;
  std::string header, row;
  // Sixty numbered names and sixty plain numbers, joined by commas with none before the first. The
  // std::string is needed in the header because two character literals cannot be added.
  for (int i = 1; i <= 60; ++i) {
    header += (i > 1 ? "," : "") + std::string("Column number ") + std::to_string(i) + " of the address book";
    row += (i > 1 ? "," : "") + std::to_string(i);
  }
  // The header comes to 2,210 characters: 9 names of 35, 51 of 36 and 59 commas. The assertion
  // keeps the row below true to its label if the wording is changed.
  ASSERT_GT(header.size(), 1000u);
  struct Case {
    const char* what;
    std::string bytes;
    int columns;
    std::int64_t records;
  };
  // Records are counted as the reader splits them, not by line ends: "a\r\nb" in quotes spans two
  // lines but the file still has 2 records. An empty file gives 0 columns and 0 records, while
  // text without a comma gives 1 column.
  const Case cases[] = {
      {"a first line of quoted and unquoted fields", "\"Smith\",\"IL\",60601,\"(312) 555-1234\"\r\n\"x\",\"y\"\r\n",
       4, 2},
      {"a later line with more fields", "a,b\r\nc,d,e,f,g\r\n", 5, 2},
      {"an unquoted header of 60 columns, over 1,000 bytes long", header + "\r\n" + row + "\r\n", 60, 2},
      {"a quoted line break", "\"a\r\nb\",c\r\nd,e\r\n", 2, 2},
      {"no separator", "just some text\r\nmore\r\n", 1, 2},
      {"empty", "", 0, 0},
  };
  for (const Case& c : cases) {
    WriteFile("columns.txt", c.bytes);
    const ImportFile file = ReadImportFile("columns.txt");
    EXPECT_EQ(file.columns, c.columns) << c.what;
    EXPECT_EQ(file.records, c.records) << c.what;
  }
  WriteFile("columns.txt", header + "\r\n" + row + "\r\n");
  const ImportFile file = ReadImportFile("columns.txt");
  // ASSERT, because the next line indexes element 59, which must exist. The vector counts from 0,
  // so that element is column 60.
  ASSERT_EQ(file.first_line.size(), 60u);
  EXPECT_EQ(file.first_line[59], "Column number 60 of the address book");
}

// UTF-8 with or without its byte-order mark; any other file in the set of
// PELM_CHARSET, code page 437 without it. The fields come as record text.
TEST(ImportRules, TheFileIsUtf8OrInTheSetOfPelmCharset) {
  testing::TempDir dir;
  // No value in charset stands for a run without the setting; fields has the flat form RecordsOf
  // builds.
  struct Case {
    const char* what;
    std::optional<std::string> charset;
    std::string bytes;
    std::vector<std::string> fields;
  };
  // Literals are split where a hex digit follows an escape: "\xAC5" would be read as one escape
  // too large for a char, so the 5 starts a new literal. The same letter arrives as \xC3\xA9 in
  // UTF-8, \xE9 in Windows-1252 and \x82 in code page 437, and must be stored as \x82 each time.
  // Without a named set \xE9 stays as it is, since it is a valid code page 437 character too.
  const Case cases[] = {
      {"UTF-8 with its mark", std::nullopt, "\xEF\xBB\xBFJos\xC3\xA9 M\xC3\xBCller,K\xC3\xB6ln\r\n",
       {"[Jos\x82 M\x81ller]", "[K\x94ln]", "|"}},
      {"UTF-8 with characters the records lack", std::nullopt,
       "\xE2\x80\x9CHi\xE2\x80\x9D \xE2\x82\xAC" "5,\xC5\x81" "\xC3\xB3" "d\xC5\xBA,a\tb\r\n",
       {"[\"Hi\" EUR5]", "[L\xA2" "dz]", "[a b]", "|"}},
      {"UTF-8 in other scripts, in Latin letters", std::nullopt,
       "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xB5\xD0\xBD\xD0\xBA\xD0\xBE,"
       "\xE5\xBC\xA0\xE4\xBC\x9F\r\n",
       {"[Ivan Petrenko]", "[Zhang Wei]", "|"}},
      {"code page 437", std::nullopt, "Jos\x82 M\x81ller,\xC4\xC4 \x01x\r\n", {"[Jos\x82 M\x81ller]", "[\xC4\xC4  x]", "|"}},
      {"Windows-1252 named", "CP1252", "Jos\xE9 M\xFCller,\x80 5\r\n", {"[Jos\x82 M\x81ller]", "[EUR 5]", "|"}},
      {"Windows-1252 unnamed is taken as code page 437", std::nullopt, "Jos\xE9\r\n", {"[Jos\xE9]", "|"}},
      {"UTF-8 stays UTF-8 whatever the setting", "CP1252", "Jos\xC3\xA9\r\n", {"[Jos\x82]", "|"}},
  };
  for (const Case& c : cases) {
    // Set before the file is read and scoped to the iteration, so each row runs under its own
    // setting.
    testing::EnvSetting charset(platform::kCharsetVariable, c.charset);
    EXPECT_EQ(RecordsOf(c.bytes), c.fields) << c.what;
  }
  testing::EnvSetting unknown(platform::kCharsetVariable, "NO-SUCH-SET");
  // A lone \xE9 before a line end is not valid UTF-8, so the file cannot be taken as UTF-8 and the
  // named set has to be looked up.
  WriteFile("set.txt", "Jos\xE9\r\n");
  try {
    ReadImportFile("set.txt");
    // Reached only when no exception came. The handler then checks that the error names the
    // variable, which is what the user has to change.
    ADD_FAILURE() << "an unknown set was taken";
  } catch (const platform::ProgramError& e) {
    EXPECT_EQ(e.where(), platform::kCharsetVariable);
  }
}

// Feeds 300 generated files through the reader and the card builder and checks what must hold for
// whatever input. The seed is fixed, so a failing file comes out the same on the next run.
TEST(ImportRules, AnyBytesAtAllAreReadWithoutFailing) {
  testing::TempDir dir;
  std::vector<std::string> map(kImportItems, "");
  // Gives the items "1,2", "2,2" up to "5,2" and then round again, so each item joins two columns,
  // and files with fewer than five columns are asked for fields they lack.
  for (int item = 0; item < kImportItems; ++item) map[item] = std::to_string(item % 5 + 1) + ",2";
  std::uint32_t seed = 12345;
  // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same on each
  // platform. The lambda changes seed and returns the new value.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  // A braced array rather than a string literal, so no terminating NUL is added and sizeof gives
  // exactly the 14 characters listed. Separators, quotes and line ends are there to make broken
  // records frequent; \xC3 followed by \xA9 can form a valid UTF-8 letter.
  const char alphabet[] = {',', '"', '\r', '\n', ' ', '\x1A', '\0', 'a', '5', '\xFF', '\xC4', '-', '\xC3', '\xA9'};
  for (int file = 0; file < 300; ++file) {
    std::string bytes;
    // Lengths run from 0 to 699, so an empty file can occur too.
    const int length = static_cast<int>(next() % 700);
    for (int i = 0; i < length; ++i) {
      // The low bits of such a generator repeat after short cycles, so they are shifted away
      // before use.
      const std::uint32_t r = next() >> 8;
      // About one byte in three is arbitrary; the rest are drawn from the alphabet. The choice
      // uses r itself and the byte uses r >> 8, so the two do not hang on the same low bits.
      bytes.push_back(r % 3 == 0 ? static_cast<char>(r >> 8) : alphabet[(r >> 8) % sizeof alphabet]);
    }
    WriteFile("random.txt", bytes);
    const ImportFile f = ReadImportFile("random.txt");
    ImportReader reader(f);
    ImportCounts counts;
    std::vector<std::string> fields;
    std::int64_t records = 0;
    while (reader.ReadRecord(fields)) {
      ++records;
      // columns is the largest field count in the file, so no single record may exceed it.
      ASSERT_LE(static_cast<int>(fields.size()), f.columns);
      const store::NameRecord card = ImportCard(map, fields, "A", counts);
      // A card has fixed field widths, whether the mapped text was missing, too long or refused as
      // a number.
      ASSERT_EQ(card.NAME.size(), 35u);
      ASSERT_EQ(card.ZIP.size(), 9u);
      ASSERT_EQ(card.COMMENT3.size(), 50u);
    }
    // Counting the file and reading it must split it alike; a difference would make the count
    // taken beforehand disagree with the import.
    ASSERT_EQ(records, f.records) << "the run reads the records the count found";
  }
}

// cleaned without a value means the entry is refused; beyond marks the refusals where the number
// is well formed but the file has no such column. An empty entry is accepted and means unmapped.
TEST(ImportRules, MapEntries) {
  struct Case {
    std::string entry;
    int columns;
    std::optional<std::string> cleaned;
    bool beyond = false;
  };
  // Blanks are dropped before the numbers are read, so "1 2" becomes column 12, which a file of 20
  // has. "0" is refused without beyond, since columns count from 1. The entry of twenty nines is
  // larger than a 64-bit integer holds and must still be reported as beyond, not wrap round to a
  // small number.
  const Case cases[] = {
      {"1", 4, "1"},
      {" 2 , 3 ", 4, "2,3"},
      {"1 2", 20, "12"},
      {"", 4, ""},
      {"   ", 4, ""},
      {"4,1,4", 4, "4,1,4"},
      {"1a", 4, std::nullopt},
      {"1-3", 4, std::nullopt},
      {"26", 30, "26"},  // any column the file has
      {"61,1", 64, "61,1"},
      {"5", 4, std::nullopt, true},  // no column 5 in a file of 4
      {"1,65", 64, std::nullopt, true},
      {"0", 4, std::nullopt},
      {"1,,2", 4, std::nullopt},
      {"1,", 4, std::nullopt},
      {",1", 4, std::nullopt},
      {"99999999999999999999", 4, std::nullopt, true},
  };
  for (const Case& c : cases) {
    const MapCheck check = CheckMapping(c.entry, c.columns);
    EXPECT_EQ(check.cleaned, c.cleaned) << "'" << c.entry << "' of " << c.columns;
    EXPECT_EQ(check.beyond, c.beyond) << "'" << c.entry << "' of " << c.columns;
  }
  // Column numbers count from 1. The fields are joined in the order of the map, not of the file,
  // with nothing between them, and a column may be named twice.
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
  // Only the digits count. Kind 1 takes 5 or 9 of them, kind 2 takes 7 or 10. Text with no digits
  // at all, such as "n/a", gives an empty result and is no error; any other count gives no value.
  // "1-800-555-1234" is refused because it has 11.
  const Case cases[] = {
      {1, "60601-1234", "606011234"}, {1, "60601", "60601"}, {1, "6060", std::nullopt},
      {1, "", ""},                    {1, "n/a", ""},        {1, "1234567", std::nullopt},
      {2, "(312) 555-1234", "3125551234"}, {2, "555-1234", "5551234"}, {2, "555-12", std::nullopt},
      {2, "1-800-555-1234", std::nullopt}, {2, "", ""},      {2, "60601", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckImportDigits(c.kind, c.text), c.digits) << c.kind << " " << c.text;
}

TEST(ImportRules, ACardFromARecord) {
  // The items on the screen count from 1 and the vector from 0, so item 3, the surname, is map[2].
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
  EXPECT_EQ(card.NAME, Pad("Mary Van Dyke", 35)) << "cleaned";
  // "Van" and "Dykestra-Long" join to "VanDykestra-Long", of which the first 10 characters are
  // kept.
  EXPECT_EQ(card.EXT, "VanDykestr");
  EXPECT_EQ(card.ZIP, "606011234");
  // "555-12" has five digits, so the field is left blank instead of holding part of a number, and
  // one phone error is counted.
  EXPECT_EQ(card.WORK, Blanks(10));
  EXPECT_EQ(card.HOME, "3125551234");
  EXPECT_EQ(card.GROUP, "q");
  // Only the name loses its star; the same column mapped to a comment keeps it.
  EXPECT_EQ(card.COMMENT1, Pad("Mary *Van DykeMary *Van Dyke", 50));
  EXPECT_EQ(card.BUSINESS, Blanks(45));
  EXPECT_EQ(counts.zip_errors, 0);
  EXPECT_EQ(counts.phone_errors, 1);

  // The record has four fields while WORK and HOME are mapped to columns 5 and 6, which therefore
  // read as empty. The name is cut from 40 to 35 characters without counting as an error, but the
  // four digits of "6060" blank the zip and count one.
  const store::NameRecord bad = ImportCard(map, {std::string(40, 'N'), "", "", "6060"}, " ", counts);
  EXPECT_EQ(bad.NAME, std::string(35, 'N'));
  EXPECT_EQ(bad.ZIP, Blanks(9));
  EXPECT_EQ(counts.zip_errors, 1);
}

// An imported name is cleaned as the card screen cleans a typed one, and
// without a surname column it is filed under the characters after its
// first "*", as a typed name is. None of it counts as a potential error.
TEST(ImportRules, TheNameIsCleanedAndFiledUnderItsStar) {
  struct Case {
    const char* name;
    const char* surname_map;  // item 3
    const char* stored_name;
    const char* key;
  };
  // The key is what follows the first star, cut to 10: "O'Brien-Smythe" gives "O'Brien-Sm". A
  // second star leaves the name but stays in the key, as in "Lee *Kim". With nothing after the
  // star, or no star, the key is blank. Once item 3 is mapped, its column decides even when it
  // holds nothing.
  const Case cases[] = {
      {"Bea *Quote", "", "Bea Quote", "Quote"},
      {"Anne *O'Brien-Smythe", "", "Anne O'Brien-Smythe", "O'Brien-Sm"},
      {"*Lee *Kim", "", "Lee Kim", "Lee *Kim"},
      {"Jo Doe*", "", "Jo Doe", ""},
      {"Smith, John", "", "Smith, John", ""},
      {"Bea *Quote", "2", "Bea Quote", "Q"},  // a surname column wins
      {"Bea *Quote", "3", "Bea Quote", ""},   // even an empty one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> map(kImportItems, "");
    map[0] = "1";
    map[2] = c.surname_map;
    ImportCounts counts;
    // Fields 2 and 3 are "Q" and empty, so a surname_map of "2" gives a key and "3" gives a blank
    // one.
    const store::NameRecord card = ImportCard(map, {c.name, "Q", ""}, " ", counts);
    EXPECT_EQ(card.NAME, Pad(c.stored_name, 35));
    EXPECT_EQ(card.EXT, Pad(c.key, 10));
    EXPECT_EQ(counts.zip_errors + counts.phone_errors, 0);
  }
}

// --- The screens -------------------------------------------------------------

class ImportTest : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so cards, scripted keys and bells do
  // not carry over. Tests that run a table of cases make a further world for each row for the same
  // reason.
  testing::UtilityWorld w;
  Context& ctx() { return w.ctx(); }
  testing::PollingConsole& con() { return w.con(); }
  // The cards come in the order of index "AssocName", by name and not by place in the file, so the
  // tests can pick them by position.
  std::vector<store::NameRecord> Cards() { return ReadCards(ctx()); }
  void RunUntilKeysRunOut() {
    // ImportNames is left at the wait where the keys end, so the next call starts again from the
    // file check and the script must repeat the group letter and the map. A failed ASSERT here
    // returns only from this helper; the test itself goes on.
    ASSERT_TRUE(StopsForAKey([&] { ImportNames(ctx()); })) << con().Screen();
  }
  // Map entries typed one after another, each ended by Enter.
  void TypeMap(const std::vector<std::string>& entries) {
    // An empty string types Enter alone, which leaves the item unmapped.
    for (const std::string& e : entries) con().Type(e + "\r");
  }
  std::string ReportFile() {
    // Gives "" for a missing file as well as for an empty one, so a test that needs the file to be
    // there checks that separately.
    std::ifstream in(kImportReportFile, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Six columns, with one bad zip ("6060") and one bad phone number ("555-12"), both on the second
// line. The third line has an empty zip and a seven-digit phone number, and neither may be
// counted. The names hold commas, so they need their quotes.
const char* const kThreeCards =
    "\"Smith, John\",\"Acme\",,\"12 Elm St\",\"60601-1234\",\"(312) 555-1234\"\r\n"
    "\"Jones, Mary\",\"Globex\",\"x\",\"9 Oak Ave\",\"6060\",\"555-12\"\r\n"
    "\"Lee, Kim\",,,\"1 Main\",,\"555-1234\"\r\n";

TEST_F(ImportTest, AFileBecomesCardsUnderTheMapAndTheSummaryCountsThePotentialErrors) {
  WriteFile("Pelmimpt.ASC", kThreeCards);
  con().Type("q");
  // 1 name, 2 business, 3 surname, 4 street, 5-7 none, 8 zip, 9 work.
  TypeMap({"1", "2", "1,2", "4", "", "", "", "5", "6"});
  con().Key(k::F(7)).Key(Key::Char('y'));  // the first line is a card
  // The keys end after the answer about the first line, so the run stops with the summary still on
  // the screen.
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
  // Jones and Lee come before Smith although Smith is first in the file. The ASSERT also guards
  // the three references taken below.
  ASSERT_EQ(NamesOf(cards), (std::vector<std::string>{"Jones, Mary", "Lee, Kim", "Smith, John"}));
  const store::NameRecord &jones = cards[0], &lee = cards[1], &smith = cards[2];
  EXPECT_EQ(RTrim(smith.BUSINESS), "Acme");
  // "Smith, John" and "Acme" join without a blank, so the cut at 10 falls inside the first name.
  EXPECT_EQ(smith.EXT, "Smith, Joh") << "fields 1 and 2 run together, cut to 10";
  EXPECT_EQ(RTrim(smith.STREET), "12 Elm St");
  EXPECT_EQ(smith.ZIP, "606011234");
  EXPECT_EQ(smith.WORK, "3125551234");
  EXPECT_EQ(jones.ZIP, Blanks(9));
  // The number that was refused is dropped whole, not stored as its five digits.
  EXPECT_EQ(jones.WORK, Blanks(10));
  EXPECT_EQ(lee.WORK, Pad("5551234", 10));
  EXPECT_EQ(lee.ZIP, Blanks(9));
  for (const store::NameRecord& c : cards) {
    EXPECT_EQ(c.GROUP, "q");
    EXPECT_EQ(c.CITY, Blanks(20)) << "unmapped";
    EXPECT_EQ(c.COMMENT3, Blanks(50)) << "after F7";
  }
  // Checked beside the content, since ReportFile alone cannot tell an empty report from none.
  EXPECT_TRUE(std::filesystem::exists(kImportReportFile));
  EXPECT_EQ(ReportFile(), "");
}

TEST_F(ImportTest, ImportNamesAlwaysLeavesLastKey69) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::size_t cards;
  };
  // Each row has the keys to bring ImportNames to its return, so these runs end by themselves and
  // LastKey can be read. In the last row the blank closes the summary.
  const Case cases[] = {
      {"Esc at the group question", {k::Esc}, 0},
      {"F1 in the map", {Key::Char('q'), Key::Char('1'), k::Enter, k::F(1)}, 0},
      {"Esc in the map", {Key::Char('q'), k::Esc}, 0},
      {"Esc at the first-line question", {Key::Char('q'), Key::Char('1'), k::F(7), k::Esc}, 0},
      {"a finished import", {Key::Char('q'), Key::Char('1'), k::F(7), Key::Char('Y'), Key::Char(' ')}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::UtilityWorld fresh;
    WriteFile("Pelmimpt.ASC", kThreeCards);
    // An old text is put there first, so the check below shows that the report is emptied even
    // when Esc comes at the first question.
    WriteFile(kImportReportFile, "old report");
    for (Key key : c.keys) fresh.con().Key(key);
    ImportNames(fresh.ctx());
    EXPECT_EQ(fresh.ctx().LastKey, 69);
    // Giving up before the run starts adds no card, however far the questions had got.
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
  // The digit, F3 and the blank are refused with a beep each; with the summary's own beep that
  // makes 4. Enter is an answer, not a refusal, and stores a blank group.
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
    // The same tail for each row: name from column 1, F7, the first line is a card, and Enter to
    // close the summary.
    fresh.con().Type("1").Key(k::F(7)).Key(Key::Char('y')).Key(k::Enter);
    ImportNames(fresh.ctx());
    EXPECT_EQ(fresh.con().Bells(), c.bells) << "the refused keys and the summary's beep";
    for (const store::NameRecord& card : ReadCards(fresh.ctx())) EXPECT_EQ(card.GROUP, c.group);
  }

  WriteFile("Pelmimpt.ASC", kThreeCards);
  // No keys are scripted, so the run stops at the group question itself.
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
  // Answers the group question; the keys then run out at item 1 of the map.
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
  EXPECT_EQ(con().TextAt(22, 15, 51), "F1 - Exit, F2 - Start Over, F5 - Columns, F7 - Done");
  EXPECT_EQ(con().GetCell(22, 15).attr, Attr(10, 1));
  EXPECT_EQ(con().GetCell(5, 10).attr, Attr(14, 1));
  EXPECT_EQ(con().TextAt(10, 28, 17), Blanks(17)) << "the group box is gone";
  // Row 5, column 29 is where item 1 is typed; later checks read the item being asked from the
  // cursor row.
  EXPECT_EQ(con().CursorRow(), 5);
  EXPECT_EQ(con().CursorCol(), 29);

  // Entries are shown cleaned where they were typed; the next item waits.
  con().Type("q");
  // Three entries leave the run waiting at item 4, on row 8. The first is typed as " 1 " and shown
  // as "1" with blanks behind it, so nothing of the longer typed text may remain.
  TypeMap({" 1 ", "2", "2, 3"});
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(5, 29, 11), Pad("1", 11));
  EXPECT_EQ(con().TextAt(7, 29, 11), Pad("2,3", 11));
  EXPECT_EQ(con().CursorRow(), 8);
  EXPECT_EQ(con().CursorCol(), 29);
}

TEST_F(ImportTest, RefusedMapEntriesBeepAndAreAskedAgain) {
  WriteFile("Pelmimpt.ASC", kThreeCards);  // 6 columns
  con().Type("q");
  con().Key(k::Enter);             // item 1 must be mapped
  con().Type("   \r");             // blanks are no mapping either
  con().Key(k::F(7));              // nor is F7 on an empty item 1
  con().Type("x1\r");              // a letter
  con().Type("7\r");               // there is no column 7
  con().Type("1,\r");              // an empty number
  con().Type("1\r");               // item 1 taken
  con().Type("2").Key(k::Up);      // item 2 taken, but Up is no way on
  RunUntilKeysRunOut();
  // One beep each for Enter, the blanks, F7, "x1", "7", "1," and the Up key; the accepted "1" is
  // silent.
  EXPECT_EQ(con().Bells(), 7);
  // The entry "7" had put a message there, which must be gone once item 1 is taken.
  EXPECT_EQ(con().Line(24), "") << "the message goes when an entry is taken";
  EXPECT_EQ(con().CursorRow(), 6) << "item 2 is asked again";
  EXPECT_EQ(con().TextAt(6, 29, 2), "2 ");

  // F2 starts the map over at item 1 on a fresh screen.
  con().ResetBells();
  // Two items are taken and F2 comes at item 3. The cursor back on row 5 and the blank field show
  // that the earlier entries are gone too, without a beep.
  con().Type("q1\r2\r").Key(k::F(2));
  RunUntilKeysRunOut();
  EXPECT_EQ(con().CursorRow(), 5);
  EXPECT_EQ(con().TextAt(5, 29, 10), Blanks(10));
  EXPECT_EQ(con().Bells(), 0);

  // A column the file lacks is said, not only beeped.
  con().Type("q7\r");
  RunUntilKeysRunOut();
  // The blank after the word is compared as well, so text left behind it would show.
  EXPECT_EQ(con().TextAt(24, 15, 23), "The file has 6 columns ");
  EXPECT_EQ(con().GetCell(24, 15).attr, Attr(12, 1));
  EXPECT_EQ(con().Bells(), 1);
}

TEST_F(ImportTest, F7OnItem2LeavesTheRestUnmapped) {
  WriteFile("Pelmimpt.ASC", kThreeCards);
  // No Enter follows the 2: F7 takes the entry being typed and ends the map in one step, so
  // BUSINESS is filled below.
  con().Type("q1\r2").Key(k::F(7)).Key(Key::Char('y')).Key(k::Enter);
  ImportNames(ctx());
  const std::vector<store::NameRecord> cards = Cards();
  ASSERT_EQ(cards.size(), 3u);
  // The last card in name order is Smith's.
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
  // "/" is only a mark for the loop below, which makes a directory of that name. The empty file is
  // removed by the import; the other unusable ones stay where they are.
  const Case cases[] = {
      {"missing", std::nullopt, false},
      {"empty", "", false},  // removed
      {"not comma-delimited", "Smith John Acme\r\nJones Mary\r\n", true},
      {"nothing but blank lines", "  \r\n\r\n", true},
      {"a directory", "/", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::UtilityWorld fresh;
    // An optional without a value compares unequal to "/", so a missing file falls through to the
    // second test and nothing is made. An empty string does hold a value, so an empty file is
    // written.
    if (c.bytes == "/") {
      std::filesystem::create_directory("Pelmimpt.ASC");
    } else if (c.bytes) {
      WriteFile("Pelmimpt.ASC", *c.bytes);
    }
    // No keys are scripted, so the box must come before the group question.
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

    // The import runs again from the start and needs only this one key, so it meets the same box.
    // For the empty file the reason has changed: the first run removed it, and now it is missing.
    s.Key(Key::Char('x'));
    ImportNames(fresh.ctx());
    EXPECT_EQ(fresh.ctx().LastKey, 69);
    EXPECT_TRUE(ReadCards(fresh.ctx()).empty());
  }
}

TEST_F(ImportTest, AReportFileThatCannotBeMadeIsReported) {
  WriteFile("Pelmimpt.ASC", kThreeCards);
  // A directory under the report's name makes the file impossible to create whatever rights the
  // user running the tests has.
  std::filesystem::create_directory(kImportReportFile);
  // The import file is good and no key is given, so the report is tried before the first question
  // is asked.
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
  // Leaving at the first question is enough, since the report is made before it.
  con().Key(k::Esc);
  ImportNames(ctx());
  EXPECT_EQ(ctx().LastKey, 69);
  std::ifstream in("Letter.txt", std::ios::binary);
  // Stream buffer iterators take each byte, where reading with >> would skip the blanks.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a letter of the user's");
  // symlink_status looks at the name itself. A plain status would follow a link to Letter.txt and
  // call that a regular file, so the test would pass with the link still there.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(kImportReportFile)));
  EXPECT_EQ(ReportFile(), "");
}

TEST_F(ImportTest, TheFileIsFoundWhateverTheCaseOfItsName) {
  // The other tests write the name in mixed case; on a file system that tells case apart, this one
  // is found only by a search that ignores it.
  WriteFile("PELMIMPT.ASC", kThreeCards);
  con().Type("q1").Key(k::F(7)).Key(Key::Char('y')).Key(k::Enter);
  ImportNames(ctx());
  EXPECT_EQ(Cards().size(), 3u);
}

// Files as other programs write them; each gives exactly its cards. The
// map takes the name from column 1 and the city from column 2 (45 in the
// address book's export), the first line as the user says.
TEST_F(ImportTest, FilesOfOtherProgramsGiveExactlyTheirCards) {
  // Column 1 is the name, so the loop adds columns 2 to 60 with the city at 45.
  std::string book = "Name";
  for (int i = 2; i <= 60; ++i) book += i == 45 ? ",Home City" : ",Other field number " + std::to_string(i);
  book += "\r\n";
  // The name brings its own comma and each later column adds one, so a row ends in a comma and has
  // 61 fields against the header's 60. The city still falls in column 45.
  for (const char* person : {"Jos\xC3\xA9 M\xC3\xBCller,", "Kim Lee,"}) {
    book += person;
    for (int i = 2; i <= 60; ++i) book += i == 45 ? "K\xC3\xB6ln," : ",";
    book += "\r\n";
  }
  ASSERT_GT(book.find("\r\n"), 1000u) << "a first line of over 1,000 characters";
  struct Case {
    const char* what;
    std::optional<std::string> charset;
    std::string bytes;
    const char* city_column;
    Key first_line;
    std::vector<std::string> cards;  // name/city, in name order
  };
  const Case cases[] = {
      {"UTF-8 with its mark and accents", std::nullopt,
       "\xEF\xBB\xBFJos\xC3\xA9 M\xC3\xBCller,K\xC3\xB6ln\r\nZo\xC3\xAB \xC3\x84rger,Gen\xC3\xA8ve\r\n", "2",
       Key::Char('y'), {"Jos\x82 M\x81ller/K\x94ln", "Zo\x89 \x8Erger/Gen\x8Ave"}},
      {"code page 437", std::nullopt, "Jos\x82 M\x81ller,K\x94ln\r\nZo\x89 \x8Erger,Gen\x8Ave\r\n", "2",
       Key::Char('y'), {"Jos\x82 M\x81ller/K\x94ln", "Zo\x89 \x8Erger/Gen\x8Ave"}},
      {"Windows-1252 with PELM_CHARSET", "CP1252", "Jos\xE9 M\xFCller,K\xF6ln\r\nZo\xEB \xC4rger,Gen\xE8ve\r\n",
       "2", Key::Char('y'), {"Jos\x82 M\x81ller/K\x94ln", "Zo\x89 \x8Erger/Gen\x8Ave"}},
      {"an address book of 60 columns, its header left out", std::nullopt, book, "45", Key::Char('n'),
       {"Jos\x82 M\x81ller/K\x94ln", "Kim Lee/K\x94ln"}},
      {"doubled quotes", std::nullopt, "\"Acme, \"\"Widgets\"\" Inc.\",\"Chicago\"\r\n", "2", Key::Char('y'),
       {"Acme, \"Widgets\" Inc./Chicago"}},
      {"a quoted line break", std::nullopt, "\"Mary\r\nJones\",\"Chicago\"\r\nKim Lee,Boston\r\n", "2",
       Key::Char('y'), {"Kim Lee/Boston", "Mary Jones/Chicago"}},
      {"a first line of quoted and unquoted fields", std::nullopt,
       "\"Smith\",60601,\"Chicago\"\r\n\"Jones\",53703,\"Madison\"\r\n", "3", Key::Char('y'),
       {"Jones/Madison", "Smith/Chicago"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::EnvSetting charset(platform::kCharsetVariable, c.charset);
    testing::UtilityWorld fresh;
    WriteFile("Pelmimpt.ASC", c.bytes);
    // The first Enter ends item 1 and the next four skip items 2 to 5, so the city column is typed
    // at item 6. F7 takes it without Enter, then comes the answer about the first line, and Enter
    // closes the summary.
    fresh.con().Type(std::string("q1\r\r\r\r\r") + c.city_column).Key(k::F(7)).Keys({c.first_line, k::Enter});
    ImportNames(fresh.ctx());
    std::vector<std::string> cards;
    // Trailing blanks are removed so that the expected cards can be written as plain "name/city".
    for (const store::NameRecord& r : ReadCards(fresh.ctx())) cards.push_back(RTrim(r.NAME) + "/" + RTrim(r.CITY));
    EXPECT_EQ(cards, c.cards);
  }
}

// A first line of quoted and unquoted fields once set a count of fields
// that shifted every later record; now each line is its own card.
TEST_F(ImportTest, EachLineIsACardWhateverItsFirstLineMixes) {
  WriteFile("Pelmimpt.ASC",
            "\"Smith\",\"IL\",60601,\"(312) 555-1234\"\r\n"
            "\"Jones\",\"WI\",53703,\"(608) 555-0000\"\r\n"
            "\"Lee\",\"IN\",46201,\"(317) 555-9999\"\r\n");
  // Here five Enters after item 1 skip items 2 to 6, so columns 2, 3 and 4 go to items 7, 8 and 9:
  // state, zip and work phone.
  con().Type("q1\r\r\r\r\r\r2\r3\r4").Key(k::F(7)).Key(Key::Char('y')).Key(k::Enter);
  ImportNames(ctx());
  const std::vector<store::NameRecord> cards = ReadCards(ctx());
  ASSERT_EQ(NamesOf(cards), (std::vector<std::string>{"Jones", "Lee", "Smith"}));
  // Joined at full width, 2 + 9 + 10 characters, so a field that slips into its neighbour is seen;
  // the four blanks are the rest of the zip.
  EXPECT_EQ(cards[0].STATE + cards[0].ZIP + cards[0].WORK, "WI53703    6085550000");
  EXPECT_EQ(cards[1].STATE + cards[1].ZIP + cards[1].WORK, "IN46201    3175559999");
  EXPECT_EQ(cards[2].STATE + cards[2].ZIP + cards[2].WORK, "IL60601    3125551234");
}

TEST_F(ImportTest, ControlCodesBecomeBlanksAndCodePage437Stays) {
  using namespace std::string_literals;
  // The s suffix keeps the length of the literal; as a plain C string it would end at the \0. \xFF
  // never occurs in UTF-8, so the file is read as code page 437.
  WriteFile("Pelmimpt.ASC", "\"\x01\x82\xFF*Odd \0 \xC4 bytes\",\"x\"\r\n"s);
  con().Type("q1").Key(k::F(7)).Key(Key::Char('y')).Key(k::Enter);
  ImportNames(ctx());
  const std::vector<store::NameRecord> odd = ReadCards(ctx());
  ASSERT_EQ(odd.size(), 1u);
  // The blank at the front is the \x01, kept because the field is quoted. The NUL becomes the
  // middle one of the three blanks after "Odd", and the star is gone.
  EXPECT_EQ(odd[0].NAME, Pad(" \x82\xFFOdd   \xC4 bytes", 35));
  EXPECT_EQ(odd[0].EXT, "Odd   \xC4 by");
}

// The first line is a card or not as the user says, after the map: Y
// imports it, N leaves it out, Esc imports nothing; other keys beep.
TEST_F(ImportTest, TheFirstLineIsACardOnlyWhenTheUserSaysSo) {
  const std::string file = "Name,City\r\nMary Jones,Chicago\r\nKim Lee,Boston\r\n";
  struct Case {
    Key answer;
    std::vector<std::string> names;
  };
  // The expected names are in name order, so "Name" comes last when the header is taken as a card.
  for (const Case& c : {Case{Key::Char('n'), {"Kim Lee", "Mary Jones"}},
                        Case{Key::Char('Y'), {"Kim Lee", "Mary Jones", "Name"}}, Case{k::Esc, {}}}) {
    testing::UtilityWorld fresh;
    WriteFile("Pelmimpt.ASC", file);
    // The x and the second F7 are no answers and must leave the question open for the key after
    // them.
    fresh.con().Type("q1\r\r\r\r\r2").Key(k::F(7)).Keys({Key::Char('x'), k::F(7), c.answer, k::Enter});
    ImportNames(fresh.ctx());
    EXPECT_EQ(NamesOf(ReadCards(fresh.ctx())), c.names);
  }

  WriteFile("Pelmimpt.ASC", file);
  // The keys end right after the map, which leaves the question on the screen.
  con().Type("q1").Key(k::F(7));
  RunUntilKeysRunOut();
  EXPECT_EQ(con().TextAt(10, 15, 52), std::string(52, '\xB1'));
  EXPECT_EQ(con().TextAt(12, 18, 34), "The first line of the file reads :");
  EXPECT_EQ(con().TextAt(13, 18, 46), Pad("Name,City", 46));
  EXPECT_EQ(con().GetCell(13, 18).attr, Attr(4, 15));
  EXPECT_EQ(con().TextAt(15, 18, 34), "Import it as a card ?  (Y)es  (N)o");
  EXPECT_EQ(con().TextAt(16, 18, 12), "ESC to ABORT");
}

// F5 in the map lists the fields of the first line with their numbers,
// 28 to a page; the map comes back as it was, and the item is asked again.
TEST_F(ImportTest, F5ListsTheFieldsOfTheFirstLinePageByPage) {
  std::string header, row;
  for (int i = 1; i <= 60; ++i) {
    header += (i > 1 ? "," : "") + std::string("Field ") + std::to_string(i);
    row += (i > 1 ? "," : "") + std::to_string(i);
  }
  WriteFile("Pelmimpt.ASC", header + "\r\n" + row + "\r\n");
  // Each run starts the import again with the keys so far.
  std::vector<Key> script = {Key::Char('q'), Key::Char('1'), k::Enter};
  // Adds the new keys to script and plays it whole, because each run of the import starts at the
  // group question. The bells are reset first, so a count covers the replay from its beginning and
  // includes the beeps of earlier steps.
  auto run = [&](std::vector<Key> more) {
    script.insert(script.end(), more.begin(), more.end());
    con().ResetBells();
    for (Key key : script) con().Key(key);
    RunUntilKeysRunOut();
  };
  run({});
  // Taken with item 1 mapped and item 2 waiting, the state that must come back when the list is
  // closed.
  std::vector<std::string> map_screen;
  for (int r = 1; r <= 25; ++r) map_screen.push_back(con().Row(r));

  run({k::F(5)});
  EXPECT_EQ(con().TextAt(4, 27, 28), "The fields of the first line");
  // A page has two columns of 14 fields on rows 6 to 19, numbered down the left one first. Sixty
  // fields therefore take three pages: 1 to 28, 29 to 56 and 57 to 60.
  EXPECT_EQ(con().TextAt(6, 9, 14), "   1  Field 1 ");
  EXPECT_EQ(con().TextAt(19, 9, 14), "  14  Field 14");
  EXPECT_EQ(con().TextAt(6, 43, 14), "  15  Field 15");
  EXPECT_EQ(con().TextAt(19, 43, 14), "  28  Field 28");
  EXPECT_EQ(con().TextAt(20, 9, 11), "Page 1 of 3");
  run({k::PgUp, k::PgDn, k::PgDn});
  // The beep is PgUp's on page 1; the two PgDn then move to page 3.
  EXPECT_EQ(con().Bells(), 1) << "no page before the first";
  EXPECT_EQ(con().TextAt(20, 9, 11), "Page 3 of 3");
  EXPECT_EQ(con().TextAt(6, 9, 14), "  57  Field 57");
  EXPECT_EQ(con().TextAt(9, 9, 14), "  60  Field 60");
  EXPECT_EQ(con().TextAt(10, 9, 14), Blanks(14));
  run({k::PgDn, k::Esc});
  // The replay repeats the beep of PgUp and adds one for PgDn on the last page.
  EXPECT_EQ(con().Bells(), 2) << "no page after the last";
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(con().Row(r), map_screen[r - 1]) << "row " << r;
  EXPECT_EQ(con().CursorRow(), 6) << "item 2 is asked again";

  // The script now ends with the Esc that closed the list, so the next key typed goes to item 2,
  // as if the list had not been opened.
  for (Key key : script) con().Key(key);
  con().Keys({Key::Char('2'), k::F(7), Key::Char('n'), k::Enter});
  ImportNames(ctx());
  ASSERT_EQ(Cards().size(), 1u) << "only the line below the names";
  // The only card comes from the row of numbers, so its name is column 1 and its business column
  // 2.
  EXPECT_EQ(RTrim(Cards()[0].NAME), "1");
  EXPECT_EQ(RTrim(Cards()[0].BUSINESS), "2");
}

TEST_F(ImportTest, EscDuringTheRunKeepsTheCardsSoFar) {
  std::string bytes;
  for (int i = 1; i <= 60; ++i) bytes += "\"Card " + std::to_string(i) + "\",\"x\"\r\n";
  WriteFile("Pelmimpt.ASC", bytes);
  std::string at_first_poll, after_25;
  // Reads the count from inside the run, since the summary shows only the final one. At the first
  // poll no count is drawn yet, and at poll 26 it stands at 25, so a poll comes while the record
  // of its own number is still to be finished.
  con().OnPoll([&](int poll) {
    if (poll == 1) at_first_poll = con().TextAt(12, 27, 25);
    if (poll == 26) after_25 = con().TextAt(12, 27, 25);
  });
  // Esc at poll 40 therefore still lets record 40 through and stops before 41 of the 60.
  con().EscAtPoll(40);
  con().Type("q1").Key(k::F(7)).Key(Key::Char('y'));
  // After Esc the run still goes on to the summary, which waits for a key that the script does not
  // have.
  RunUntilKeysRunOut();
  EXPECT_EQ(at_first_poll, Blanks(25));
  EXPECT_EQ(after_25, "Records imported       25");
  EXPECT_EQ(con().TextAt(12, 27, 25), "Records imported       40") << "the record in hand is finished";
  // The count on the screen must match the table: cards written before Esc are kept, not taken
  // back.
  EXPECT_EQ(Cards().size(), 40u);
}

}  // namespace
}  // namespace pelm

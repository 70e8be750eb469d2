// The engine's placement rules, order and failures on small tables where
// each rule shows by itself. The random comparison with a model lives in
// isam_model_test.cpp.
#include "engine/isam.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scratch_dir.h"
#include "platform/error.h"

namespace pelm::engine {
namespace {

using pelm::platform::ProgramError;

constexpr int kCh = 1;

// A table of a 10-character name, a 32-bit number and a 16-bit number, with
// an index on each order the tests need.
const Layout& TestLayout() {
  static const Layout layout = {{"NAME", Type::Text, 10}, {"N", Type::Int32, 0}, {"S", Type::Int16, 0}};
  return layout;
}

Record Row(const std::string& name, int n, int s = 0) { return {name, n, s}; }

class IsamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    isam.OpenTable(kCh, "Test.MDB", "T", TestLayout());
    isam.CreateIndex(kCh, "ByName", {"NAME", "N"});
    isam.CreateIndex(kCh, "ByNumber", {"N"});
  }

  void Add(const std::vector<Record>& rows) {
    for (const Record& r : rows) isam.Insert(kCh, r);
  }
  std::string Name() {
    Record r;
    isam.Retrieve(kCh, r);
    std::string s = std::get<std::string>(r[0]);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  int Number() {
    Record r;
    isam.Retrieve(kCh, r);
    return std::get<std::int32_t>(r[1]);
  }
  // The names in the current order, walking forward from the first.
  std::vector<std::string> Walk() {
    std::vector<std::string> out;
    for (isam.MoveFirst(kCh); !isam.AtEnd(kCh); isam.MoveNext(kCh)) out.push_back(Name());
    return out;
  }
  std::vector<std::string> WalkBack() {
    std::vector<std::string> out;
    for (isam.MoveLast(kCh); !isam.AtBeginning(kCh); isam.MovePrevious(kCh)) out.push_back(Name());
    return out;
  }

  testing::ScratchDir dir;
  Isam isam;
};

TEST_F(IsamTest, EmptyTableIsAtBothEnds) {
  isam.SetIndex(kCh, "ByName");
  for (auto move : {&Isam::MoveFirst, &Isam::MoveLast, &Isam::MoveNext, &Isam::MovePrevious}) {
    (isam.*move)(kCh);
    EXPECT_TRUE(isam.AtEnd(kCh));
    EXPECT_TRUE(isam.AtBeginning(kCh));
  }
  isam.SeekGreaterOrEqual(kCh, {std::string("A")});
  EXPECT_TRUE(isam.AtEnd(kCh));
  EXPECT_EQ(isam.RecordCount(kCh), 0);
  Record r;
  EXPECT_THROW(isam.Retrieve(kCh, r), ProgramError);
  EXPECT_THROW(isam.Delete(kCh), ProgramError);
  EXPECT_THROW(isam.Update(kCh, Row("x", 1)), ProgramError);
}

TEST_F(IsamTest, MovesStopAtTheEndsAndTurnBack) {
  Add({Row("b", 2), Row("a", 1), Row("c", 3)});
  isam.SetIndex(kCh, "ByName");
  isam.MoveLast(kCh);
  isam.MoveNext(kCh);
  EXPECT_TRUE(isam.AtEnd(kCh));
  EXPECT_FALSE(isam.AtBeginning(kCh));
  isam.MoveNext(kCh);  // stays past the end
  EXPECT_TRUE(isam.AtEnd(kCh));
  isam.MovePrevious(kCh);
  EXPECT_EQ(Name(), "c");

  isam.MoveFirst(kCh);
  isam.MovePrevious(kCh);
  EXPECT_TRUE(isam.AtBeginning(kCh));
  EXPECT_FALSE(isam.AtEnd(kCh));
  isam.MovePrevious(kCh);  // stays before the first
  EXPECT_TRUE(isam.AtBeginning(kCh));
  isam.MoveNext(kCh);
  EXPECT_EQ(Name(), "a");
}

TEST_F(IsamTest, TextsOrderWithoutRegardToLetterCaseAndComeBackPadded) {
  Add({Row("cherry", 1), Row("Banana", 1), Row("apple", 1), Row("BANANA", 0), Row("_under", 1),
       Row("Zebra", 1), Row("\x81" "cp437", 1)});
  isam.SetIndex(kCh, "ByName");
  // Letters fold to one case; '_' (95) sorts as a byte among the folded
  // small letters (97-122), a code page 437 byte above them all.
  EXPECT_EQ(Walk(), (std::vector<std::string>{"_under", "apple", "BANANA", "Banana", "cherry", "Zebra",
                                              "\x81" "cp437"}));
  EXPECT_EQ(WalkBack(), (std::vector<std::string>{"\x81" "cp437", "Zebra", "cherry", "Banana", "BANANA",
                                                  "apple", "_under"}));
  isam.SeekEqual(kCh, {std::string("ZEBRA")});
  ASSERT_FALSE(isam.AtEnd(kCh));
  Record r;
  isam.Retrieve(kCh, r);
  EXPECT_EQ(std::get<std::string>(r[0]), "Zebra     ");
}

// CompareKeyTexts orders texts as an index does: random texts of letters
// in both cases, code page 437 letters and signs, blanks and punctuation,
// sorted by it, come in the order of index "ByName" (equal texts by record
// id, as the index gives them).
TEST_F(IsamTest, KeyTextsCompareAsTheIndexOrdersThem) {
  const std::string alphabet = std::string("aAbBzZ _-.!~0") + "\x81\x9A\x82\x90\x8A\xE1\xC4\x01";
  std::mt19937 rng(23);
  std::vector<std::string> texts;
  for (int i = 0; i < 400; ++i) {
    std::string t;
    for (std::size_t n = rng() % 6; n > 0; --n) t += alphabet[rng() % alphabet.size()];
    texts.push_back(t);
    isam.Insert(kCh, Row(t, 0));
  }
  std::vector<std::size_t> order(texts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return CompareKeyTexts(texts[a], texts[b]) < 0; });
  std::vector<std::string> sorted;
  for (std::size_t i : order) sorted.push_back(texts[i].substr(0, texts[i].find_last_not_of(' ') + 1));
  isam.SetIndex(kCh, "ByName");
  EXPECT_EQ(Walk(), sorted);
}

// A search asks its test of each record, in record-id order, with the
// texts of the fields it tests (code page 437, unpadded), and gives the
// records taken whole; a test that fails ends the search with its own
// failure, and the engine goes on as before.
TEST(IsamSearch, TestsTheChosenTextsAndGivesTheRecordsTakenWhole) {
  testing::ScratchDir dir;
  Isam isam;
  const Layout layout = {{"A", Type::Text, 8}, {"N", Type::Int32, 0}, {"B", Type::Text, 8}};
  isam.OpenTable(kCh, "Search.MDB", "S", layout);
  for (const Record& r : std::vector<Record>{{std::string("Jos\x82"), 1, std::string("x")},
                                             {std::string("plain"), 2, std::string("")},
                                             {std::string("y"), 3, std::string("caf\x82  ")}}) {
    isam.Insert(kCh, r);
  }
  std::vector<std::vector<std::string>> asked;
  std::vector<std::pair<RecordId, Record>> taken;
  auto accented = [&](const std::vector<std::string_view>& texts) {
    asked.push_back({std::string(texts.at(0)), std::string(texts.at(1))});
    return texts[0].find('\x82') != std::string_view::npos || texts[1].find('\x82') != std::string_view::npos;
  };
  auto take = [&](RecordId id, const Record& r) { taken.emplace_back(id, r); };
  isam.Search(kCh, {2, 0}, accented, take);
  EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{{"x", "Jos\x82"}, {"", "plain"}, {"caf\x82", "y"}}));
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].first, 1);
  EXPECT_EQ(taken[0].second, (Record{std::string("Jos\x82    "), 1, std::string("x       ")}));
  EXPECT_EQ(taken[1].first, 3);
  EXPECT_EQ(taken[1].second, (Record{std::string("y       "), 3, std::string("caf\x82    ")}));
  EXPECT_TRUE(isam.AtEnd(kCh));

  auto failing = [](const std::vector<std::string_view>&) -> bool { throw std::runtime_error("the test failed"); };
  EXPECT_THROW(isam.Search(kCh, {0}, failing, take), std::runtime_error);
  EXPECT_THROW(isam.Search(kCh, {1}, accented, take), ProgramError) << "a number is no text to test";
  taken.clear();
  isam.Search(kCh, {0}, [](const std::vector<std::string_view>& texts) { return texts.at(0) == "plain"; }, take);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].first, 2);
  isam.MoveFirst(kCh);
  EXPECT_FALSE(isam.AtEnd(kCh));
}

// The file holds each text as UTF-8 without its trailing blanks; every
// code comes back as it went in (code 0 as a blank), padded; a text that
// another program wrote in UTF-8 comes back in code page 437.
TEST_F(IsamTest, TextsAreStoredAsTrimmedUtf8) {
  using namespace std::string_literals;
  Add({Row("Jos\x82  ", 1), Row("  lead", 2), Row("\x01\x7F\xC4\xFF", 3), Row("A\0B"s, 4), Row("", 5)});
  isam.Commit();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("Test.MDB", &db), SQLITE_OK);
  std::vector<std::string> stored;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT NAME, typeof(NAME) FROM T ORDER BY N", -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    stored.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + "/" +
                     reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
  }
  sqlite3_finalize(stmt);
  EXPECT_EQ(stored, (std::vector<std::string>{"Jos\u00E9/text", "  lead/text", "\u263A\u2302\u2500\u00A0/text",
                                              "A B/text", "/text"}));
  ASSERT_EQ(sqlite3_exec(db, "UPDATE T SET NAME='\u0141\u00F3d\u017A\t' WHERE N=5", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  isam.SetIndex(kCh, "ByNumber");
  std::vector<std::string> back;
  for (isam.MoveFirst(kCh); !isam.AtEnd(kCh); isam.MoveNext(kCh)) {
    Record r;
    isam.Retrieve(kCh, r);
    back.push_back(std::get<std::string>(r[0]));
  }
  EXPECT_EQ(back, (std::vector<std::string>{"Jos\x82      ", "  lead    ", "\x01\x7F\xC4\xFF      ", "A B       ",
                                            "L\xA2" "dz      "}));
  isam.SetIndex(kCh, "ByName");
  isam.SeekEqual(kCh, {std::string("JOS\x82")});
  ASSERT_FALSE(isam.AtEnd(kCh));
  EXPECT_EQ(Number(), 1) << "a key compares as the padded text would";
}

TEST_F(IsamTest, LongTextsAreCutToTheirWidth) {
  Add({Row("abcdefghijKLMNOP", 1)});
  isam.SetIndex(kCh, "ByName");
  isam.SeekEqual(kCh, {std::string("abcdefghijXYZ")});  // the key is cut the same way
  ASSERT_FALSE(isam.AtEnd(kCh));
  EXPECT_EQ(Name(), "abcdefghij");
}

// A long text is UTF-8 of any length, given back byte for byte: no code
// page 437 conversion (which would turn "\xC3\xA9" into two characters),
// no trimming, no cut; another program reads it as stored.
TEST(IsamLongText, KeepsItsBytesWhateverTheLength) {
  testing::ScratchDir dir;
  Isam isam;
  const Layout layout = {{"KEY", Type::Text, 4}, {"BODY", Type::LongText, 0}};
  isam.OpenTable(kCh, "Long.MDB", "L", layout);
  std::string body = "BEGIN:VCARD\r\nFN:Ren\xC3\xA9 \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\r\nPHOTO:";
  for (int i = 0; i < 40000; ++i) body += static_cast<char>('A' + i % 26);
  body += "\r\nEND:VCARD\r\n  ";
  isam.Insert(kCh, {std::string("k"), body});
  isam.Insert(kCh, {std::string("e"), std::string()});
  isam.Commit();
  EXPECT_THROW(isam.CreateIndex(kCh, "Body", {"BODY"}), ProgramError);
  isam.MoveFirst(kCh);
  Record r;
  isam.Retrieve(kCh, r);
  EXPECT_EQ(std::get<std::string>(r[1]), body);
  isam.MoveNext(kCh);
  isam.Retrieve(kCh, r);
  EXPECT_EQ(std::get<std::string>(r[1]), "");
  isam.CloseAll();

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("Long.MDB", &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT BODY FROM L WHERE KEY='k'", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(std::string(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0))),
            body);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  // The file is the engine's own: opened again, its schema is known.
  isam.OpenTable(kCh, "Long.MDB", "L", layout);
  EXPECT_EQ(isam.RecordCount(kCh), 2);
}

TEST_F(IsamTest, EqualKeysComeInInsertionOrderBothWays) {
  Add({Row("same", 7, 1), Row("same", 7, 2), Row("other", 7, 3), Row("same", 7, 4)});
  isam.SetIndex(kCh, "ByNumber");
  std::vector<int> forward, backward;
  Record r;
  for (isam.MoveFirst(kCh); !isam.AtEnd(kCh); isam.MoveNext(kCh)) {
    isam.Retrieve(kCh, r);
    forward.push_back(std::get<std::int32_t>(r[2]));
  }
  for (isam.MoveLast(kCh); !isam.AtBeginning(kCh); isam.MovePrevious(kCh)) {
    isam.Retrieve(kCh, r);
    backward.push_back(std::get<std::int32_t>(r[2]));
  }
  EXPECT_EQ(forward, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(backward, (std::vector<int>{4, 3, 2, 1}));
}

// Seeks on one and two leading key columns, text and integer.
TEST_F(IsamTest, SeeksFindTheFirstMatchOrEndPastTheLast) {
  Add({Row("ann", 5), Row("bob", 2), Row("Bob", 9), Row("bob", 4), Row("cy", 1)});
  struct Case {
    const char* index;
    std::vector<Value> key;
    bool equal;
    const char* name;  // expected record, nullptr for AtEnd
    int n;
  };
  const Case cases[] = {
      {"ByName", {std::string("BOB")}, true, "bob", 2},
      {"ByName", {std::string("bo")}, true, nullptr, 0},
      {"ByName", {std::string("bo")}, false, "bob", 2},
      {"ByName", {std::string("bob"), 3}, false, "bob", 4},
      {"ByName", {std::string("bob"), 4}, true, "bob", 4},
      {"ByName", {std::string("bob"), 10}, false, "cy", 1},
      {"ByName", {std::string("zz")}, false, nullptr, 0},
      {"ByName", {std::string("")}, false, "ann", 5},
      {"ByNumber", {3}, false, "bob", 4},
      {"ByNumber", {3}, true, nullptr, 0},
      {"ByNumber", {9}, true, "Bob", 9},
      {"ByNumber", {10}, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.index) + (c.equal ? " equal " : " at least ") + std::to_string(c.key.size()));
    isam.SetIndex(kCh, c.index);
    isam.MoveFirst(kCh);
    if (c.equal) {
      isam.SeekEqual(kCh, c.key);
    } else {
      isam.SeekGreaterOrEqual(kCh, c.key);
    }
    if (c.name == nullptr) {
      EXPECT_TRUE(isam.AtEnd(kCh));
      isam.MovePrevious(kCh);  // a failed seek leaves the channel past the end
      EXPECT_EQ(Number(), c.index == std::string("ByName") ? 1 : 9);
    } else {
      ASSERT_FALSE(isam.AtEnd(kCh));
      EXPECT_EQ(Name(), c.name);
      EXPECT_EQ(Number(), c.n);
    }
  }
}

TEST_F(IsamTest, PlacementAfterInsertUpdateAndDelete) {
  Add({Row("a", 1), Row("c", 3), Row("e", 5)});
  isam.SetIndex(kCh, "ByName");

  isam.Insert(kCh, Row("d", 4));
  EXPECT_EQ(Name(), "d");
  isam.MoveNext(kCh);
  EXPECT_EQ(Name(), "e");

  // A key change moves the record; it stays current at its new place.
  isam.SeekEqual(kCh, {std::string("a")});
  isam.Update(kCh, Row("f", 6));
  EXPECT_EQ(Name(), "f");
  isam.MovePrevious(kCh);
  EXPECT_EQ(Name(), "e");

  isam.SeekEqual(kCh, {std::string("d")});
  isam.Delete(kCh);
  EXPECT_EQ(Name(), "e");  // the record that followed
  isam.MovePrevious(kCh);
  EXPECT_EQ(Name(), "c");

  isam.MoveLast(kCh);
  isam.Delete(kCh);
  EXPECT_TRUE(isam.AtEnd(kCh));
  EXPECT_FALSE(isam.AtBeginning(kCh));
  EXPECT_EQ(Walk(), (std::vector<std::string>{"c", "e"}));

  isam.MoveFirst(kCh);
  isam.Delete(kCh);
  isam.Delete(kCh);
  EXPECT_TRUE(isam.AtEnd(kCh));
  EXPECT_TRUE(isam.AtBeginning(kCh));  // the table is empty now
}

TEST_F(IsamTest, SetIndexKeepsTheCurrentRecord) {
  Add({Row("a", 3), Row("b", 1), Row("c", 2)});
  isam.SetIndex(kCh, "ByName");
  isam.SeekEqual(kCh, {std::string("c")});
  isam.SetIndex(kCh, "ByNumber");
  EXPECT_EQ(isam.GetIndex(kCh), "ByNumber");
  EXPECT_EQ(Name(), "c");
  isam.MoveNext(kCh);
  EXPECT_EQ(Name(), "a");  // number order: b 1, c 2, a 3

  isam.MoveNext(kCh);
  ASSERT_TRUE(isam.AtEnd(kCh));
  isam.SetIndex(kCh, "ByName");
  EXPECT_TRUE(isam.AtEnd(kCh));
  isam.MovePrevious(kCh);
  EXPECT_EQ(Name(), "c");
}

TEST_F(IsamTest, RecordIdsLeadBackToARecordInAnyOrder) {
  Add({Row("a", 3), Row("b", 1)});
  isam.SetIndex(kCh, "ByName");
  isam.SeekEqual(kCh, {std::string("b")});
  RecordId id = isam.CurrentRecordId(kCh);
  EXPECT_NE(id, 0);
  isam.SetIndex(kCh, "ByNumber");
  isam.MoveLast(kCh);
  isam.MoveToRecord(kCh, id);
  EXPECT_EQ(Name(), "b");
  isam.MoveNext(kCh);
  EXPECT_EQ(Name(), "a");
  isam.Delete(kCh);
  isam.MoveFirst(kCh);
  isam.Delete(kCh);
  isam.MoveToRecord(kCh, id);
  EXPECT_TRUE(isam.AtEnd(kCh));
  EXPECT_EQ(isam.CurrentRecordId(kCh), 0);
}

TEST_F(IsamTest, IndexesAreKnownByNameAndRefusedTwice) {
  EXPECT_THROW(isam.CreateIndex(kCh, "ByName", {"N"}), ProgramError);
  EXPECT_THROW(isam.CreateIndex(kCh, "byname", {"N"}), ProgramError);
  EXPECT_THROW(isam.SetIndex(kCh, "Nowhere"), ProgramError);
  EXPECT_THROW(isam.CreateIndex(kCh, "Bad", {"NOSUCH"}), ProgramError);
  EXPECT_TRUE(isam.HasIndex(kCh, "BYNAME"));
  EXPECT_FALSE(isam.HasIndex(kCh, "Nowhere"));
  EXPECT_EQ(isam.GetIndex(kCh), "");  // record-id order after opening
}

TEST_F(IsamTest, RecordsThatDoNotFitTheLayoutAreRefused) {
  EXPECT_THROW(isam.Insert(kCh, Record{std::string("a"), 1}), ProgramError);
  EXPECT_THROW(isam.Insert(kCh, Record{1, 1, 1}), ProgramError);
  EXPECT_THROW(isam.Insert(kCh, Row("a", 1, 40000)), ProgramError);  // 16-bit field
  isam.SetIndex(kCh, "ByNumber");
  EXPECT_THROW(isam.SeekEqual(kCh, {std::string("text for a number")}), ProgramError);
  EXPECT_THROW(isam.SeekEqual(kCh, {1, 2}), ProgramError);  // more values than columns
  EXPECT_EQ(isam.RecordCount(kCh), 0);
}

TEST_F(IsamTest, ChannelsAreOpenedOnceAndClosedQuietly) {
  EXPECT_THROW(isam.OpenTable(kCh, "Other.MDB", "T", TestLayout()), ProgramError);
  EXPECT_THROW(isam.MoveFirst(7), ProgramError);
  isam.Close(7);  // not open: nothing happens
  Add({Row("kept", 1)});
  isam.Close(kCh);
  EXPECT_FALSE(isam.IsOpen(kCh));
  isam.OpenTable(kCh, "test.mdb", "t", TestLayout());  // the same file and table
  EXPECT_EQ(isam.RecordCount(kCh), 1);
  EXPECT_TRUE(isam.HasIndex(kCh, "ByName"));
}

}  // namespace
}  // namespace pelm::engine

namespace pelm::engine {
namespace {

// A record id names one record for good (an exported entry is known by
// it): the id of a deleted record is never given to another, whether the
// deleted one was the newest, the program started again in between, or a
// deletion was abandoned and made again.
TEST(IsamRecordIds, TheIdOfADeletedRecordIsNeverGivenAgain) {
  testing::ScratchDir dir;
  auto opened = [](Isam& isam) { isam.OpenTable(kCh, "Test.MDB", "T", TestLayout()); };
  RecordId newest = 0;
  {
    Isam isam;
    opened(isam);
    for (int n : {1, 2, 3}) isam.Insert(kCh, Row("r" + std::to_string(n), n));
    newest = isam.CurrentRecordId(kCh);
    isam.MoveFirst(kCh);
    isam.Delete(kCh);  // not the newest
    isam.MoveLast(kCh);
    isam.Delete(kCh);  // the newest
    isam.Insert(kCh, Row("r4", 4));
    EXPECT_EQ(isam.CurrentRecordId(kCh), newest + 1);
    newest = isam.CurrentRecordId(kCh);
    isam.Delete(kCh);
  }
  {
    Isam isam;
    opened(isam);
    isam.Insert(kCh, Row("r5", 5));
    EXPECT_EQ(isam.CurrentRecordId(kCh), newest + 1) << "an id given again after a restart";
    newest = isam.CurrentRecordId(kCh);
    isam.Commit();
    isam.Delete(kCh);
    isam.Abandon();
  }
  {
    Isam isam;
    opened(isam);
    isam.MoveLast(kCh);
    EXPECT_EQ(isam.CurrentRecordId(kCh), newest) << "the abandoned deletion was kept";
    isam.Delete(kCh);
  }
  Isam isam;
  opened(isam);
  EXPECT_EQ(isam.RecordCount(kCh), 1);
  isam.Insert(kCh, Row("r6", 6));
  EXPECT_EQ(isam.CurrentRecordId(kCh), newest + 1);
  EXPECT_THROW(isam.OpenTable(2, "Test.MDB", "isam_ids", TestLayout()), ProgramError);
}

// A range deleted in one statement: the first key column from one value to
// another, both included, keeping the records whose field holds one of the
// values kept (texts as keys compare them, without regard to letter case);
// the channel is past the end afterwards, and the newest record's id is
// not given again when it went with the range, after a restart too.
TEST(IsamDeleteRange, DeletesTheRangeButWhatIsKeptAndGivesNoIdAgain) {
  testing::ScratchDir dir;
  RecordId newest = 0;
  {
    Isam isam;
    isam.OpenTable(kCh, "Test.MDB", "T", TestLayout());
    isam.CreateIndex(kCh, "ByNumber", {"N"});
    for (const Record& r : {Row("keep", 1), Row("go", 2), Row("Keep", 3), Row("KEEP", 4), Row("go", 5),
                            Row("", 3), Row("go", 6), Row("stay", 3)}) {
      isam.Insert(kCh, r);
    }
    newest = isam.CurrentRecordId(kCh);
    isam.SetIndex(kCh, "ByNumber");
    EXPECT_EQ(isam.DeleteRange(kCh, 2, 5, "NAME", {std::string("keep"), std::string("stay  ")}), 3);
    EXPECT_TRUE(isam.AtEnd(kCh));
    EXPECT_EQ(isam.DeleteRange(kCh, 8, 7, "name", {}), 0);
    EXPECT_EQ(isam.DeleteRange(kCh, 6, 9, "NAME", {}), 1);
    std::vector<std::string> left;
    for (isam.MoveFirst(kCh); !isam.AtEnd(kCh); isam.MoveNext(kCh)) {
      Record r;
      isam.Retrieve(kCh, r);
      left.push_back(std::get<std::string>(r[0]).substr(0, 4) + std::to_string(std::get<std::int32_t>(r[1])));
    }
    EXPECT_EQ(left, (std::vector<std::string>{"keep1", "Keep3", "stay3", "KEEP4"}));
    EXPECT_EQ(isam.DeleteRange(kCh, 3, 3, "NAME", {}), 2);  // the newest among them
    EXPECT_THROW(isam.DeleteRange(kCh, 1, 9, "NO_SUCH", {}), ProgramError);
    isam.SetIndex(kCh, "");
    EXPECT_THROW(isam.DeleteRange(kCh, 1, 9, "NAME", {}), ProgramError);
  }
  Isam isam;
  isam.OpenTable(kCh, "Test.MDB", "T", TestLayout());
  isam.Insert(kCh, Row("new", 7));
  EXPECT_EQ(isam.CurrentRecordId(kCh), newest + 1);
}

// Two channels on one table: a record read on one is read again once the
// other has written, and a walk that reads on sees what the other added
// ahead of it, across commits too.
TEST(IsamChannels, AWriteOnOneChannelIsSeenByTheOtherAtOnce) {
  testing::ScratchDir dir;
  Isam isam;
  isam.OpenTable(1, "Test.MDB", "T", TestLayout());
  isam.OpenTable(2, "Test.MDB", "T", TestLayout());
  isam.CreateIndex(1, "ByName", {"NAME", "N"});
  for (const char* name : {"a", "c", "e"}) isam.Insert(1, Row(name, 1));
  isam.Close(2);
  isam.OpenTable(2, "Test.MDB", "T", TestLayout());
  for (int ch : {1, 2}) isam.SetIndex(ch, "ByName");
  auto name = [&](int ch) {
    Record r;
    isam.Retrieve(ch, r);
    return std::get<std::string>(r[0]).substr(0, 1) + std::to_string(std::get<std::int32_t>(r[1]));
  };

  isam.MoveFirst(1);
  EXPECT_EQ(name(1), "a1");
  isam.MoveFirst(2);
  isam.Update(2, Row("a", 9));
  EXPECT_EQ(name(1), "a9");

  isam.MoveNext(1);  // on "c", reading on
  isam.Insert(2, Row("d", 1));
  isam.MoveNext(1);
  EXPECT_EQ(name(1), "d1");
  isam.Commit();
  isam.MoveNext(1);
  EXPECT_EQ(name(1), "e1");
  isam.MovePrevious(1);
  isam.Delete(1);  // "d" goes; "e" follows
  EXPECT_EQ(name(1), "e1");
  isam.MoveFirst(2);
  isam.MoveNext(2);
  EXPECT_EQ(name(2), "c1");
  isam.MoveNext(2);
  EXPECT_EQ(name(2), "e1");
}

// A program that stops on a failure abandons the work since its last commit;
// closing normally commits it.
TEST(IsamAbandon, DropsTheWorkSinceTheLastCommitAndClosesEverything) {
  testing::ScratchDir dir;
  {
    Isam isam;
    isam.OpenTable(kCh, "Test.MDB", "T", TestLayout());
    isam.Insert(kCh, Row("kept", 1));
    isam.Commit();
    isam.Insert(kCh, Row("dropped", 2));
    isam.Abandon();
    EXPECT_FALSE(isam.IsOpen(kCh));
  }
  Isam isam;
  isam.OpenTable(kCh, "Test.MDB", "T", TestLayout());
  EXPECT_EQ(isam.RecordCount(kCh), 1);
  isam.Insert(kCh, Row("closed", 3));
  isam.CloseAll();
  isam.OpenTable(kCh, "Test.MDB", "T", TestLayout());
  EXPECT_EQ(isam.RecordCount(kCh), 2);
}

}  // namespace
}  // namespace pelm::engine

// The walk of a table with the rows of other tables joined to it
// (Isam::Walk), against a model: random inserts, updates and deletes of
// the walked table, of a table whose rows hold copies of its records
// (several rows for one record, rows for records that are gone, copies
// that differ only in letter case or trailing blanks) and of a table of
// long texts joined through a field of the copies. Every walk must give
// each record in record-id order, the first row of each join, its fields
// as the file holds them, and whether each copy is still equal.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/isam.h"
#include "engine/scratch_dir.h"
#include "platform/cp437.h"
#include "platform/error.h"

namespace pelm::engine {
namespace {

constexpr int kData = 1, kCopies = 2, kTexts = 3;
constexpr int kNameWidth = 6, kNoteWidth = 4;

const Layout& DataLayout() {
  static const Layout layout = {
      {"NAME", Type::Text, kNameWidth}, {"N", Type::Int32, 0}, {"NOTE", Type::Text, kNoteWidth}};
  return layout;
}
// RECORD, TEXT, TAG, then a copy of a record of "Data".
const Layout& CopyLayout() {
  static const Layout layout = {{"RECORD", Type::Int32, 0},       {"TEXT", Type::Int32, 0},
                                {"TAG", Type::Text, 3},           {"NAME", Type::Text, kNameWidth},
                                {"N", Type::Int32, 0},            {"NOTE", Type::Text, kNoteWidth}};
  return layout;
}
const Layout& TextLayout() {
  static const Layout layout = {{"KIND", Type::Text, 1}, {"BODY", Type::LongText, 0}};
  return layout;
}

// The joins of the walk: the copies of each record (their TEXT and TAG
// read, the copy compared), and the long text a copy names.
std::vector<Join> Joins() {
  return {{kCopies, "RECORD", -1, "", {1, 2}, 3}, {kTexts, "", 0, "TEXT", {1}}};
}

struct Fields {
  std::string name;  // code page 437, at most kNameWidth
  std::int32_t n = 0;
  std::string note;
};

std::string Padded(const std::string& s, int width) {
  std::string out = s.substr(0, static_cast<std::size_t>(width));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

std::string Trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// As the file holds a text: UTF-8, without its trailing blanks.
std::string Stored(const std::string& cp437, int width) {
  return platform::Cp437ToUtf8(Trimmed(Padded(cp437, width)));
}

bool SameStored(const Fields& a, const Fields& b) {
  return Padded(a.name, kNameWidth) == Padded(b.name, kNameWidth) && a.n == b.n &&
         Padded(a.note, kNoteWidth) == Padded(b.note, kNoteWidth);
}

struct CopyRow {
  std::int32_t record = 0, text = 0;
  std::string tag;
  Fields copy;
};
struct TextRow {
  std::string kind, body;
};

// What a walk gave of one record.
struct Seen {
  RecordId id = 0;
  Record fields;
  RecordId copy_id = 0, text_id = 0;
  std::int32_t text_ref = 0;
  std::string tag, body;
  bool same = false;
  bool operator==(const Seen&) const = default;
};

class WalkModel : public ::testing::Test {
 protected:
  void SetUp() override {
    isam.OpenTable(kData, "Walk.MDB", "Data", DataLayout());
    isam.OpenTable(kCopies, "Walk.MDB", "Copies", CopyLayout());
    isam.CreateIndex(kCopies, "Record", {"RECORD"});
    isam.OpenTable(kTexts, "Walk.MDB", "Texts", TextLayout());
  }

  // Names in mixed case and with codes above 127, so that a copy that
  // differs only in letter case (equal as keys compare) is told apart.
  Fields RandomFields() {
    static const std::vector<std::string> names = {"ann", "Ann", "ANN", "b\x82r", "B\x90R", "", "zo\x94 ", "ann  "};
    static const std::vector<std::string> notes = {"", "x", "X", "\x81", "x  "};
    return {names[rng() % names.size()], static_cast<std::int32_t>(rng() % 3) - 1, notes[rng() % notes.size()]};
  }
  Record ToRecord(const Fields& f) { return {f.name, f.n, f.note}; }
  Record ToRecord(const CopyRow& c) {
    return {c.record, c.text, c.tag, c.copy.name, c.copy.n, c.copy.note};
  }
  template <class Map>
  RecordId Any(const Map& m) {
    if (m.empty()) return 0;
    auto it = m.begin();
    std::advance(it, static_cast<long>(rng() % m.size()));
    return it->first;
  }
  // A record id that is there, or that was given once, or that never was.
  std::int32_t SomeRecord() {
    const unsigned pick = rng() % 10;
    if (pick < 7 && !data.empty()) return static_cast<std::int32_t>(Any(data));
    return static_cast<std::int32_t>(rng() % (highest + 3));
  }

  void Step() {
    switch (rng() % 9) {
      case 0:
      case 1: {
        const Fields f = RandomFields();
        isam.Insert(kData, ToRecord(f));
        const RecordId id = isam.CurrentRecordId(kData);
        data[id] = f;
        highest = std::max(highest, id);
        break;
      }
      case 2: {
        if (data.empty()) break;
        const RecordId id = Any(data);
        isam.MoveToRecord(kData, id);
        data[id] = RandomFields();
        isam.Update(kData, ToRecord(data[id]));
        break;
      }
      case 3: {
        if (data.empty()) break;
        const RecordId id = Any(data);
        isam.MoveToRecord(kData, id);
        isam.Delete(kData);
        data.erase(id);
        break;
      }
      case 4:
      case 5: {
        // A copy of a record as it is now (or nearly), now and then a
        // second one of the same record.
        CopyRow c;
        c.record = SomeRecord();
        c.text = texts.empty() || rng() % 5 == 0 ? static_cast<std::int32_t>(rng() % 3)
                                                  : static_cast<std::int32_t>(Any(texts));
        c.tag = rng() % 2 ? "T" : "ab ";
        auto found = data.find(c.record);
        c.copy = found != data.end() && rng() % 3 != 0 ? found->second : RandomFields();
        isam.Insert(kCopies, ToRecord(c));
        copies[isam.CurrentRecordId(kCopies)] = c;
        break;
      }
      case 6: {
        if (copies.empty()) break;
        const RecordId id = Any(copies);
        isam.MoveToRecord(kCopies, id);
        isam.Delete(kCopies);
        copies.erase(id);
        break;
      }
      case 7: {
        TextRow t{rng() % 2 ? "E" : "C", std::string("BEGIN:X\r\n\xC3\xA9 ") + std::to_string(rng() % 1000) + "\r\n"};
        isam.Insert(kTexts, {t.kind, t.body});
        texts[isam.CurrentRecordId(kTexts)] = t;
        break;
      }
      default: {
        if (texts.empty()) break;
        const RecordId id = Any(texts);
        isam.MoveToRecord(kTexts, id);
        isam.Delete(kTexts);
        texts.erase(id);
        break;
      }
    }
  }

  std::vector<Seen> Expected(bool stored) {
    std::vector<Seen> out;
    for (const auto& [id, f] : data) {
      Seen s;
      s.id = id;
      s.fields = stored ? Record{Stored(f.name, kNameWidth), f.n, Stored(f.note, kNoteWidth)}
                        : Record{Padded(f.name, kNameWidth), f.n, Padded(f.note, kNoteWidth)};
      for (const auto& [copy_id, c] : copies) {
        if (c.record != id) continue;
        s.copy_id = copy_id;
        s.text_ref = c.text;
        s.tag = Trimmed(c.tag);
        s.same = SameStored(c.copy, f);
        auto t = texts.find(c.text);
        if (t != texts.end()) {
          s.text_id = t->first;
          s.body = t->second.body;
        }
        break;  // the first copy (the lowest id) is the one read
      }
      out.push_back(s);
    }
    return out;
  }

  std::vector<Seen> Walked(bool fields, bool stored) {
    std::vector<Seen> out;
    isam.Walk(kData, Joins(), fields, [&](const engine::Walked& w) {
      Seen s;
      s.id = w.Id();
      if (stored) {
        w.RetrieveStored(s.fields);
      } else {
        w.Retrieve(s.fields);
      }
      s.copy_id = w.JoinedId(0);
      s.text_id = w.JoinedId(1);
      if (s.copy_id != 0) {
        s.text_ref = w.Integer(0, 0);
        s.tag = std::string(w.Text(0, 1));
      }
      if (s.text_id != 0) s.body = std::string(w.Text(1, 0));
      s.same = w.Same(0);
      // Another channel of the file may be read meanwhile.
      if (!texts.empty()) {
        isam.MoveToRecord(kTexts, texts.begin()->first);
        Record t;
        isam.Retrieve(kTexts, t);
      }
      out.push_back(s);
    });
    EXPECT_TRUE(isam.AtEnd(kData));
    return out;
  }

  testing::ScratchDir dir;
  Isam isam;
  std::mt19937 rng{21};
  std::map<RecordId, Fields> data;
  std::map<RecordId, CopyRow> copies;
  std::map<RecordId, TextRow> texts;
  RecordId highest = 0;
};

TEST_F(WalkModel, GivesEachRecordWithTheFirstJoinedRowsAndWhetherItsCopyIsEqual) {
  for (int round = 0; round < 60; ++round) {
    for (int i = 0; i < 25; ++i) Step();
    if (round % 7 == 3) isam.Commit();
    SCOPED_TRACE("round " + std::to_string(round));
    const bool fields = round % 2 == 0, stored = round % 3 == 0;
    const std::vector<Seen> expected = Expected(stored), walked = Walked(fields, stored);
    ASSERT_EQ(walked.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(walked[i], expected[i]) << "record " << expected[i].id;
    }
  }
  std::size_t same = 0, differ = 0;
  for (const Seen& s : Expected(false)) (s.copy_id == 0 ? differ : s.same ? same : differ) += 1;
  EXPECT_GT(same, 0u);
  EXPECT_GT(differ, 0u);
}

// A copy equal but for letter case or a trailing blank: the blank is no
// difference in the file (texts are kept without them), the case is.
TEST(IsamWalk, ACopyIsEqualAsTheFileHoldsItNotAsKeysCompare) {
  testing::ScratchDir dir;
  Isam isam;
  isam.OpenTable(kData, "Walk.MDB", "Data", DataLayout());
  isam.OpenTable(kCopies, "Walk.MDB", "Copies", CopyLayout());
  isam.CreateIndex(kCopies, "Record", {"RECORD"});
  isam.OpenTable(kTexts, "Walk.MDB", "Texts", TextLayout());
  for (const char* name : {"Ann", "Ann", "Ann"}) isam.Insert(kData, {std::string(name), 7, std::string("x")});
  isam.Insert(kCopies, {1, 0, std::string(""), std::string("Ann  "), 7, std::string("x ")});
  isam.Insert(kCopies, {2, 0, std::string(""), std::string("ANN"), 7, std::string("x")});
  isam.Insert(kCopies, {3, 0, std::string(""), std::string("Ann"), 8, std::string("x")});
  std::vector<bool> same;
  isam.Walk(kData, Joins(), false, [&](const engine::Walked& w) { same.push_back(w.Same(0)); });
  EXPECT_EQ(same, (std::vector<bool>{true, false, false}));
}

TEST(IsamWalk, RefusesJoinsItCannotMakeAndPassesOnTheFailureOfItsTake) {
  testing::ScratchDir dir;
  Isam isam;
  isam.OpenTable(kData, "Walk.MDB", "Data", DataLayout());
  isam.OpenTable(kCopies, "Walk.MDB", "Copies", CopyLayout());
  isam.CreateIndex(kCopies, "Record", {"RECORD"});
  isam.OpenTable(kTexts, "Walk.MDB", "Texts", TextLayout());
  isam.OpenTable(4, "Other.MDB", "Copies", CopyLayout());
  isam.CreateIndex(4, "Record", {"RECORD"});
  isam.Insert(kData, {std::string("a"), 1, std::string("")});
  const TakeWalked nothing = [](const engine::Walked&) {};
  EXPECT_THROW(isam.Walk(kData, {{4, "RECORD", -1, "", {}, -1}}, true, nothing), platform::ProgramError)
      << "a table of another file";
  EXPECT_THROW(isam.Walk(kData, {{kCopies, "TEXT", -1, "", {}, -1}}, true, nothing), platform::ProgramError)
      << "a field without an index";
  EXPECT_THROW(isam.Walk(kData, {{kCopies, "RECORD", -1, "", {}, 2}}, true, nothing), platform::ProgramError)
      << "no copy from there";
  EXPECT_THROW(isam.Walk(kData, {{kTexts, "", 1, "TEXT", {}, -1}}, true, nothing), platform::ProgramError)
      << "a join that follows a later one";
  EXPECT_THROW(isam.Walk(kData, Joins(), true, [](const engine::Walked&) { throw std::runtime_error("stop"); }),
               std::runtime_error);
  int walked = 0;
  isam.Walk(kData, Joins(), true, [&](const engine::Walked& w) {
    ++walked;
    EXPECT_EQ(w.JoinedId(0), 0);
    EXPECT_FALSE(w.Same(0));
  });
  EXPECT_EQ(walked, 1);
}

// A first join by rowid (the row of the record's own id) is not led by an
// index: the walk reads the records and joins the rows to them.
TEST(IsamWalk, AFirstJoinByRowidGivesEachRecordTheRowOfItsId) {
  testing::ScratchDir dir;
  Isam isam;
  isam.OpenTable(kData, "Walk.MDB", "Data", DataLayout());
  isam.OpenTable(kCopies, "Walk.MDB", "Copies", CopyLayout());
  isam.OpenTable(kTexts, "Walk.MDB", "Texts", TextLayout());
  for (const char* name : {"a", "b", "c", "d"}) isam.Insert(kData, {std::string(name), 1, std::string("")});
  isam.Insert(kTexts, {std::string("E"), std::string("one")});
  isam.Insert(kCopies, {0, 1, std::string("x"), std::string("a"), 1, std::string("")});  // as record 1
  isam.Insert(kCopies, {0, 1, std::string("y"), std::string("B"), 1, std::string("")});  // not as record 2
  isam.MoveToRecord(kData, 3);
  isam.Delete(kData);
  std::vector<std::string> seen;
  isam.Walk(kData, {{kCopies, "", -1, "", {2}, 3}, {kTexts, "", 0, "TEXT", {1}}}, true,
            [&](const engine::Walked& w) {
              seen.push_back(std::to_string(w.Id()) + ":" + std::to_string(w.JoinedId(0)) + std::string(w.Text(0, 0)) +
                             (w.Same(0) ? "=" : "") + std::string(w.Text(1, 0)));
            });
  EXPECT_EQ(seen, (std::vector<std::string>{"1:1x=one", "2:2yone", "4:0"}));
}

}  // namespace
}  // namespace pelm::engine

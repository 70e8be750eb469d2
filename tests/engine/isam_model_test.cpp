// The engine against an in-memory model: long random sequences of inserts,
// updates that change keys, deletes one at a time and by range, seeks,
// moves and moves to a record (also a deleted one) on every index, with
// many equal keys, mixed letter case and codes above 127. After every
// operation the channel must be where the model says (record, AtEnd,
// AtBeginning), every new record's id must be above every id given before
// (also across a close), and now and then the records, the count and
// whole walks in both directions are compared too.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/isam.h"
#include "engine/scratch_dir.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/error.h"

namespace pelm::engine {
namespace {

constexpr int kCh = 3;
constexpr int kWidth = 6;      // of NAME
constexpr int kNoteWidth = 4;

const Layout& ModelLayout() {
  static const Layout layout = {
      {"NAME", Type::Text, kWidth}, {"N", Type::Int32, 0}, {"S", Type::Int16, 0}, {"NOTE", Type::Text, kNoteWidth}};
  return layout;
}

// The indexes of the model table: one and two columns, text and integer
// first. Record-id order ("") is walked too.
const std::map<std::string, std::vector<int>>& ModelIndexes() {
  // The numbers are positions in ModelLayout: 0 is NAME, 1 is N, 2 is S. The entry "" has no
  // columns, which leaves the record id alone to decide the order.
  static const std::map<std::string, std::vector<int>> indexes = {
      {"Name", {0}}, {"NameNum", {0, 1}}, {"Num", {1}}, {"NumName", {1, 0}}, {"Short", {2}}, {"", {}}};
  return indexes;
}

// Cuts first and pads after: at width 6 "abcdefgh" becomes "abcdef", and "ab" gains four blanks.
std::string Fit(const std::string& s, int width) {
  std::string out = s.substr(0, static_cast<std::size_t>(width));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

// What the order compares: each code as its Unicode character (the
// screen's table), A-Z folded to a-z.
std::u32string Fold(const std::string& s) {
  std::u32string out;
  for (char c : s) {
    // Where char is signed, "\x82" is negative; the cast makes it 130 before the table is asked.
    char32_t u = platform::Cp437ToUnicode(static_cast<std::uint8_t>(c));
    out.push_back(u >= U'A' && u <= U'Z' ? u - U'A' + U'a' : u);
  }
  return out;
}

struct Row {
  RecordId id = 0;
  std::string name;  // padded to kWidth
  std::u32string folded;  // the name as the order compares it
  std::int32_t n = 0;
  std::int32_t s = 0;
  std::string note;  // padded to kNoteWidth
};

Value FieldOf(const Row& r, int col) {
  switch (col) {
    case 0: return r.name;
    case 1: return r.n;
    case 2: return r.s;
    default: return r.note;
  }
}

// -1, 0, 1 comparing two values of field `col` as the engine orders them:
// texts padded and case-blind, character by character in the order of
// their Unicode numbers.
int CompareValues(int col, const Value& a, const Value& b) {
  if (const std::string* text = std::get_if<std::string>(&a)) {
    const int width = col == 0 ? kWidth : kNoteWidth;
    int c = Fold(Fit(*text, width)).compare(Fold(Fit(std::get<std::string>(b), width)));
    return (c > 0) - (c < 0);
  }
  std::int32_t x = std::get<std::int32_t>(a), y = std::get<std::int32_t>(b);
  return (x > y) - (x < y);
}

int CompareField(const Row& r, int col, const Value& v) { return CompareValues(col, FieldOf(r, col), v); }

int CompareRows(const Row& a, const Row& b, int col) {
  if (col == 0) {
    int c = a.folded.compare(b.folded);
    return (c > 0) - (c < 0);
  }
  std::int32_t x = col == 1 ? a.n : a.s, y = col == 1 ? b.n : b.s;
  return (x > y) - (x < y);
}

class Model {
 public:
  // With kOn, current holds the id of a row in rows; with the other two it is 0.
  enum class Place { kOn, kBefore, kPast };

  std::vector<Row> rows;
  std::string index;
  Place place = Place::kPast;
  RecordId current = 0;

  using Order = std::vector<const Row*>;
  // The result points into rows, so it goes stale as soon as a row is added or erased. Equal keys
  // fall back to the id, which makes the order total; std::sort is not stable and could otherwise
  // arrange them either way.
  Order Ordered() const {
    Order out;
    for (const Row& r : rows) out.push_back(&r);
    const std::vector<int>& cols = ModelIndexes().at(index);
    std::sort(out.begin(), out.end(), [&](const Row* a, const Row* b) {
      for (int c : cols) {
        int cmp = CompareRows(*a, *b, c);
        if (cmp != 0) return cmp < 0;
      }
      return a->id < b->id;
    });
    return out;
  }
  std::optional<std::size_t> Position(const Order& ordered) const {
    for (std::size_t i = 0; i < ordered.size(); ++i) {
      if (ordered[i]->id == current) return i;
    }
    return std::nullopt;
  }
  // An index at or beyond the size means there is no such row, which covers both a step past the
  // last row and an empty table.
  void LandAt(const Order& ordered, std::size_t i, Place otherwise) {
    if (i < ordered.size()) {
      place = Place::kOn;
      current = ordered[i]->id;
    } else {
      place = otherwise;
      current = 0;
    }
  }
  // An empty table is at both ends whatever place says, hence the second half here and in
  // AtBeginning.
  bool AtEnd() const { return place == Place::kPast || (place != Place::kOn && rows.empty()); }
  bool AtBeginning() const { return place == Place::kBefore || (place != Place::kOn && rows.empty()); }
  Row* Current() {
    for (Row& r : rows) {
      if (place == Place::kOn && r.id == current) return &r;
    }
    return nullptr;
  }

  void MoveFirst() { LandAt(Ordered(), 0, Place::kPast); }
  void MoveLast() {
    auto o = Ordered();
    LandAt(o, o.empty() ? 0 : o.size() - 1, Place::kPast);
  }
  void MoveNext() {
    auto o = Ordered();
    if (place == Place::kBefore) return LandAt(o, 0, Place::kPast);
    if (place == Place::kPast) return;
    LandAt(o, *Position(o) + 1, Place::kPast);
  }
  void MovePrevious() {
    auto o = Ordered();
    if (place == Place::kPast) return MoveLast();
    if (place == Place::kBefore) return;
    std::size_t i = *Position(o);
    if (i == 0) {
      place = Place::kBefore;
      current = 0;
    } else {
      LandAt(o, i - 1, Place::kBefore);
    }
  }
  void Seek(const std::vector<Value>& key, bool equal) {
    auto o = Ordered();
    const std::vector<int>& cols = ModelIndexes().at(index);
    for (std::size_t i = 0; i < o.size(); ++i) {
      int cmp = 0;
      for (std::size_t k = 0; k < key.size() && cmp == 0; ++k) cmp = CompareField(*o[i], cols[k], key[k]);
      if (equal ? cmp == 0 : cmp >= 0) return LandAt(o, i, Place::kPast);
    }
    place = Place::kPast;
    current = 0;
  }
  void Delete() {
    auto o = Ordered();
    std::size_t i = *Position(o);
    RecordId next = i + 1 < o.size() ? o[i + 1]->id : 0;
    rows.erase(std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == current; }));
    place = next ? Place::kOn : Place::kPast;
    current = next;
  }
  // Every record whose first key column lies from `first` to `last` and
  // whose field `col` holds none of `kept`; the channel is then past the
  // end.
  void DeleteRange(const Value& first, const Value& last, int col, const std::vector<Value>& kept) {
    const int key = ModelIndexes().at(index).front();
    std::erase_if(rows, [&](const Row& r) {
      return CompareField(r, key, first) >= 0 && CompareField(r, key, last) <= 0 &&
             std::none_of(kept.begin(), kept.end(), [&](const Value& v) { return CompareField(r, col, v) == 0; });
    });
    place = Place::kPast;
    current = 0;
  }
  void SetIndex(const std::string& name) {
    index = name;
    if (place != Place::kOn) {
      place = Place::kPast;
      current = 0;
    }
  }
};

class ModelRun {
 public:
  explicit ModelRun(unsigned seed) : rng_(seed) {
    isam_.OpenTable(kCh, "Model.MDB", "M", ModelLayout());
    for (const auto& [name, cols] : ModelIndexes()) {
      if (name.empty()) continue;
      std::vector<std::string> columns;
      for (int c : cols) columns.push_back(ModelLayout()[static_cast<std::size_t>(c)].name);
      isam_.CreateIndex(kCh, name, columns);
    }
    model_.place = Model::Place::kPast;  // an empty table after opening
  }

  void Run(int operations) {
    for (int op = 0; op < operations; ++op) {
      std::string what = Step();
      // Logged before Check, so that the trail of a failure ends with the operation that caused
      // it. A failure inside CheckWalks is reported before its own step is logged.
      log_.push_back(what);
      if (log_.size() > 12) log_.erase(log_.begin());
      Check(op);
      // A failed ASSERT returns from Check alone, so the run has to be ended here.
      if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) return;
    }
  }

 private:
  // Gives 0 to n - 1, and n must be at least 1. Step, Check and the random values all draw from
  // the one generator, so an added or removed draw changes everything that follows for a seed.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Few distinct texts, in mixed case, some longer than the field, so that
  // equal keys abound; codes above 127 whose Unicode order is not their
  // code order (E-acute 144 before e-acute 130, alpha 224 before the line
  // 196), control codes that order as their graphic characters, after
  // ASCII, and the no-break space (255), which is no blank.
  std::string RandomText() {
    static const char* texts[] = {"",     " ",    "a",    "A",        "ab",       "AB",   "aB",
                                  "b",    "B",    "ba",   "_",        "zz",       "abcdefgh", "ABCDEFxy",
                                  "a b",  "\x82", "~",    "\x90",     "\x82" "b", "\xC4", "\xE0",
                                  "\x01", "a\x01", "a\x7F", "a\xFF",    "\xFF"};
    return texts[Pick(static_cast<int>(std::size(texts)))];
  }
  std::int32_t RandomNumber() {
    static const std::int32_t numbers[] = {-70000, -1, 0, 0, 1, 2, 3, 44195, 2147483647};
    return numbers[Pick(static_cast<int>(std::size(numbers)))];
  }
  std::int32_t RandomShort() { return Pick(5) - 2 + (Pick(4) == 0 ? 32765 : 0); }
  std::string RandomNote() { return std::to_string(Pick(10000)); }
  // A value for field `col`: half the time that of a stored record.
  Value RandomValue(int col) {
    if (!model_.rows.empty() && Pick(2) == 0) {
      return FieldOf(model_.rows[static_cast<std::size_t>(Pick(static_cast<int>(model_.rows.size())))], col);
    }
    if (col == 0) return RandomText();
    if (col == 3) return RandomNote();
    return col == 1 ? RandomNumber() : RandomShort();
  }

  Row RandomRow() {
    Row r;
    r.name = Fit(RandomText(), kWidth);
    r.folded = Fold(r.name);
    r.n = RandomNumber();
    r.s = RandomShort();
    r.note = Fit(RandomNote(), kNoteWidth);
    return r;
  }
  static Record ToRecord(const Row& r) { return {r.name, r.n, r.s, r.note}; }

  std::vector<Value> RandomKey() {
    const std::vector<int>& cols = ModelIndexes().at(model_.index);
    std::vector<Value> key;
    std::size_t k = 1 + static_cast<std::size_t>(Pick(static_cast<int>(std::min<std::size_t>(cols.size(), 2))));
    for (std::size_t i = 0; i < k; ++i) key.push_back(RandomValue(cols[i]));
    return key;
  }

  std::string Step() {
    std::ostringstream what;
    int choice = Pick(100);
    if (choice < 22) {
      Row r = RandomRow();
      isam_.Insert(kCh, ToRecord(r));
      r.id = isam_.CurrentRecordId(kCh);
      what << "Insert '" << r.name << "' " << r.n << " -> id " << r.id;
      EXPECT_GT(r.id, highest_id_) << "a new record's id is above every id given before" << Trail();
      highest_id_ = std::max(highest_id_, r.id);
      model_.rows.push_back(r);
      model_.place = Model::Place::kOn;
      model_.current = r.id;
    } else if (choice < 32) {
      Row r = RandomRow();
      what << "Update to '" << r.name << "' " << r.n;
      if (Row* cur = model_.Current()) {
        isam_.Update(kCh, ToRecord(r));
        r.id = cur->id;
        *cur = r;
      } else {
        EXPECT_THROW(isam_.Update(kCh, ToRecord(r)), platform::ProgramError);
      }
    } else if (choice < 42) {
      what << "Delete";
      if (model_.Current()) {
        isam_.Delete(kCh);
        model_.Delete();
      } else {
        EXPECT_THROW(isam_.Delete(kCh), platform::ProgramError);
      }
    } else if (choice < 54) {
      if (model_.index.empty()) return Step();
      bool equal = Pick(2) == 0;
      std::vector<Value> key = RandomKey();
      what << (equal ? "SeekEqual" : "SeekGreaterOrEqual") << " on " << model_.index << " with "
           << key.size() << " values";
      if (equal) {
        isam_.SeekEqual(kCh, key);
      } else {
        isam_.SeekGreaterOrEqual(kCh, key);
      }
      model_.Seek(key, equal);
    } else if (choice < 69) {
      what << "MoveNext";
      isam_.MoveNext(kCh);
      model_.MoveNext();
    } else if (choice < 82) {
      what << "MovePrevious";
      isam_.MovePrevious(kCh);
      model_.MovePrevious();
    } else if (choice < 86) {
      what << "MoveFirst";
      isam_.MoveFirst(kCh);
      model_.MoveFirst();
    } else if (choice < 90) {
      what << "MoveLast";
      isam_.MoveLast(kCh);
      model_.MoveLast();
    } else if (choice < 94) {
      auto it = ModelIndexes().begin();
      std::advance(it, Pick(static_cast<int>(ModelIndexes().size())));
      what << "SetIndex '" << it->first << "'";
      isam_.SetIndex(kCh, it->first);
      model_.SetIndex(it->first);
    } else if (choice < 96) {
      // An id given before (its record perhaps deleted since), or one not
      // given yet.
      const RecordId id = highest_id_ > 0 && Pick(4) != 0 ? 1 + Pick(static_cast<int>(highest_id_))
                                                          : highest_id_ + 1 + Pick(3);
      what << "MoveToRecord " << id;
      isam_.MoveToRecord(kCh, id);
      bool exists = std::any_of(model_.rows.begin(), model_.rows.end(), [&](const Row& r) { return r.id == id; });
      model_.place = exists ? Model::Place::kOn : Model::Place::kPast;
      model_.current = exists ? id : 0;
    } else if (choice < 97) {
      const std::string& index = model_.index;
      const int key = index.empty() ? 0 : ModelIndexes().at(index).front();
      Value first = RandomValue(key), last = RandomValue(key);
      // Mostly a range that holds something; now and then one the wrong
      // way round.
      if (Pick(4) != 0 && CompareValues(key, first, last) > 0) std::swap(first, last);
      const int col = Pick(static_cast<int>(ModelLayout().size()));
      std::vector<Value> kept;
      for (int k = Pick(4); k > 0; --k) kept.push_back(RandomValue(col));
      std::string column = ModelLayout()[static_cast<std::size_t>(col)].name;
      if (Pick(2) == 0) column[0] = platform::AsciiLower(column[0]);  // fields are found case-blind
      what << "DeleteRange on '" << index << "' keeping " << kept.size() << " values of " << column;
      if (index.empty()) {
        EXPECT_THROW(isam_.DeleteRange(kCh, first, last, column, kept), platform::ProgramError);
      } else {
        const std::size_t before = model_.rows.size();
        model_.DeleteRange(first, last, col, kept);
        EXPECT_EQ(isam_.DeleteRange(kCh, first, last, column, kept),
                  static_cast<std::int64_t>(before - model_.rows.size()))
            << Trail();
      }
    } else if (choice < 98) {
      what << "Commit";
      isam_.Commit();
    } else if (choice < 99) {
      what << "Close and open again";
      isam_.Close(kCh);
      isam_.OpenTable(kCh, "model.mdb", "m", ModelLayout());
      model_.index = "";
      model_.MoveFirst();
    } else {
      what << "Walk both ways";
      CheckWalks();
    }
    return what.str();
  }

  std::string Trail() const {
    std::string out;
    for (const std::string& s : log_) out += "\n  " + s;
    return out;
  }

  void Check(int op) {
    ASSERT_EQ(isam_.AtEnd(kCh), model_.AtEnd()) << "after operation " << op << Trail();
    ASSERT_EQ(isam_.AtBeginning(kCh), model_.AtBeginning()) << "after operation " << op << Trail();
    ASSERT_EQ(isam_.CurrentRecordId(kCh), model_.place == Model::Place::kOn ? model_.current : 0)
        << "after operation " << op << Trail();
    ASSERT_EQ(isam_.GetIndex(kCh), model_.index);
    // The draw is made just when there is a current row, so about one check in four of those reads
    // the record back.
    if (Row* cur = model_.Current(); cur && Pick(4) == 0) {
      Record r;
      isam_.Retrieve(kCh, r);
      ASSERT_EQ(r, ToRecord(*cur)) << "after operation " << op << Trail();
    }
    if (Pick(20) == 0) {
      ASSERT_EQ(isam_.RecordCount(kCh), static_cast<std::int64_t>(model_.rows.size()));
    }
  }

  // A whole walk forward and back in the current order; the channel ends
  // past the last record.
  void CheckWalks() {
    std::vector<RecordId> expected, forward, backward;
    for (const Row* r : model_.Ordered()) expected.push_back(r->id);
    // The backward walk goes first, so the forward one leaves the channel past the end, where the
    // model is put below. Ids are inserted at the front, which lets both walks be compared with
    // the same list.
    for (isam_.MoveLast(kCh); !isam_.AtBeginning(kCh); isam_.MovePrevious(kCh)) {
      backward.insert(backward.begin(), isam_.CurrentRecordId(kCh));
    }
    for (isam_.MoveFirst(kCh); !isam_.AtEnd(kCh); isam_.MoveNext(kCh)) forward.push_back(isam_.CurrentRecordId(kCh));
    EXPECT_EQ(forward, expected) << "walking '" << model_.index << "'" << Trail();
    EXPECT_EQ(backward, expected) << "walking back '" << model_.index << "'" << Trail();
    model_.place = Model::Place::kPast;
    model_.current = 0;
  }

  std::mt19937 rng_;
  testing::ScratchDir dir_;
  Isam isam_;
  Model model_;
  RecordId highest_id_ = 0;  // the highest id given so far
  std::vector<std::string> log_;
};

class IsamModel : public ::testing::TestWithParam<unsigned> {};

TEST_P(IsamModel, AgreesWithTheModelOverARandomRun) {
  ModelRun run(GetParam());
  run.Run(6000);
}

// The standard fixes the numbers of mt19937 but not how uniform_int_distribution uses them, so a
// seed may give another run with another standard library.
INSTANTIATE_TEST_SUITE_P(Seeds, IsamModel, ::testing::Values(1u, 2u, 3u, 20261222u));

}  // namespace
}  // namespace pelm::engine

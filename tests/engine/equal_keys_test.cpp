// Stepping among many records with the same key must stay one index seek a
// step. The work is counted in SQLite's virtual-machine steps, not timed: a
// seek costs a few dozen, while a step that filtered its way past the equal
// keys before it would cost thousands towards the end of the run.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/db_file.h"
#include "engine/scratch_dir.h"
#include "engine/table.h"

namespace pelm::engine {
namespace {

constexpr int kRecords = 20000;
constexpr std::int64_t kSeekWork = 200;

class EqualKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    table.CreateIndex("Alpha", {"EXT", "NAME"});
    for (int i = 0; i < kRecords; ++i) table.Insert({std::string("Smith"), std::string("")});
    table.SetIndex("Alpha");
  }
  // The most work any single call of `move` did while walking the table.
  template <class Move, class Done>
  std::int64_t WalkWork(Move move, Done done, int& steps, RecordId& last, bool ascending) {
    std::int64_t most = 0;
    steps = 1;
    last = table.CurrentRecordId();
    for (;;) {
      std::int64_t before = file.Work();
      move();
      most = std::max(most, file.Work() - before);
      if (done()) return most;
      RecordId id = table.CurrentRecordId();
      EXPECT_EQ(ascending, id > last) << "records with equal keys come in record-id order";
      last = id;
      ++steps;
    }
  }

  testing::ScratchDir dir;
  DbFile file{"Equal.MDB", OpenMode::kCreate};
  Table table{file, "Names", {{"NAME", Type::Text, 35}, {"EXT", Type::Text, 10}}, true};
};

TEST_F(EqualKeys, StepsForwardAndBackStayOneSeek) {
  int steps = 0;
  RecordId last = 0;
  table.MoveFirst();
  std::int64_t forward = WalkWork([&] { table.MoveNext(); }, [&] { return table.AtEnd(); }, steps, last, true);
  EXPECT_EQ(steps, kRecords);
  EXPECT_LT(forward, kSeekWork);

  table.MoveLast();
  std::int64_t backward =
      WalkWork([&] { table.MovePrevious(); }, [&] { return table.AtBeginning(); }, steps, last, false);
  EXPECT_EQ(steps, kRecords);
  EXPECT_LT(backward, kSeekWork);
}

TEST_F(EqualKeys, DeletingAmongThemStaysOneSeek) {
  table.SeekEqual({std::string(""), std::string("smith")});
  for (int i = 0; i < kRecords / 2; ++i) table.MoveNext();
  RecordId following = 0;
  {
    RecordId here = table.CurrentRecordId();
    table.MoveNext();
    following = table.CurrentRecordId();
    table.MoveToRecord(here);
  }
  std::int64_t before = file.Work();
  table.Delete();
  EXPECT_LT(file.Work() - before, kSeekWork);
  EXPECT_EQ(table.CurrentRecordId(), following);
  EXPECT_EQ(table.RecordCount(), kRecords - 1);
}

}  // namespace
}  // namespace pelm::engine

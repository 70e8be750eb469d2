// The note of a commit that waits for another program reading the files:
// row 25 shows it, on the row's own background, and gets back exactly
// what it held once the wait is over.
#include "shell/wait_note.h"

#include <gtest/gtest.h>

#include "support/bare_context.h"

namespace pelm {
namespace {

TEST(WaitNote, Row25ShowsTheNoteWhileTheCommitWaitsAndIsPutBackAfter) {
  testing::BareContext w;
  for (int col = 1; col <= platform::kCols; ++col) w.con.SetCell(25, col, {' ', platform::Attr(7, 1)});
  w.con.SetCell(25, 80, {'x', platform::Attr(14, 1)});
  std::vector<platform::Cell> before;
  for (int col = 1; col <= platform::kCols; ++col) before.push_back(w.con.GetCell(25, col));

  engine::WaitNote& note = w.ctx.readers_note;
  note.WaitingForReaders();
  EXPECT_EQ(w.con.Line(25), "waiting for another program that reads the files");
  EXPECT_EQ(w.con.GetCell(25, 1).Background(), 1);
  EXPECT_EQ(w.con.GetCell(25, 1).Foreground(), 15);
  note.WaitingForReaders();  // a second wait of the same commit changes nothing
  note.DoneWaiting();
  for (int col = 1; col <= platform::kCols; ++col) EXPECT_EQ(w.con.GetCell(25, col), before[col - 1]) << col;
}

}  // namespace
}  // namespace pelm

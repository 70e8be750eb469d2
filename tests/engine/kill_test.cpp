// A writer killed with SIGKILL at random moments. The child writes batches
// of records to two files, committing after each batch as the program does
// before it waits for a key (and CommitIfDue in between, as bulk work
// does), and reports through a pipe how many records each commit covered.
// After every kill both files must pass SQLite's integrity check and hold
// every record committed before the kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include "engine/isam.h"
#include "engine/scratch_dir.h"

namespace pelm::engine {
namespace {

const char* const kFiles[] = {"Calendar.MDB", "Names.MDB"};

const Layout& KillLayout() {
  static const Layout layout = {{"SERIAL", Type::Int32, 0}, {"NAME", Type::Text, 35}, {"NOTE", Type::Text, 200}};
  return layout;
}

// The child: appends records numbered from the current count on, forever.
[[noreturn]] void WriteUntilKilled(int report_fd, unsigned seed) {
  std::mt19937 rng(seed);
  Isam isam;
  for (int ch = 0; ch < 2; ++ch) {
    isam.OpenTable(ch + 1, kFiles[ch], "T", KillLayout());
    if (!isam.HasIndex(ch + 1, "ByName")) isam.CreateIndex(ch + 1, "ByName", {"NAME", "SERIAL"});
    if (!isam.HasIndex(ch + 1, "BySerial")) isam.CreateIndex(ch + 1, "BySerial", {"SERIAL"});
  }
  // Go on after the last record that both files hold: a kill between the
  // commits of the two files leaves one of them a batch ahead.
  std::int64_t next = INT64_MAX;
  for (int ch = 1; ch <= 2; ++ch) {
    isam.SetIndex(ch, "BySerial");
    isam.MoveLast(ch);
    Record r;
    std::int64_t last = -1;
    if (!isam.AtBeginning(ch)) {
      isam.Retrieve(ch, r);
      last = std::get<std::int32_t>(r[0]);
    }
    next = std::min(next, last + 1);
  }
  isam.Commit();
  for (;;) {
    int batch = 1 + static_cast<int>(rng() % 60);
    for (int i = 0; i < batch; ++i, ++next) {
      std::string name = "Name " + std::to_string(rng() % 500);
      for (int ch = 1; ch <= 2; ++ch) {
        isam.Insert(ch, {static_cast<std::int32_t>(next), name, std::string(200, static_cast<char>('a' + next % 26))});
      }
      if (next % 7 == 0) {  // now and then a change of the record just written
        isam.Update(2, {static_cast<std::int32_t>(next), name + " changed", std::string("x")});
      }
      isam.CommitIfDue();
    }
    isam.Commit();
    ssize_t ignored = ::write(report_fd, &next, sizeof next);
    (void)ignored;
  }
}

// What the file holds, read from outside: whether it passes the integrity
// check, and whether records 0 .. committed-1 are all there.
struct Found {
  std::string integrity;
  std::int64_t below_committed = -1;  // records with SERIAL < committed
};

Found Inspect(const char* file, std::int64_t committed) {
  Found found;
  sqlite3* db = nullptr;
  if (sqlite3_open(file, &db) != SQLITE_OK) {
    found.integrity = sqlite3_errmsg(db);
    sqlite3_close(db);
    return found;
  }
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    found.integrity += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  sqlite3_prepare_v2(db, "SELECT count(DISTINCT SERIAL) FROM T WHERE SERIAL < ?1", -1, &stmt, nullptr);
  sqlite3_bind_int64(stmt, 1, committed);
  if (sqlite3_step(stmt) == SQLITE_ROW) found.below_committed = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return found;
}

class KilledWriter : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
};

TEST_F(KilledWriter, LosesNothingCommittedAndLeavesSoundFiles) {
  std::mt19937 rng(20261222);
  std::int64_t committed = 0;
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    unsigned seed = static_cast<unsigned>(rng());
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      WriteUntilKilled(fds[1], seed);
    }
    ::close(fds[1]);
    // Wait for the first commit of this round, then kill at a random moment.
    std::int64_t reported = 0;
    ASSERT_EQ(::read(fds[0], &reported, sizeof reported), static_cast<ssize_t>(sizeof reported));
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
    std::int64_t n;
    while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) reported = n;
    ::close(fds[0]);
    ASSERT_GE(reported, committed);
    committed = reported;

    for (const char* file : kFiles) {
      SCOPED_TRACE(file);
      Found found = Inspect(file, committed);
      EXPECT_EQ(found.integrity, "ok");
      EXPECT_EQ(found.below_committed, committed);
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(committed, 0);
}

}  // namespace
}  // namespace pelm::engine

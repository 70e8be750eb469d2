// Readers beside writers: a file opened for reading only while another
// process writes it. A reader sees every commit whole or not at all; a
// change waits for a reader as long as the reader holds the file, and
// tells its note; a reader gives up on a change that outlasts its
// patience, reports a journal left by a change that was cut off without
// playing it back, and reads a file again that a tool replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/card_file.h"
#include "engine/isam.h"
#include "engine/scratch_dir.h"
#include "platform/error.h"

namespace pelm::engine {
namespace {

namespace fs = std::filesystem;
using platform::ProgramError;
using testing::CardLayout;

constexpr int kCh = 1;
const char* const kFile = "Names.MDB";

std::string Trimmed(const Value& v) {
  std::string s = std::get<std::string>(v);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// A file whose first card, "Count", holds in NUM how many batches have
// been committed; each batch adds kBatch cards "Batch" numbered with it.
constexpr int kBatch = 5;

void MakeCountedFile() {
  Isam isam;
  isam.OpenTable(kCh, kFile, "Names", CardLayout());
  isam.CreateIndex(kCh, "ByNum", {"NUM"});
  isam.Insert(kCh, {std::string("Count"), 0, std::string()});
}

// One snapshot of the file read whole: "" when it is the state some
// commit left (batches 1 .. Count whole, nothing beyond), else what is
// wrong. `batches` is the count the snapshot saw.
std::string ReadCounted(Isam& isam, int& batches) {
  std::map<int, int> cards;  // batch -> cards of it
  isam.ReadSnapshot(kCh, [&] {
    cards.clear();
    batches = -1;
    Record r;
    isam.SetIndex(kCh, "ByNum");
    for (isam.MoveFirst(kCh); !isam.AtEnd(kCh); isam.MoveNext(kCh)) {
      isam.Retrieve(kCh, r);
      const int n = std::get<std::int32_t>(r[1]);
      if (Trimmed(r[0]) == "Count") {
        batches = n;
      } else {
        ++cards[n];
      }
    }
  });
  if (batches < 0) return "no count card";
  if (static_cast<int>(cards.size()) != batches) {
    return "count " + std::to_string(batches) + " beside " + std::to_string(cards.size()) + " batches";
  }
  for (const auto& [batch, n] : cards) {
    if (batch < 1 || batch > batches || n != kBatch) {
      return "batch " + std::to_string(batch) + " has " + std::to_string(n) + " cards at count " +
             std::to_string(batches);
    }
  }
  return "";
}

// A process of its own running `work`, which gives "" for success or what
// went wrong; Wait() returns that.
class Child {
 public:
  explicit Child(const std::function<std::string()>& work) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      std::string result;
      try {
        result = work();
      } catch (const ProgramError& e) {
        result = e.what();
      }
      ssize_t ignored = ::write(fds[1], result.data(), result.size());
      (void)ignored;
      ::_exit(0);
    }
    ::close(fds[1]);
    fd_ = fds[0];
  }
  std::string Wait() {
    if (pid_ <= 0) return "the child did not start";
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
    ::close(fd_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "the child died";
  }
  ~Child() {
    if (pid_ > 0) Wait();
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

class Readers : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
};

// A writer commits batch after batch while readers in processes of their
// own open the file and read it again and again. Before each commit, with
// its batch written but not committed, the writer waits until a reader has
// seen the commit before, so that every state is read, while commits and
// other reads go on. Each snapshot is the state of one commit, the writer
// never fails for the readers, and in the end the file holds every batch.
TEST_F(Readers, EveryReaderSeesWholeCommitsAndTheWriterLosesNothing) {
  constexpr int kBatches = 150;
  MakeCountedFile();
  int turns[2];  // from the readers: the count of each snapshot they read
  ASSERT_EQ(::pipe(turns), 0);
  ASSERT_EQ(::fcntl(turns[1], F_SETFL, O_NONBLOCK), 0);  // readers never wait for the writer
  Child writer([&] {
    ::close(turns[1]);
    Isam isam;
    isam.OpenTable(kCh, kFile, "Names", CardLayout());
    for (int b = 1; b <= kBatches; ++b) {
      for (int i = 0; i < kBatch; ++i) isam.Insert(kCh, {std::string("Batch"), b, std::string(80, 'x')});
      isam.SetIndex(kCh, "");
      isam.MoveFirst(kCh);  // the count card, the first record
      isam.Update(kCh, {std::string("Count"), b, std::string()});
      for (int seen = -1; seen != b - 1;) {
        if (::read(turns[0], &seen, sizeof seen) != sizeof seen) return std::string("the readers ended early");
      }
      isam.Commit();
    }
    return std::string();
  });
  auto reader = [&] {
    int snapshots = 0;
    for (int seen = 0; seen < kBatches; ++snapshots) {
      Isam isam;
      isam.OpenTable(kCh, kFile, "Names", CardLayout(), OpenMode::kReadOnly);
      const std::string wrong = ReadCounted(isam, seen);
      if (!wrong.empty()) return "snapshot " + std::to_string(snapshots) + ": " + wrong;
      ssize_t ignored = ::write(turns[1], &seen, sizeof seen);  // dropped when the pipe is full
      (void)ignored;
    }
    return std::string();
  };
  Child first(reader), second(reader), third(reader);
  ::close(turns[0]);
  ::close(turns[1]);
  EXPECT_EQ(writer.Wait(), "");
  EXPECT_EQ(first.Wait(), "");
  EXPECT_EQ(second.Wait(), "");
  EXPECT_EQ(third.Wait(), "");

  Isam isam;
  isam.OpenTable(kCh, kFile, "Names", CardLayout(), OpenMode::kReadOnly);
  int batches = 0;
  EXPECT_EQ(ReadCounted(isam, batches), "");
  EXPECT_EQ(batches, kBatches);
  EXPECT_EQ(isam.RecordCount(kCh), 1 + kBatches * kBatch);
}

// What a change tells its note, and what it does when told.
class NoteOfWaits : public WaitNote {
 public:
  std::vector<std::string> told;
  std::function<void()> on_waiting;
  void WaitingForReaders() noexcept override {
    told.push_back("waiting");
    if (on_waiting) on_waiting();
  }
  void DoneWaiting() noexcept override { told.push_back("done"); }
};

// Another program in a read transaction, as a sqlite3 shell left in one
// is: the commit waits for it, however long, tells the note after a
// second (which here is what makes the reader let go), and then goes
// through.
TEST_F(Readers, ACommitWaitsForAReaderAndTellsTheNote) {
  MakeCountedFile();
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t shell = ::fork();
  if (shell == 0) {
    sqlite3* db = nullptr;
    char c = 0;
    if (sqlite3_open_v2(kFile, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN; SELECT count(*) FROM Names", nullptr, nullptr, nullptr) != SQLITE_OK ||
        ::write(ready[1], "r", 1) != 1 || ::read(go[0], &c, 1) != 1) {
      ::_exit(1);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the reader did not begin its transaction";

  NoteOfWaits note;
  note.on_waiting = [&] {
    ssize_t ignored = ::write(go[1], "g", 1);
    (void)ignored;
  };
  {
    Isam isam;
    isam.SetWaitNote(&note);
    isam.SetPatience(std::chrono::milliseconds(0));  // the change waits all the same
    isam.OpenTable(kCh, kFile, "Names", CardLayout());
    isam.Insert(kCh, {std::string("Batch"), 1, std::string()});
    isam.Commit();
    EXPECT_EQ(note.told, (std::vector<std::string>{"waiting", "done"}));
  }
  int status = 0;
  ::waitpid(shell, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(ready[0]);
  ::close(go[1]);

  Isam isam;
  isam.OpenTable(kCh, kFile, "Names", CardLayout(), OpenMode::kReadOnly);
  EXPECT_EQ(isam.RecordCount(kCh), 2);
}

// A change in progress that holds its lock longer than a reader's
// patience, whether the reader meets it opening the file or reading it:
// the reader gives up in words, and reads once the change is over.
TEST_F(Readers, AReaderGivesUpOnAChangeThatOutlastsItsPatience) {
  MakeCountedFile();
  const std::string refusal = "Names.MDB | the file is being changed by another program; try again later";
  auto failure = [](const std::function<void()>& work) {
    try {
      work();
    } catch (const ProgramError& e) {
      return e.where() + " | " + e.cause();
    }
    return std::string("no failure");
  };
  Isam opened_before;
  opened_before.SetPatience(std::chrono::milliseconds(0));
  opened_before.OpenTable(kCh, kFile, "Names", CardLayout(), OpenMode::kReadOnly);

  sqlite3* changer = nullptr;
  ASSERT_EQ(sqlite3_open(kFile, &changer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(changer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  int batches = 0;
  EXPECT_EQ(failure([&] { ReadCounted(opened_before, batches); }), refusal) << "reading";
  EXPECT_EQ(failure([&] {
              Isam late;
              late.SetPatience(std::chrono::milliseconds(0));
              late.OpenTable(kCh, kFile, "Names", CardLayout(), OpenMode::kReadOnly);
            }),
            refusal)
      << "opening";
  ASSERT_EQ(sqlite3_exec(changer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(changer);

  EXPECT_EQ(ReadCounted(opened_before, batches), "");
  EXPECT_EQ(batches, 0);
}

// A writer killed in the middle of a change leaves its journal beside the
// file. A reader, met with it when it opens the file or when it reads it,
// reports it and leaves file and journal as they were; the next writer
// plays it back.
TEST_F(Readers, AJournalOfAChangeCutOffIsReportedNotPlayedBack) {
  const std::string pending = "Names.MDB | an unfinished change is pending; start pelm or run pelmutl once";
  for (const bool opened_first : {false, true}) {
    SCOPED_TRACE(opened_first ? "met reading" : "met opening");
    fs::remove(kFile);
    fs::remove(std::string(kFile) + "-journal");
    MakeCountedFile();
    {
      Isam isam;
      isam.OpenTable(kCh, kFile, "Names", CardLayout());
      for (int i = 0; i < 2000; ++i) isam.Insert(kCh, {std::string("Batch"), 1, std::string(100, 'k')});
    }
    Isam reader;
    if (opened_first) reader.OpenTable(kCh, kFile, "Names", CardLayout(), OpenMode::kReadOnly);
    // A change that writes pages to the file before it commits (a cache
    // of one page), cut off there.
    const pid_t cut = ::fork();
    if (cut == 0) {
      sqlite3* db = nullptr;
      if (sqlite3_open(kFile, &db) == SQLITE_OK) {
        sqlite3_exec(db, "PRAGMA cache_size=1; BEGIN; UPDATE Names SET NOTE='cut off'", nullptr, nullptr, nullptr);
      }
      ::_exit(0);
    }
    ::waitpid(cut, nullptr, 0);
    ASSERT_TRUE(fs::exists(std::string(kFile) + "-journal"));
    const std::string file = testing::ReadBytes(kFile), journal = testing::ReadBytes(std::string(kFile) + "-journal");

    std::string seen;
    try {
      if (!opened_first) reader.OpenTable(kCh, kFile, "Names", CardLayout(), OpenMode::kReadOnly);
      int batches = 0;
      ReadCounted(reader, batches);
    } catch (const ProgramError& e) {
      seen = e.where() + " | " + e.cause();
    }
    EXPECT_EQ(seen, pending);
    EXPECT_EQ(testing::ReadBytes(kFile), file);
    EXPECT_EQ(testing::ReadBytes(std::string(kFile) + "-journal"), journal);
    reader.CloseAll();

    Isam writer;
    writer.OpenTable(kCh, kFile, "Names", CardLayout());
    Record r;
    writer.MoveLast(kCh);
    writer.Retrieve(kCh, r);
    EXPECT_EQ(Trimmed(r[2]), std::string(100, 'k'));
    writer.CloseAll();
    EXPECT_FALSE(fs::exists(std::string(kFile) + "-journal"));
  }
}

// A new version of the file renamed over its name, as the pack and repair
// tools put one in place (here with one card more, so that it shows which
// file was read): replaced between opening and reading, the file is opened
// again before the read; replaced during the read, it is read again; a
// second replacement fails.
TEST_F(Readers, AFileReplacedByAToolIsReadAgainOnce) {
  auto replace = [](int card) {
    testing::RunSql(kFile, "VACUUM INTO 'Names.new'");
    {
      Isam isam;
      isam.OpenTable(kCh, "Names.new", "Names", CardLayout());
      isam.Insert(kCh, {std::string("Replacement"), 1000 + card, std::string()});
    }
    ASSERT_EQ(::rename("Names.new", kFile), 0);
  };
  struct Case {
    const char* what;
    bool before;           // replaced between opening and reading
    int during;            // the runs of the read during which it is replaced
    int runs;              // how often the read runs
    std::string outcome;   // the replacement cards read, or the failure
  };
  const Case cases[] = {
      {"between opening and reading", true, 0, 1, "1000"},
      {"during the read", false, 1, 2, "1000"},
      {"between opening and reading, and during the read", true, 1, 2, "1000 1001"},
      {"during both reads", false, 2, 2, "Names.MDB | the file was replaced twice while it was read; run the command again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(kFile);
    MakeCountedFile();
    Isam isam;
    isam.OpenTable(kCh, kFile, "Names", CardLayout(), OpenMode::kReadOnly);
    isam.SetIndex(kCh, "ByNum");
    int replaced = 0, runs = 0;
    if (c.before) replace(replaced++);
    std::string outcome;
    try {
      isam.ReadSnapshot(kCh, [&] {
        outcome.clear();
        Record r;
        for (isam.SeekGreaterOrEqual(kCh, {1000}); !isam.AtEnd(kCh); isam.MoveNext(kCh)) {
          isam.Retrieve(kCh, r);
          outcome += (outcome.empty() ? "" : " ") + std::to_string(std::get<std::int32_t>(r[1]));
        }
        if (runs++ < c.during) replace(replaced++);
      });
    } catch (const ProgramError& e) {
      outcome = e.where() + " | " + e.cause();
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(runs, c.runs);
  }
}

}  // namespace
}  // namespace pelm::engine

// The screens and the programs that only read, on one data directory: the
// card session open in tmux with a card being edited, `pelm --export`
// beside it reads the last commit, and so do `pelm --agenda` and `pelm
// --search` beside the appointment session; a sqlite3 shell left in a read
// transaction makes the screens' next commit wait - with the note on row
// 25 after a second - until the shell lets go, and then the note goes and
// the card is stored.
#include <sys/wait.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelm_e2e.h"

namespace pelm::e2e {
namespace {

namespace fs = std::filesystem;
using ReadersEndToEnd = PelmTest;

const std::string kNote = "waiting for another program that reads the files";

// The card names Names.MDB holds, by the sqlite3 program.
std::vector<std::string> StoredNames(const fs::path& dir) {
  return StoredRows(dir / "Names.MDB", "SELECT NAME FROM Names ORDER BY NAME");
}

// What `command` writes on standard output, and its exit status.
std::string Output(const std::string& command, int& status) {
  std::string text;
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  const int ended = ::pclose(out);
  status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  return text;
}

TEST_F(ReadersEndToEnd, AnExportReadsBesideTheScreensAndACommitWaitsForAReader) {
  TmuxSession s({kPelm, "N"}, Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(21, "F1 - End Session, F2 - Start Over, F3 - Add")) << s.Screen();
  s.SendKeys({"F3"});
  ASSERT_TRUE(s.WaitForRow(23, "F7 - Committ")) << s.Screen();
  s.SendLiteral("Ann *Lee");
  s.SendKeys({"F7"});
  ASSERT_TRUE(RowLacks(s, 2, "Ann Lee")) << s.Screen();
  // Committed as pelm waits for the next key.
  ASSERT_TRUE(s.WaitUntil([&](const auto&) { return StoredNames(dir_) == std::vector<std::string>{"Ann Lee"}; }));

  // A card being edited on the screen; the export reads what was committed.
  s.SendLiteral("Bob *Zimmer");
  ASSERT_TRUE(s.WaitForRow(2, "Bob *Zimmer")) << s.Screen();
  int status = -1;
  const std::string cards = Output(kPelm + " --dir '" + dir_.string() + "' --export vcard 2>/dev/null", status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(cards.find("FN:Ann Lee\r\n"), std::string::npos) << cards;
  EXPECT_EQ(cards.find("Bob"), std::string::npos) << cards;

  // A sqlite3 shell in a read transaction, held until its input ends.
  const fs::path held = dir_ / "held";
  FILE* shell = ::popen(("cd '" + dir_.string() + "' && sqlite3 -readonly Names.MDB >/dev/null").c_str(), "w");
  ASSERT_NE(shell, nullptr);
  std::fputs(("BEGIN;\nSELECT count(*) FROM Names;\n.system touch '" + held.string() + "'\n").c_str(), shell);
  std::fflush(shell);
  ASSERT_TRUE(s.WaitUntil([&](const auto&) { return fs::exists(held); })) << "the shell did not read";

  s.SendKeys({"F7"});
  ASSERT_TRUE(RowLacks(s, 2, "Bob")) << s.Screen();
  EXPECT_TRUE(s.WaitForRow(25, kNote)) << s.Screen();
  ::pclose(shell);
  EXPECT_TRUE(RowLacks(s, 25, kNote)) << s.Screen();
  EXPECT_TRUE(s.WaitUntil([&](const auto&) {
    return StoredNames(dir_) == std::vector<std::string>{"Ann Lee", "Bob Zimmer"};
  }));
  EXPECT_TRUE(s.WaitForRow(23, "F7 - Committ")) << s.Screen();

  s.SendKeys({"F3"});
  ASSERT_TRUE(s.WaitForRow(21, "F1 - End Session")) << s.Screen();
  s.SendKeys({"F1"});
  EXPECT_TRUE(Ended(s)) << s.Screen();
}

// The appointment session with one entry of today committed and a second
// being typed: the agenda and a search beside it show the first, not the
// second, and the session goes on.
TEST_F(ReadersEndToEnd, TheAgendaAndASearchSeeTheScreensLastCommit) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char typed[16], iso[16];
  std::strftime(typed, sizeof typed, "%m%d%Y", &local);
  std::strftime(iso, sizeof iso, "%Y-%m-%d", &local);

  TmuxSession s({kPelm, "A"}, Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(1, " Edit ")) << s.Screen();
  s.SendKeys({"F3"});
  ASSERT_TRUE(s.WaitForRow(1, " Add ")) << s.Screen();
  auto type_entry = [&](const char* time, const char* event) {
    s.SendLiteral(typed);
    s.SendKeys({"Enter"});
    s.SendLiteral(time);
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForRow(6, "A. M.")) << s.Screen();
    s.SendKeys({"Enter", "Enter", "Enter"});  // no duration, no lead, no kind
    s.SendLiteral(event);
  };
  type_entry("9.00a", "Staff meeting");
  s.SendKeys({"F7"});
  ASSERT_TRUE(s.WaitUntil([&](const auto&) {
    return StoredRows(dir_ / "Calendar.MDB", "SELECT EVENT FROM Time") == std::vector<std::string>{"Staff meeting"};
  })) << s.Screen();
  type_entry("10.00a", "Budget review");
  ASSERT_TRUE(s.WaitForRow(12, "Budget review")) << s.Screen();

  const std::string dir = " --dir '" + dir_.string() + "'";
  int status = -1;
  const std::string agenda = Output(kPelm + dir + " --agenda", status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(agenda.find(" Scheduled Events . . ."), std::string::npos) << agenda;
  EXPECT_NE(agenda.find(" 9:00 A. M.      Staff meeting"), std::string::npos) << agenda;
  EXPECT_EQ(agenda.find("Budget"), std::string::npos) << agenda;
  const std::string found = Output(kPelm + dir + " --search MEETING --tsv", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(found, std::string("type\tname\tphone\tcity\tdate\ttime\tevent\n") + "entry\t\t\t\t" + iso +
                       "\t09:00\tStaff meeting\n");

  // The session goes on: the second entry is stored too.
  s.SendKeys({"F7"});
  EXPECT_TRUE(s.WaitUntil([&](const auto&) {
    return StoredRows(dir_ / "Calendar.MDB", "SELECT EVENT FROM Time ORDER BY TIME").size() == 2;
  })) << s.Screen();
  s.SendKeys({"F1"});
  EXPECT_TRUE(Ended(s)) << s.Screen();
}

}  // namespace
}  // namespace pelm::e2e

// The generator of Manager.MDB refuses sources that would ship a broken
// help file, so that the build stops instead.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// The help sources with one thing changed: the line `from` replaced by
// `to` (or `to` appended when `from` is empty).
std::string Edited(const std::string& source, const std::string& from, const std::string& to) {
  // A file that cannot be opened reads as empty text here, so a wrong path shows up at the search
  // for `from` below.
  std::ifstream in(source);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty `from` is handled before the search, because find would match it at 0 and replace
  // would then put `to` in front. With both empty, the file's text comes back unchanged.
  if (from.empty()) return text + to;
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome RunMkmanager(const std::string& help, const std::string& groups) {
  // Both streams are temporaries, closed at the end of their statements, so the sources are fully
  // written before the command starts.
  std::ofstream("help.txt") << help;
  std::ofstream("groups.txt") << groups;
  // popen hands over standard output alone, so standard error is joined to it and a message is
  // found on either.
  std::string command = std::string(PELM_MKMANAGER) + " help.txt groups.txt Manager.MDB 2>&1";
  Outcome out;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out.output += buffer;
  int status = ::pclose(pipe);
  // An end by signal has no exit status and is told as -1.
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(Mkmanager, RefusesBrokenSourcesAndWritesNothing) {
  pelm::testing::ScratchDir dir;
  const std::string help = PELM_DATA_DIR "/help.txt", groups = PELM_DATA_DIR "/groups.txt";
  std::string help_text = Edited(help, "", ""), groups_text = Edited(groups, "", "");
  struct Case {
    const char* what;
    std::string help, groups, message;
  };
  // Two cases go just one past the limit: 66 characters where 65 fit, and four lines added to
  // [ROLO4] to make 8 where 7 fit.
  const Case cases[] = {
      {"a key missing", Edited(help, "[CALM1]", "[CALMX]"), groups_text, "the help text [CALM1] is missing"},
      {"a line too long", Edited(help, "Lead days\n", "Lead days\n" + std::string(66, 'x') + "\n"), groups_text,
       "the line has 66 characters; a help line holds at most 65"},
      {"eight lines", Edited(help, "[ROLO4]\n", "[ROLO4]\n1\n2\n3\n4\n"), groups_text,
       "[ROLO4] has 8 lines; a help box holds at most 7"},
      {"a tab", Edited(help, "Lead days", "Lead\tdays"), groups_text, "only plain ASCII characters"},
      {"a key twice", help_text + "[APPT1]\nAgain\n", groups_text, "[APPT1] appears twice"},
      {"a group missing", help_text, Edited(groups, "Q Banks and insurance\n", ""), "group Q is missing"},
      {"a description too long", help_text, Edited(groups, "Z Miscellaneous", "Z Miscellaneous and everything else"),
       "the description has 33 characters; it holds at most 25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome out = RunMkmanager(c.help, c.groups);
    EXPECT_NE(out.status, 0);
    EXPECT_NE(out.output.find(c.message), std::string::npos) << out.output;
    // The cases share one directory, so the good run has to come last: the file it makes would
    // fail this check.
    EXPECT_FALSE(fs::exists("Manager.MDB"));
  }
  Outcome good = RunMkmanager(help_text, groups_text);
  EXPECT_EQ(good.status, 0) << good.output;
  EXPECT_TRUE(fs::exists("Manager.MDB"));
}

}  // namespace

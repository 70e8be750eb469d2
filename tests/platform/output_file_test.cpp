// The output file of a command: what a name stands for, and the part files
// of a file system without unnamed files - made new, never written again,
// and the leftovers of a killed export removed, nothing else. (The real
// pelm writing into every kind of file is in tests/programs.)
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "support/world.h"

namespace pelm::platform {
namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> FilesHere() {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
  return names;
}

TEST(OutputFile, ANameIsFollowedToWhatItStandsFor) {
  pelm::testing::TempDir dir;
  const std::string here = fs::canonical(".").string();
  fs::create_symlink("/dev/stdout", "to-stdout");
  fs::create_symlink("loop-b", "loop-a");
  fs::create_symlink("loop-a", "loop-b");
  fs::create_directory("sub");
  fs::create_symlink("sub/../file", "through-sub");
  int closed = 900;  // a descriptor that is not open
  while (::fcntl(closed, F_GETFD) >= 0) ++closed;
  struct Case {
    std::string name;
    std::string found;  // "fd N", "new PATH", or the cause of the refusal
  };
  const Case cases[] = {
      {"/dev/stdout", "fd 1"},
      {"/proc/self/fd/2", "fd 2"},
      {"to-stdout", "fd 1"},
      {"/dev/fd/" + std::to_string(closed), "descriptor " + std::to_string(closed) + " is not open"},
      {"/dev/stdin", "descriptor 0 is open for reading only"},
      {"through-sub", "new " + here + "/file"},
      {"loop-a", "the name leads through too many links"},
      {"missing/x.ics", "the folder " + (fs::current_path() / "missing").string() + " does not exist"},
      {"sub/", "the name belongs to a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Standard input is read-only for the case that says so.
    const int saved = ::dup(0);
    const int input = ::open("/dev/null", O_RDONLY);
    ::dup2(input, 0);
    std::string found;
    try {
      const OutputTarget t = FindOutput(c.name);
      found = t.kind == OutputTarget::Kind::kDescriptor ? "fd " + std::to_string(t.descriptor) : "new " + t.path;
    } catch (const ProgramError& e) {
      EXPECT_EQ(e.where(), c.name);
      found = e.cause();
    }
    ::dup2(saved, 0);
    ::close(saved);
    ::close(input);
    EXPECT_EQ(found, c.found);
  }
}

// Where the file system has no unnamed files: the new file gets a fresh
// part name, made new (never a planted one), renamed over FILE with FILE's
// mode; the part files a killed export left are removed, and nothing else
// - not a link, not another name, not the part file a running export holds.
TEST(OutputFile, APartFileIsAlwaysNewAndOnlyLeftoversOfItsPatternGo) {
  pelm::testing::TempDir dir;
  std::ofstream("out.ics") << "the old calendar";
  ::chmod("out.ics", 0640);
  std::ofstream("victim") << "not to be touched";
  std::ofstream("out.ics.part-k1lled") << "left by a killed export";
  std::ofstream("out.ics.part-runs00") << "an export that still runs";
  fs::create_symlink("victim", "out.ics.part-linked");
  for (const char* other : {"out.ics.part", "out.ics.part-short", "other.ics.part-k1lled"}) {
    std::ofstream(other) << "another file";
  }
  const int running = ::open("out.ics.part-runs00", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(running, LOCK_EX | LOCK_NB), 0);
  std::set<std::string> kept = FilesHere();
  kept.erase("out.ics.part-k1lled");

  {
    OutputFile out(FindOutput("out.ics"), OutputFile::NewFile::kNamedOnly);
    std::set<std::string> now = FilesHere();
    for (const std::string& name : kept) now.erase(name);
    ASSERT_EQ(now.size(), 1u) << "one new part file";
    EXPECT_TRUE(std::regex_match(*now.begin(), std::regex(R"(out\.ics\.part-[0-9A-Za-z]{6})"))) << *now.begin();
    out.stream() << "the new calendar";
    out.Finish();
  }
  EXPECT_EQ(FilesHere(), kept);
  EXPECT_EQ(Contents("out.ics"), "the new calendar");
  EXPECT_EQ(fs::status("out.ics").permissions(), fs::perms(0640));
  EXPECT_EQ(Contents("victim"), "not to be touched");
  EXPECT_EQ(Contents("out.ics.part-runs00"), "an export that still runs");

  // One that is not finished leaves FILE as it was and no part file.
  {
    OutputFile out(FindOutput("out.ics"), OutputFile::NewFile::kNamedOnly);
    out.stream() << "half a calendar";
  }
  EXPECT_EQ(FilesHere(), kept);
  EXPECT_EQ(Contents("out.ics"), "the new calendar");
  ::close(running);
}

// Pieces smaller and larger than the stream's buffer, written as they lie
// or through it, come out whole and in their order; a device that takes
// nothing fails at Finish, with its cause.
TEST(OutputFile, TextsOfEverySizeComeOutInTheirOrderAndAFailedWriteIsTold) {
  pelm::testing::TempDir dir;
  std::string expected;
  {
    OutputFile out(FindOutput("out.vcf"));
    for (const std::size_t size : {std::size_t{10}, std::size_t{1} << 20, std::size_t{3}, (std::size_t{1} << 16) - 5,
                                   std::size_t{1} << 16, std::size_t{70000}, std::size_t{1}}) {
      const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
      out.stream().write(piece.data(), static_cast<std::streamsize>(piece.size()));
      expected += piece;
    }
    out.Finish();
  }
  EXPECT_EQ(Contents("out.vcf"), expected);

  OutputFile full(FindOutput("/dev/full"));
  full.stream().write(expected.data(), static_cast<std::streamsize>(expected.size()));
  try {
    full.Finish();
    ADD_FAILURE() << "a write to /dev/full was taken";
  } catch (const ProgramError& e) {
    EXPECT_NE(e.cause().find("cannot be written"), std::string::npos) << e.cause();
  }
}

}  // namespace
}  // namespace pelm::platform

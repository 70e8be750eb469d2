// Reading a command line by a program's table of options: the forms of
// options and values, where the options end, the counts of operands, and
// the texts of the help and of a misuse.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelm::platform {
namespace {

// A program numbers its own options from kFirstOwnOption upward, which keeps them apart from the
// shared ones in the same table.
constexpr int kOutput = kFirstOwnOption;
constexpr int kQuiet = kFirstOwnOption + 1;
// A value name such as FILE makes an option take a value, and an empty one makes it a plain
// switch. The order of the rows is also their order in the help text. The last row has no long
// name, so "--quiet" must be refused.
const OptionRow kOptions[] = {kHelp, kVersion, kDir,
                               {kOutput, 'o', "output", "FILE", "write to FILE"},
                               {kQuiet, 'q', "", "", "say nothing"}};
const ProgramTable kProgram{.name = "prog",
                           .operands = "[WORD]...",
                           .summary = "Does things.",
                           .options = kOptions,
                           .details = "More.\n",
                           .min_operands = 0,
                           .max_operands = 2};

struct Outcome {
  // Empty means that the program may go on. Otherwise it holds the exit status: 0 after the help
  // or version, 2 after a misuse.
  std::optional<int> end;
  CommandLine line;
  std::string out, err;
};

Outcome Read(std::vector<std::string> words) {
  // The program name goes in before the pointers are taken, because inserting moves the strings
  // and would leave earlier pointers invalid.
  words.insert(words.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  Outcome o;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Only this call runs while the two streams are captured, so the texts hold nothing but its own
  // output.
  o.end = ReadCommandLine(static_cast<int>(argv.size()), argv.data(), kProgram, o.line);
  o.out = ::testing::internal::GetCapturedStdout();
  o.err = ::testing::internal::GetCapturedStderr();
  return o;
}

TEST(CommandLine, OptionsComeFirstInEveryForm) {
  struct Case {
    std::vector<std::string> words;
    std::string output;                  // the value of --output
    bool quiet;
    std::vector<std::string> operands;
  };
  // In a group of short options, the first one that takes a value uses up the rest of the word:
  // "-qoa" is -q and then -o with "a". If nothing is left of the word, the next word is the value
  // even when it looks like an option, so "-o -q" writes to "-q" and does not set quiet. Of two
  // values the later one counts.
  const Case cases[] = {
      {{"--output=a", "x"}, "a", false, {"x"}},
      {{"--output", "a", "x"}, "a", false, {"x"}},
      {{"-oa"}, "a", false, {}},
      {{"-o", "a"}, "a", false, {}},
      {{"-qo", "a"}, "a", true, {}},
      {{"-qoa", "x"}, "a", true, {"x"}},
      {{"--output=", "x"}, "", false, {"x"}},
      {{"-o", "a", "-o", "b"}, "b", false, {}},
      // The first operand ends the options; "--" does too and is dropped.
      {{"x", "-q"}, "", false, {"x", "-q"}},
      {{"-q", "--", "-o"}, "", true, {"-o"}},
      {{"--", "--"}, "", false, {"--"}},
      // A lone "-" is an operand.
      {{"-", "-q"}, "", false, {"-", "-q"}},
      {{"-o", "-q"}, "-q", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.front());
    Outcome o = Read(c.words);
    EXPECT_EQ(o.end, std::nullopt) << o.err;
    EXPECT_EQ(o.line.Value(kOutput), c.output);
    EXPECT_EQ(o.line.Has(kQuiet), c.quiet);
    EXPECT_EQ(o.line.operands, c.operands);
    EXPECT_EQ(o.out + o.err, "");
  }
  // Value gives an empty text both for "--output=" and for an option that was not given; Has is
  // what tells them apart.
  EXPECT_EQ(Read({"x", "y"}).line.Has(kOutput), false);
}

TEST(CommandLine, MisusesAreToldWithTheUsageLine) {
  struct Case {
    std::vector<std::string> words;
    std::string what;
  };
  // Long names must be written in full, so "--out" is not taken for "--output". The messages name
  // the part at fault: "--outpt" without its "=a", only the "x" of "-qx", and "-o" or "--output"
  // as it was typed. Two operands are allowed, so the third is the one named.
  const Case cases[] = {
      {{"--outpt=a"}, "unrecognized option '--outpt'"},
      {{"--out"}, "unrecognized option '--out'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-qx"}, "invalid option -- 'x'"},
      {{"--output"}, "option '--output' needs a value (FILE)"},
      {{"-q", "-o"}, "option '-o' needs a value (FILE)"},
      {{"--quiet"}, "unrecognized option '--quiet'"},
      {{"--version=2"}, "option '--version' takes no value"},
      {{"a", "b", "c"}, "unexpected operand 'c'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.front());
    Outcome o = Read(c.words);
    EXPECT_EQ(o.end, 2);
    EXPECT_EQ(o.out, "");
    // The usage line and the hint follow every misuse, and all of it goes to the error stream.
    EXPECT_EQ(o.err, "prog: " + c.what +
                         "\nUsage: prog [OPTION]... [WORD]...\nTry 'prog --help' for more information.\n");
  }
}

// Modes: one at a time (the same one twice is one), no operand beside it,
// and an option that names its modes only with one of them.
TEST(CommandLine, ModesGoAloneAndOptionsOnlyWithTheirModes) {
  constexpr int kList = kFirstOwnOption + 10, kShow = kFirstOwnOption + 11, kLong = kFirstOwnOption + 12;
  static constexpr int kWithList[] = {kList};
  // The true marks --list and --show as modes. The row of --long is not a mode and names in its
  // last field the only mode it may go with.
  static const OptionRow options[] = {{kList, 'l', "list", "", "list", true},
                                      {kShow, 's', "show", "WHAT", "show", true},
                                      {kLong, '\0', "long", "", "longer lines", false, kWithList}};
  const ProgramTable program{.name = "prog", .operands = "[WORD]", .summary = "", .options = options,
                             .details = "", .min_operands = 0, .max_operands = 1, .operand_noun = "word"};
  struct Case {
    std::vector<std::string> words;
    std::string misuse;  // "" for none
  };
  // "-l --list" is the same mode in two forms and so passes. In "--show x" the "x" is the value of
  // the option, not an operand beside the mode. "--show x --long" has a mode, but not the one that
  // --long needs.
  const Case cases[] = {
      {{"--list", "--long"}, ""},
      {{"-l", "--list"}, ""},
      {{"word"}, ""},
      {{"--show", "x"}, ""},
      {{"--list", "--show", "x"}, "--list and --show cannot be given together"},
      {{"--long"}, "--long is only for --list"},
      {{"--show", "x", "--long"}, "--long is only for --list"},
      {{"--list", "word"}, "no word goes with --list"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), "prog");
    std::vector<char*> argv;
    // The pointers refer to the strings in words, which must not change again before the call.
    for (std::string& w : words) argv.push_back(w.data());
    CommandLine line;
    ::testing::internal::CaptureStderr();
    const std::optional<int> end = ReadCommandLine(static_cast<int>(argv.size()), argv.data(), program, line);
    const std::string err = ::testing::internal::GetCapturedStderr();
    SCOPED_TRACE(c.words.front());
    if (c.misuse.empty()) {
      EXPECT_EQ(end, std::nullopt) << err;
    } else {
      EXPECT_EQ(end, 2);
      // Only the first line is compared; the usage lines after it are covered by the test of
      // misuses.
      EXPECT_EQ(err.substr(0, err.find('\n')), "prog: " + c.misuse);
    }
  }
}

TEST(CommandLine, HelpAndVersionEndWithStatusZero) {
  // Three operands are one more than the program allows, yet the help is given and no misuse is
  // reported.
  Outcome help = Read({"--output=x", "--help", "a", "b", "c"});
  EXPECT_EQ(help.end, 0);
  EXPECT_EQ(help.err, "");
  // An option with only one form keeps its place in the columns: --dir is indented where a short
  // name would stand, and -q leaves the long name blank.
  EXPECT_EQ(help.out,
            "Usage: prog [OPTION]... [WORD]...\n"
            "Does things.\n"
            "\n"
            "Options:\n"
            "  -h, --help          show this help and exit\n"
            "  -V, --version       show the version and exit\n"
            "      --dir DIR       use the data files in DIR\n"
            "                      (default: the current directory)\n"
            "  -o, --output FILE   write to FILE\n"
            "  -q                  say nothing\n"
            "\n"
            "More.\n");
  Outcome version = Read({"-V"});
  EXPECT_EQ(version.end, 0);
  EXPECT_EQ(version.out, "prog " + std::string(Version()) + "\n");
  // Help goes before the version, wherever each stands.
  EXPECT_EQ(Read({"-Vh"}).out, help.out);
}

}  // namespace
}  // namespace pelm::platform

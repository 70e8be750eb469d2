/*
 * Turns argv into options and operands by the rows of a program's table, answers help, version and
 * misuse itself, and moves the process into the data directory. The reading and checking helpers
 * throw Misuse, which ReadCommandLine catches and turns into a message and an exit status. An
 * empty optional means that the program goes on; a number is the status it should end with.
 * StartProgram ties the steps together: command line first, then the settings, then the directory,
 * which depends on both.
 */
#include "platform/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelm::platform {
namespace {

// A failure to read the command line: what was wrong, for the usage message.
struct Misuse {
  // Bare text without the program's name or a line end; Misused adds both.
  std::string what;
};

const OptionRow* FindLong(const ProgramTable& program, std::string_view name) {
  for (const OptionRow& o : program.options) {
    // Rows without a long name are skipped, or a word such as "--=x", whose name is empty, would
    // match one of them.
    if (!o.long_name.empty() && o.long_name == name) return &o;
  }
  return nullptr;
}

const OptionRow* FindShort(const ProgramTable& program, char name) {
  for (const OptionRow& o : program.options) {
    if (o.short_name != '\0' && o.short_name == name) return &o;
  }
  return nullptr;
}

// Reads the options from argv[i] on; returns the index of the first operand.
int ReadOptions(int argc, char** argv, const ProgramTable& program, CommandLine& line) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view word = argv[i];
    // The word after "--" is the first operand even when it begins with "-".
    if (word == "--") return i + 1;
    // Options end at the first operand, and a lone "-" is one too. In "a --help" both words are
    // therefore operands.
    if (word.size() < 2 || word[0] != '-') return i;
    if (word[1] == '-') {
      const std::size_t equals = word.find('=');
      // For "--dir=x" the "=" is at 5, so the name is the 3 characters from 2 on. Without "=",
      // npos takes the rest of the word.
      const std::string_view name = word.substr(2, equals == std::string_view::npos ? equals : equals - 2);
      const OptionRow* o = FindLong(program, name);
      if (o == nullptr) throw Misuse{"unrecognized option '--" + std::string(name) + "'"};
      std::string value;
      if (o->value.empty()) {
        if (equals != std::string_view::npos) throw Misuse{"option '--" + std::string(name) + "' takes no value"};
      } else if (equals != std::string_view::npos) {
        value = word.substr(equals + 1);
      } else if (i + 1 < argc) {
        // The next word is taken as the value whatever it looks like, even if it begins with "-",
        // and the increment keeps it from being read again as an option.
        value = argv[++i];
      } else {
        throw Misuse{"option '--" + std::string(name) + "' needs a value (" + std::string(o->value) + ")"};
      }
      line.options.emplace_back(o->id, value);
      continue;
    }
    // One or more short options after one "-"; one that takes a value takes
    // the rest of the word, or the next word.
    for (std::size_t at = 1; at < word.size(); ++at) {
      const OptionRow* o = FindShort(program, word[at]);
      if (o == nullptr) throw Misuse{"invalid option -- '" + std::string(1, word[at]) + "'"};
      if (o->value.empty()) {
        line.options.emplace_back(o->id, "");
        continue;
      }
      std::string value;
      // If "a" takes no value and "b" does, "-abX" gives "a" and then "b" with the value "X".
      if (at + 1 < word.size()) {
        value = word.substr(at + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        throw Misuse{"option '-" + std::string(1, word[at]) + "' needs a value (" + std::string(o->value) + ")"};
      }
      line.options.emplace_back(o->id, value);
      // The rest of the word, if there was any, has been used up as the value, so no more letters
      // may be read from it.
      break;
    }
  }
  return i;
}

void Print(std::FILE* to, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

// The option's name as the help shows it: "-h, --help", "    --dir DIR".
std::string Shown(const OptionRow& o) {
  // Two blanks stand in for a missing short option and two more for its ", ", so that the long
  // names line up.
  std::string text = o.short_name != '\0' ? std::string("-") + o.short_name : "  ";
  if (!o.long_name.empty()) text += (o.short_name != '\0' ? ", --" : "  --") + std::string(o.long_name);
  if (!o.value.empty()) text += " " + std::string(o.value);
  return text;
}

// "--a", "--a or --b", "--a, --b or --c": the options by their long names.
std::string Listed(const ProgramTable& program, std::span<const int> ids) {
  std::string text;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text += i + 1 == ids.size() ? " or " : ", ";
    for (const OptionRow& o : program.options) {
      if (o.id == ids[i]) text += "--" + std::string(o.long_name);
    }
  }
  return text;
}

const OptionRow* FindId(const ProgramTable& program, int id) {
  for (const OptionRow& o : program.options) {
    if (o.id == id) return &o;
  }
  return nullptr;
}

// The modes given, their combination with the other options and with the
// operands (command_line.h).
void CheckModes(const ProgramTable& program, const CommandLine& line) {
  const OptionRow* mode = nullptr;
  for (const auto& given : line.options) {
    // The ids were stored from rows of this same table, so FindId always finds a row here and the
    // pointer needs no test.
    const OptionRow* o = FindId(program, given.first);
    // Giving the same mode twice is allowed; only two different modes clash.
    if (!o->mode || o == mode) continue;
    if (mode != nullptr) {
      throw Misuse{"--" + std::string(mode->long_name) + " and --" + std::string(o->long_name) +
                   " cannot be given together"};
    }
    mode = o;
  }
  // A second pass, because the mode must be known first: an option bound to a mode may stand
  // before it on the command line.
  for (const auto& given : line.options) {
    const OptionRow* o = FindId(program, given.first);
    if (o->only_with.empty()) continue;
    if (mode == nullptr || std::find(o->only_with.begin(), o->only_with.end(), mode->id) == o->only_with.end()) {
      throw Misuse{"--" + std::string(o->long_name) + " is only for " + Listed(program, o->only_with)};
    }
  }
  if (mode != nullptr && !line.operands.empty()) {
    throw Misuse{"no " + std::string(program.operand_noun) + " goes with --" + std::string(mode->long_name)};
  }
}

// Must be called after the chdir: it returns the directory the process is now in, and `dir` itself
// only if getcwd fails. A relative "cards" left in the environment would mean "cards/cards" to a
// program started from there.
std::string Absolute(const std::string& dir) {
  char here[PATH_MAX];
  return ::getcwd(here, sizeof here) != nullptr ? std::string(here) : dir;
}

}  // namespace

bool CommandLine::Has(int id) const {
  return std::any_of(options.begin(), options.end(), [id](const auto& o) { return o.first == id; });
}

// The last one given wins. An absent option and an empty value both give "", so callers that must
// tell them apart ask Has.
std::string CommandLine::Value(int id) const {
  std::string value;
  for (const auto& [given, text] : options) {
    if (given == id) value = text;
  }
  return value;
}

std::string_view Version() { return PELM_VERSION; }

std::string UsageLine(const ProgramTable& program) {
  std::string line = "Usage: " + std::string(program.name) + " [OPTION]...";
  if (!program.operands.empty()) line += " " + std::string(program.operands);
  return line;
}

std::string HelpText(const ProgramTable& program) {
  std::string text = UsageLine(program) + "\n" + std::string(program.summary) + "\n\nOptions:\n";
  std::size_t width = 0;
  for (const OptionRow& o : program.options) width = std::max(width, Shown(o).size());
  // A help text of several lines goes on under its first line.
  const std::string indent(width + 5, ' ');
  for (const OptionRow& o : program.options) {
    const std::string shown = Shown(o);
    std::string help(o.help);
    // The search resumes at the inserted indent, which holds no line end, so each line of the help
    // is indented once.
    for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
      help.insert(at + 1, indent);
    text += "  " + shown + std::string(width - shown.size() + 3, ' ') + help + "\n";
  }
  if (!program.details.empty()) text += "\n" + std::string(program.details);
  return text;
}

int Misused(const ProgramTable& program, const std::string& what) {
  const std::string name(program.name);
  Print(stderr, name + ": " + what + "\n" + UsageLine(program) + "\nTry '" + name + " --help' for more information.\n");
  return 2;
}

std::optional<int> ReadCommandLine(int argc, char** argv, const ProgramTable& program, CommandLine& line) {
  line = CommandLine{};
  try {
    for (int i = ReadOptions(argc, argv, program, line); i < argc; ++i) line.operands.emplace_back(argv[i]);
  } catch (const Misuse& m) {
    return Misused(program, m.what);
  }
  // Answered before the modes and operand counts are checked, so help works beside a wrong
  // combination. An unknown option has already ended the run above.
  if (line.Has(kHelpOption)) {
    Print(stdout, HelpText(program));
    return 0;
  }
  if (line.Has(kVersionOption)) {
    Print(stdout, std::string(program.name) + " " + std::string(Version()) + "\n");
    return 0;
  }
  try {
    CheckModes(program, line);
  } catch (const Misuse& m) {
    return Misused(program, m.what);
  }
  const int count = static_cast<int>(line.operands.size());
  if (count < program.min_operands) return Misused(program, "missing operand " + std::string(program.operands));
  // A negative maximum means no limit. Otherwise the operand at index max_operands is the first
  // one too many.
  if (program.max_operands >= 0 && count > program.max_operands) {
    return Misused(program, "unexpected operand '" + line.operands[static_cast<std::size_t>(program.max_operands)] + "'");
  }
  return std::nullopt;
}

bool EnterDataDirectory(const ProgramTable& program, const CommandLine& line, const Settings& settings) {
  // Where the directory was named, for the message: "" for --dir.
  std::string from;
  std::string dir;
  // The first source that names a directory decides, and a failure there does not fall back to the
  // next. "--dir=" counts as named and is reported as empty, while an empty variable counts as
  // unset.
  if (line.Has(kDirOption)) {
    dir = line.Value(kDirOption);
  } else if (const char* variable = std::getenv(kDirVariable); variable != nullptr && *variable != '\0') {
    dir = variable;
    from = std::string(" (") + kDirVariable + ")";
  } else if (!settings.data_dir.empty()) {
    dir = settings.data_dir;
    from = " (data-dir in " + SettingsFilePath() + ")";
  } else {
    // With no directory named, the process stays where it is and the variable is not set.
    return true;
  }
  std::string why;
  struct stat st;
  if (dir.empty()) {
    why = "the name of the data directory is empty";
  } else if (::stat(dir.c_str(), &st) != 0) {
    why = errno == ENOENT ? "no such directory" : std::strerror(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    // The chdir in the next condition runs only when the tests before it have passed; an empty
    // `why` after the chain means that the process has moved.
    why = "not a directory";
  } else if (::chdir(dir.c_str()) != 0) {
    why = std::strerror(errno);
  }
  if (!why.empty()) {
    const std::string where = dir.empty() ? "" : dir + from + ": ";
    Print(stderr, std::string(program.name) + ": " + where + why + "\n");
    return false;
  }
  ::setenv(kDirVariable, Absolute(dir).c_str(), 1);
  return true;
}

// Help and version return before the settings are read, so problems in the settings are not told
// there. A directory that cannot be entered gives 1, misuse 2.
std::optional<int> StartProgram(int argc, char** argv, const ProgramTable& program, CommandLine& line) {
  if (std::optional<int> end = ReadCommandLine(argc, argv, program, line)) return end;
  const Settings& settings = UserSettings();
  TellProblems(program.name, settings);
  if (!EnterDataDirectory(program, line, settings)) return 1;
  return std::nullopt;
}

}  // namespace pelm::platform

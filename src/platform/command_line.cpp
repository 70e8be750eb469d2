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
  std::string what;
};

const OptionSpec* FindLong(const ProgramSpec& spec, std::string_view name) {
  for (const OptionSpec& o : spec.options) {
    if (!o.long_name.empty() && o.long_name == name) return &o;
  }
  return nullptr;
}

const OptionSpec* FindShort(const ProgramSpec& spec, char name) {
  for (const OptionSpec& o : spec.options) {
    if (o.short_name != '\0' && o.short_name == name) return &o;
  }
  return nullptr;
}

// Reads the options from argv[i] on; returns the index of the first operand.
int ReadOptions(int argc, char** argv, const ProgramSpec& spec, CommandLine& line) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") return i + 1;
    if (word.size() < 2 || word[0] != '-') return i;
    if (word[1] == '-') {
      const std::size_t equals = word.find('=');
      const std::string_view name = word.substr(2, equals == std::string_view::npos ? equals : equals - 2);
      const OptionSpec* o = FindLong(spec, name);
      if (o == nullptr) throw Misuse{"unrecognized option '--" + std::string(name) + "'"};
      std::string value;
      if (o->value.empty()) {
        if (equals != std::string_view::npos) throw Misuse{"option '--" + std::string(name) + "' takes no value"};
      } else if (equals != std::string_view::npos) {
        value = word.substr(equals + 1);
      } else if (i + 1 < argc) {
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
      const OptionSpec* o = FindShort(spec, word[at]);
      if (o == nullptr) throw Misuse{"invalid option -- '" + std::string(1, word[at]) + "'"};
      if (o->value.empty()) {
        line.options.emplace_back(o->id, "");
        continue;
      }
      std::string value;
      if (at + 1 < word.size()) {
        value = word.substr(at + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        throw Misuse{"option '-" + std::string(1, word[at]) + "' needs a value (" + std::string(o->value) + ")"};
      }
      line.options.emplace_back(o->id, value);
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
std::string Shown(const OptionSpec& o) {
  std::string text = o.short_name != '\0' ? std::string("-") + o.short_name : "  ";
  if (!o.long_name.empty()) text += (o.short_name != '\0' ? ", --" : "  --") + std::string(o.long_name);
  if (!o.value.empty()) text += " " + std::string(o.value);
  return text;
}

std::string Absolute(const std::string& dir) {
  char here[PATH_MAX];
  return ::getcwd(here, sizeof here) != nullptr ? std::string(here) : dir;
}

}  // namespace

bool CommandLine::Has(int id) const {
  return std::any_of(options.begin(), options.end(), [id](const auto& o) { return o.first == id; });
}

std::string CommandLine::Value(int id) const {
  std::string value;
  for (const auto& [given, text] : options) {
    if (given == id) value = text;
  }
  return value;
}

std::string_view Version() { return PELM_VERSION; }

std::string UsageLine(const ProgramSpec& spec) {
  std::string line = "Usage: " + std::string(spec.name) + " [OPTION]...";
  if (!spec.operands.empty()) line += " " + std::string(spec.operands);
  return line;
}

std::string HelpText(const ProgramSpec& spec) {
  std::string text = UsageLine(spec) + "\n" + std::string(spec.summary) + "\n\nOptions:\n";
  std::size_t width = 0;
  for (const OptionSpec& o : spec.options) width = std::max(width, Shown(o).size());
  // A help text of several lines goes on under its first line.
  const std::string indent(width + 5, ' ');
  for (const OptionSpec& o : spec.options) {
    const std::string shown = Shown(o);
    std::string help(o.help);
    for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
      help.insert(at + 1, indent);
    text += "  " + shown + std::string(width - shown.size() + 3, ' ') + help + "\n";
  }
  if (!spec.details.empty()) text += "\n" + std::string(spec.details);
  return text;
}

int Misused(const ProgramSpec& spec, const std::string& what) {
  const std::string name(spec.name);
  Print(stderr, name + ": " + what + "\n" + UsageLine(spec) + "\nTry '" + name + " --help' for more information.\n");
  return 2;
}

std::optional<int> ReadCommandLine(int argc, char** argv, const ProgramSpec& spec, CommandLine& line) {
  line = CommandLine{};
  try {
    for (int i = ReadOptions(argc, argv, spec, line); i < argc; ++i) line.operands.emplace_back(argv[i]);
  } catch (const Misuse& m) {
    return Misused(spec, m.what);
  }
  if (line.Has(kHelpOption)) {
    Print(stdout, HelpText(spec));
    return 0;
  }
  if (line.Has(kVersionOption)) {
    Print(stdout, std::string(spec.name) + " " + std::string(Version()) + "\n");
    return 0;
  }
  const int count = static_cast<int>(line.operands.size());
  if (count < spec.min_operands) return Misused(spec, "missing operand " + std::string(spec.operands));
  if (spec.max_operands >= 0 && count > spec.max_operands) {
    return Misused(spec, "unexpected operand '" + line.operands[static_cast<std::size_t>(spec.max_operands)] + "'");
  }
  return std::nullopt;
}

bool EnterDataDirectory(const ProgramSpec& spec, const CommandLine& line) {
  std::string dir = line.Has(kDirOption) ? line.Value(kDirOption) : "";
  if (!line.Has(kDirOption)) {
    const char* setting = std::getenv(kDirVariable);
    if (setting == nullptr || *setting == '\0') return true;
    dir = setting;
  }
  std::string why;
  struct stat st;
  if (dir.empty()) {
    why = "the name of the data directory is empty";
  } else if (::stat(dir.c_str(), &st) != 0) {
    why = errno == ENOENT ? "no such directory" : std::strerror(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    why = "not a directory";
  } else if (::chdir(dir.c_str()) != 0) {
    why = std::strerror(errno);
  }
  if (!why.empty()) {
    const std::string from = line.Has(kDirOption) ? "" : std::string(" (") + kDirVariable + ")";
    const std::string where = dir.empty() ? "" : dir + from + ": ";
    Print(stderr, std::string(spec.name) + ": " + where + why + "\n");
    return false;
  }
  ::setenv(kDirVariable, Absolute(dir).c_str(), 1);
  return true;
}

std::optional<int> StartProgram(int argc, char** argv, const ProgramSpec& spec, CommandLine& line) {
  if (std::optional<int> end = ReadCommandLine(argc, argv, spec, line)) return end;
  if (!EnterDataDirectory(spec, line)) return 1;
  return std::nullopt;
}

}  // namespace pelm::platform

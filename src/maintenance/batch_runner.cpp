// Carrying out the maintenance batch: reading its lines, telling the known
// commands from everything else, and running the engine's tools.
#include "maintenance/batch_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"

extern char** environ;

namespace pelm::maintenance {
namespace {

constexpr std::string_view kSeparators = " \t=,;";
constexpr std::string_view kToolDirWord = "\\pelm\\";
constexpr const char* kTools[] = {"proisamd", "isamrepr", "isampack"};

bool IsSeparator(char c) { return kSeparators.find(c) != std::string_view::npos; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The next word of `text` from `at`, after the separators before it; ""
// at the end of the text.
std::string NextWord(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsSeparator(text[at])) ++at;
  std::size_t start = at;
  while (at < text.size() && !IsSeparator(text[at])) ++at;
  return std::string(text.substr(start, at - start));
}

std::vector<std::string> WordsFrom(std::string_view text, std::size_t at) {
  std::vector<std::string> words;
  for (std::string w = NextWord(text, at); !w.empty(); w = NextWord(text, at)) words.push_back(w);
  return words;
}

// A file of the working directory, named without a directory, a drive or
// a wildcard, that no program could take for an option.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name[0] == '-') return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?') return false;
  }
  return true;
}

// An option of the driver: "/" and letters, digits or ":".
bool IsDriverOption(const std::string& word) {
  if (word.size() < 2 || word[0] != '/') return false;
  for (std::size_t i = 1; i < word.size(); ++i) {
    char c = word[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':';
    if (!ok) return false;
  }
  return true;
}

// The tool a word names ("proisamd", "isamrepr", "isampack"), or "".
std::string ToolOf(const std::string& word, bool& in_tool_dir) {
  std::string w = Lower(word);
  in_tool_dir = w.rfind(kToolDirWord, 0) == 0;
  if (in_tool_dir) w.erase(0, kToolDirWord.size());
  for (const char* tool : kTools) {
    if (w == tool) return w;
  }
  return "";
}

// A text from the batch as it may be shown on a terminal: control
// characters (which could work the terminal) become "?".
std::string Shown(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  return out;
}

void Say(int fd, const std::string& text) {
  std::string line = text + "\n";
  for (std::size_t done = 0; done < line.size();) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to say it
    done += static_cast<std::size_t>(n);
  }
}

// What one line asks for.
struct Command {
  enum class Kind { kNothing, kEchoOff, kEchoOn, kCls, kDel, kTool, kRefused };
  Kind kind = Kind::kRefused;
  std::vector<std::string> conditions;  // files that must exist first
  std::string word;                     // the file to delete, or the tool as written
  std::vector<std::string> arguments;   // the tool's
  bool to_nul = false;
};

// Takes the redirection ">nul" out of `body`. False when the line sends
// its output anywhere else, reads input from a file or pipes.
bool TakeRedirection(std::string& body, bool& to_nul) {
  std::string rest;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '<' || c == '|') return false;
    if (c != '>') {
      rest += c;
      continue;
    }
    if (to_nul) return false;
    std::size_t j = i + 1;
    while (j < body.size() && (body[j] == ' ' || body[j] == '\t')) ++j;
    std::size_t start = j;
    while (j < body.size() && !IsSeparator(body[j]) && body[j] != '<' && body[j] != '>' && body[j] != '|') ++j;
    std::string target = Lower(std::string_view(body).substr(start, j - start));
    if (target != "nul" && target != "nul:") return false;
    to_nul = true;
    rest += ' ';
    i = j - 1;
  }
  body = rest;
  return true;
}

// Reads the command of `text` (a line without its "@" and redirection)
// into `cmd`; the command of an "if" is read the same way.
void ParseCommand(std::string_view text, Command& cmd) {
  using Kind = Command::Kind;
  cmd.kind = Kind::kRefused;
  std::size_t at = 0;
  const std::string written = NextWord(text, at);
  const std::string first = Lower(written);
  if (first.empty()) {
    if (cmd.conditions.empty()) cmd.kind = Kind::kNothing;
    return;
  }
  if (first == "if") {
    std::string name;
    if (Lower(NextWord(text, at)) != "exist" || !IsPlainName(name = NextWord(text, at))) return;
    cmd.conditions.push_back(name);
    ParseCommand(text.substr(at), cmd);
    return;
  }
  std::vector<std::string> rest = WordsFrom(text, at);
  if (first == "echo" && rest.size() == 1 && Lower(rest[0]) == "off") {
    cmd.kind = Kind::kEchoOff;
  } else if (first == "echo" && rest.size() == 1 && Lower(rest[0]) == "on") {
    cmd.kind = Kind::kEchoOn;
  } else if (first == "cls" && rest.empty()) {
    cmd.kind = Kind::kCls;
  } else if (first == "del" && rest.size() == 1 && IsPlainName(rest[0])) {
    cmd.kind = Kind::kDel;
    cmd.word = rest[0];
  } else {
    std::string word = written;
    if (first == "loadhigh" || first == "lh") {
      // Loading high is a matter of DOS memory; the program runs as it is.
      if (rest.empty()) return;
      word = rest.front();
      rest.erase(rest.begin());
    }
    bool in_tool_dir = false;
    std::string tool = ToolOf(word, in_tool_dir);
    bool fits = false;
    if (tool == "proisamd") {
      fits = true;
      for (const std::string& a : rest) fits = fits && IsDriverOption(a);
    } else if (!tool.empty()) {
      fits = rest.size() == 1 && IsPlainName(rest[0]);
    }
    if (!fits) return;
    cmd.kind = Kind::kTool;
    cmd.word = word;
    cmd.arguments = rest;
  }
}

Command ParseLine(std::string body) {
  Command cmd;
  for (unsigned char c : body) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) return cmd;
  }
  if (!TakeRedirection(body, cmd.to_nul)) return cmd;
  ParseCommand(body, cmd);
  return cmd;
}

bool IsProgramFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// "if exist": a file (not a directory) of that name, in any letter case.
bool Exists(const std::string& name) {
  struct stat st;
  return ::stat(platform::ResolveFileName(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void Delete(const std::string& name, const BatchSetup& setup) {
  std::string file = platform::ResolveFileName(name);
  struct stat st;
  if (::lstat(file.c_str(), &st) != 0) {
    Say(setup.message_fd, "File not found - " + Shown(name));
  } else if (S_ISDIR(st.st_mode)) {
    Say(setup.message_fd, Shown(name) + " is a directory; it is not deleted");
  } else if (::unlink(file.c_str()) != 0) {
    Say(setup.message_fd, Shown(name) + " cannot be deleted: " + std::strerror(errno));
  }
}

void ClearScreen(const BatchSetup& setup) {
  if (!::isatty(setup.screen_fd)) return;
  static constexpr char kClear[] = "\x1b[H\x1b[2J";
  ssize_t ignored = ::write(setup.screen_fd, kClear, sizeof kClear - 1);
  (void)ignored;
}

// Runs the tool and waits for it to end. Its output goes to the screen or,
// with ">nul", nowhere; its messages go where the interpreter's go.
void RunTool(const Command& cmd, const BatchSetup& setup) {
  bool in_tool_dir = false;
  ToolRun run;
  run.tool = ToolOf(cmd.word, in_tool_dir);
  if (run.tool != "proisamd" && !cmd.arguments.empty()) run.argument = cmd.arguments.front();
  auto ended = [&] {
    if (setup.tool_ended) setup.tool_ended(run);
  };
  std::string path = FindTool(cmd.word, setup);
  if (path.empty()) {
    Say(setup.message_fd, "Bad command or file name: " + Shown(cmd.word));
    run.found = false;
    ended();
    return;
  }
  std::vector<std::string> words{run.tool};
  words.insert(words.end(), cmd.arguments.begin(), cmd.arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (cmd.to_nul) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  } else if (setup.screen_fd != STDOUT_FILENO) {
    posix_spawn_file_actions_adddup2(&actions, setup.screen_fd, STDOUT_FILENO);
  }
  if (setup.message_fd != STDERR_FILENO) posix_spawn_file_actions_adddup2(&actions, setup.message_fd, STDERR_FILENO);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    Say(setup.message_fd, "Cannot run " + Shown(cmd.word) + ": " + std::strerror(rc));
    ended();
    return;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  ended();
}

bool Stopped(const BatchSetup& setup) { return setup.stop != nullptr && *setup.stop != 0; }

}  // namespace

std::string FindTool(const std::string& word, const BatchSetup& setup) {
  bool in_tool_dir = false;
  std::string tool = ToolOf(word, in_tool_dir);
  if (tool.empty()) return "";
  std::vector<std::string> dirs;
  std::string_view path = setup.search_path;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(':', start);
    if (end == std::string_view::npos) end = path.size();
    dirs.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  dirs.insert(in_tool_dir ? dirs.begin() : dirs.end(), setup.tool_dir);
  for (const std::string& dir : dirs) {
    if (dir.empty() || dir[0] != '/') continue;  // never the working directory
    std::string candidate = dir + (dir.back() == '/' ? "" : "/") + tool;
    if (IsProgramFile(candidate)) return candidate;
  }
  return "";
}

BatchEnd RunCommand(const std::string& command, const BatchSetup& setup) {
  if (!IsPlainName(command)) throw platform::ProgramError(command, "Bad command or file name");
  std::string file = command;
  std::size_t dot = file.rfind('.');
  if (dot == std::string::npos) {
    file += ".BAT";
  } else if (Lower(file.substr(dot)) != ".bat") {
    throw platform::ProgramError(command, "is not a batch file; only batch files are carried out");
  }
  platform::TextFileReader batch(file);
  bool echo = true;
  std::string line;
  for (int number = 1; batch.ReadLine(line); ++number) {
    if (Stopped(setup)) return BatchEnd::kStopped;
    std::size_t start = line.find_first_not_of(" \t");
    std::string body = start == std::string::npos ? "" : line.substr(start);
    bool quiet = !body.empty() && body[0] == '@';
    if (quiet) body.erase(0, 1);
    if (echo && !quiet && !body.empty()) Say(setup.screen_fd, Shown(line));

    Command cmd = ParseLine(body);
    bool go = true;
    for (const std::string& name : cmd.conditions) go = go && Exists(name);
    switch (cmd.kind) {
      case Command::Kind::kRefused:
        Say(setup.message_fd, file + " line " + std::to_string(number) +
                                  ": not a command of the maintenance batch; skipped: " + Shown(line));
        break;
      case Command::Kind::kNothing: break;
      case Command::Kind::kEchoOff: echo = go ? false : echo; break;
      case Command::Kind::kEchoOn: echo = go ? true : echo; break;
      case Command::Kind::kCls:
        if (go) ClearScreen(setup);
        break;
      case Command::Kind::kDel:
        if (go) Delete(cmd.word, setup);
        break;
      case Command::Kind::kTool:
        if (go) RunTool(cmd, setup);
        break;
    }
  }
  return Stopped(setup) ? BatchEnd::kStopped : BatchEnd::kFinished;
}

}  // namespace pelm::maintenance

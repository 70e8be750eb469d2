// A tmux server per test session (see tmux_driver.h).
#include "tmux_driver.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace pelm::e2e {
namespace {

// The program's pane: window 0 of the session, even when a test opens
// further windows.
const std::string kTarget = "e2e:0.0";
// The shell command built in the constructor prints this mark and WaitForExit searches for it, so
// both use the one constant. The status digits must follow it directly.
constexpr std::string_view kExitMark = "[program exited with status ";

// Runs `argv` with TMUX_TMPDIR set to `dir` (and outside any tmux the tests
// themselves may run in); returns its standard output and exit status.
std::string RunTmux(const std::string& dir, const std::vector<std::string>& argv, int* status) {
  int out[2];
  if (pipe(out) != 0) {
    if (status) *status = -1;
    return {};
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    int null = open("/dev/null", O_RDWR);
    // Without /dev/null the child keeps the inherited input and error streams; the command still
    // runs.
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDERR_FILENO);
    }
    close(out[0]);
    close(out[1]);
    setenv("TMUX_TMPDIR", dir.c_str(), 1);
    unsetenv("TMUX");
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit rather than exit: the child is a copy of the test process and must not run its exit
    // handlers or flush its buffered output a second time.
    _exit(127);
  }
  // The parent's copy of the write end has to go first, or the read loop below would never see end
  // of file.
  close(out[1]);
  std::string result;
  char buf[4096];
  for (;;) {
    // The output is drained before waitpid. The other way round, a command that fills the pipe
    // would block on its write while the parent waited for it to end. A read interrupted by a
    // signal (EINTR) is tried again.
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n > 0) {
      result.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  int wstatus = 0;
  while (pid > 0 && waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (status) *status = pid > 0 && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return result;
}

// Blank rows in the middle stay as empty strings, so index r is still screen row r + 1. A final
// newline adds no extra row: "a  \n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Asks `done` every 20 ms until it holds (true) or kWaitLimit has passed
// (false).
bool PollUntil(const std::function<bool()>& done) {
  auto give_up = std::chrono::steady_clock::now() + kWaitLimit;
  for (;;) {
    // The condition is asked before the clock is looked at, so it is tested at least once and once
    // more after the last sleep.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The process id separates test processes running side by side, the counter separates sessions
// within one process.
std::string UniqueName() {
  static std::atomic<int> counter{0};
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return "pelm-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(ticks % 1000000);
}

// The VT100 line-drawing set as Unicode.
std::string LineDrawing(char c) {
  switch (c) {
    case 'j': return "\u2518";
    case 'k': return "\u2510";
    case 'l': return "\u250C";
    case 'm': return "\u2514";
    case 'n': return "\u253C";
    case 'q': return "\u2500";
    case 't': return "\u251C";
    case 'u': return "\u2524";
    case 'v': return "\u2534";
    case 'w': return "\u252C";
    case 'x': return "\u2502";
    case 'a': return "\u2592";
    case '0': return "\u2588";
    case '`': return "\u25C6";
    case '~': return "\u00B7";
    default: return std::string(1, c);
  }
}

// Changes `state` in place, so attributes not named in `params` keep their earlier values. Numbers
// with no meaning here are passed over.
void ApplySgr(std::string_view params, StyledCell& state) {
  std::vector<int> p;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';' || c == ':') {
      p.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  // The last number has no separator after it. An empty list also ends up as a single 0, so
  // "ESC[m" resets like "ESC[0m".
  p.push_back(any ? value : 0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    int n = p[i];
    if (n == 0) {
      state.fg = state.bg = -1;
      state.bold = state.reverse = false;
    } else if (n == 1) {
      state.bold = true;
    } else if (n == 22) {
      state.bold = false;
    } else if (n == 7) {
      state.reverse = true;
    } else if (n == 27) {
      state.reverse = false;
    } else if (n >= 30 && n <= 37) {
      state.fg = n - 30;
    } else if (n == 39) {
      state.fg = -1;
    } else if (n >= 40 && n <= 47) {
      state.bg = n - 40;
    } else if (n == 49) {
      state.bg = -1;
    } else if (n >= 90 && n <= 97) {
      // Bright colours follow the eight normal ones in the palette: 91 becomes 91 - 90 + 8 = 9.
      state.fg = n - 90 + 8;
    } else if (n >= 100 && n <= 107) {
      state.bg = n - 100 + 8;
    } else if ((n == 38 || n == 48) && i + 1 < p.size()) {
      // -2 also differs from -1, so a test can tell a direct colour from the terminal's default.
      int colour = -2;  // a direct RGB colour: none of the palette
      if (p[i + 1] == 5 && i + 2 < p.size()) {
        colour = p[i + 2];
        // Steps over the colour's own numbers, which would otherwise be read as attributes: in
        // "38;5;1" the final 1 is palette colour 1, not bold.
        i += 2;
      } else if (p[i + 1] == 2) {
        // In "38;2;10;20;30" this lands on the 30, and the loop's ++i then leaves the sequence.
        // Read by itself, that 30 would set the foreground to 0.
        i += 4;
      }
      (n == 38 ? state.fg : state.bg) = colour;
    }
  }
}

}  // namespace

// `state` and `line_drawing` live outside the rows, so a newline resets neither.
std::vector<std::vector<StyledCell>> ParseStyledCapture(std::string_view captured) {
  std::vector<std::vector<StyledCell>> rows(1);
  StyledCell state;
  bool line_drawing = false;
  for (std::size_t i = 0; i < captured.size();) {
    auto b = static_cast<unsigned char>(captured[i]);
    if (b == 27 && i + 1 < captured.size() && captured[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E)) ++end;
      // Only sequences ending in 'm' change the style; others are skipped without making a cell.
      // One cut off by the end of the text is dropped and ends the loop.
      if (end < captured.size() && captured[end] == 'm') ApplySgr(captured.substr(i + 2, end - i - 2), state);
      i = end + 1;
    } else if (b == 27) {
      i += 2;  // a two-byte escape (character set selection): no cell
    } else if (b == 14 || b == 15) {
      line_drawing = b == 14;  // SO / SI: into and out of the line-drawing set
      ++i;
    } else if (b == '\n') {
      rows.emplace_back();
      ++i;
    } else {
      // The lead byte gives the length of the UTF-8 character: 0xE2 >> 4 is 14, so a character
      // starting with it takes three bytes and becomes one cell.
      std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
      StyledCell cell = state;
      cell.text = std::string(captured.substr(i, len));
      if (line_drawing && len == 1) cell.text = LineDrawing(captured[i]);
      rows.back().push_back(cell);
      i += len;
    }
  }
  // The newline after the last row opened an empty row, which is taken away here. Empty input
  // therefore gives no rows.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// Does not throw when tmux fails: Started() stays false and Error() says why. Success means only
// that the session exists. A program that cannot be run still counts as started, and shows up as
// an exit status in WaitForExit.
TmuxSession::TmuxSession(std::vector<std::string> argv, TmuxOptions options) : socket_(UniqueName()) {
  char dir_template[] = "/tmp/pelm-e2e-XXXXXX";
  if (mkdtemp(dir_template) == nullptr) {
    error_ = "cannot make a temporary directory";
    return;
  }
  // Set before anything else can fail, because the destructor cleans up only when dir_ is not
  // empty.
  dir_ = dir_template;
  const std::string config = dir_ + "/tmux.conf";
  std::ofstream(config) << "set -g status off\n"
                           "set -g remain-on-exit on\n"
                           "set -g history-limit 0\n";

  std::vector<std::string> cmd = {"tmux", "-u", "-L", socket_, "-f", config, "new-session", "-d", "-s", "e2e",
                                  "-x", std::to_string(options.width), "-y", std::to_string(options.height)};
  // tmux's own options must come before the "sh" below, where the pane's command begins.
  if (!options.cwd.empty()) {
    cmd.push_back("-c");
    cmd.push_back(options.cwd);
  }
  // A shell stays in the pane after the program, says how it ended and
  // whether the terminal's settings are those it had before. (tmux's own
  // record of a pane's exit status is not reliably there.)
  cmd.insert(cmd.end(), {"sh", "-c",
                         "before=$(stty -g); \"$@\"; s=$?; after=$(stty -g); "
                         "if [ \"$before\" = \"$after\" ]; then k=kept; else k=changed; fi; "
                         "printf '\\n" + std::string(kExitMark) + "%d, terminal settings %s]\\n' \"$s\" \"$k\"; "
                         "exec sleep 100000",
                         "sh"});
  // No developer's own settings reach the program, however the tests are
  // run: its settings file is looked for in an empty folder of the
  // session's own, unless the test names another in its environment.
  const std::string no_settings = dir_ + "/config";
  std::filesystem::create_directory(no_settings);
  // These words follow the script's $0 ("sh") and so become its "$@". env replaces itself with the
  // program, which keeps the program a direct child of the shell, as ProgramPid expects.
  cmd.insert(cmd.end(), {"env", "TERM=" + options.term, "LANG=" + options.lang, "LC_ALL=" + options.lang,
                         "XDG_CONFIG_HOME=" + no_settings});
  // Placed after the defaults because env lets the later of two settings of one name win.
  cmd.insert(cmd.end(), options.env.begin(), options.env.end());
  cmd.insert(cmd.end(), argv.begin(), argv.end());
  int status = 0;
  RunTmux(dir_, cmd, &status);
  if (status != 0) {
    error_ = "tmux new-session failed (status " + std::to_string(status) + ")";
    return;
  }
  started_ = true;
}

TmuxSession::~TmuxSession() {
  // Also runs when new-session failed. The server is killed before the folder is removed, since
  // its socket lies in there.
  if (!dir_.empty()) {
    RunTmux(dir_, {"tmux", "-L", socket_, "kill-server"}, nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

bool TmuxSession::Available() {
  int status = 0;
  // Asking for the version needs no server, so any folder will do. A missing tmux gives status
  // 127.
  RunTmux("/tmp", {"tmux", "-V"}, &status);
  return status == 0;
}

// Reaches the session's server only because dir_ and socket_ are the same pair the constructor
// started it with.
std::string TmuxSession::Tmux(const std::vector<std::string>& args, int* status) const {
  std::vector<std::string> cmd = {"tmux", "-u", "-L", socket_};
  cmd.insert(cmd.end(), args.begin(), args.end());
  return RunTmux(dir_, cmd, status);
}

void TmuxSession::SendKeys(const std::vector<std::string>& names) {
  std::vector<std::string> args = {"send-keys", "-t", kTarget};
  args.insert(args.end(), names.begin(), names.end());
  Tmux(args);
}

// With -l tmux does not look up key names: "Enter" is typed as five letters.
void TmuxSession::SendLiteral(std::string_view text) { Tmux({"send-keys", "-t", kTarget, "-l", std::string(text)}); }

void TmuxSession::SendBytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", kTarget, "-H"};
  static const char kHex[] = "0123456789abcdef";
  for (char c : bytes) {
    // Unsigned, so that bytes from 0x80 up do not give a negative index. Byte 0x1B becomes "1b".
    auto b = static_cast<unsigned char>(c);
    args.push_back(std::string{kHex[b >> 4], kHex[b & 15]});
  }
  Tmux(args);
}

std::vector<std::string> TmuxSession::Capture() const {
  return SplitLines(Tmux({"capture-pane", "-p", "-t", kTarget}));
}

std::vector<std::vector<StyledCell>> TmuxSession::CaptureStyled() const {
  // -e keeps the colour sequences and -N the trailing blanks, which may carry a background colour
  // or reverse video.
  return ParseStyledCapture(Tmux({"capture-pane", "-p", "-e", "-N", "-t", kTarget}));
}

std::string TmuxSession::Screen() const {
  // The leading newline puts row 1 on a line of its own in a failure message, and the padding
  // aligns rows 1 to 9 with the later ones.
  std::string s = "\n";
  int row = 0;
  for (const std::string& line : Capture()) {
    ++row;
    s += (row < 10 ? " " : "") + std::to_string(row) + "|" + line + "\n";
  }
  return s;
}

bool TmuxSession::WaitUntil(const std::function<bool(const std::vector<std::string>&)>& done) const {
  // Each poll takes a fresh capture, so `done` may be called many times and sees one screen at a
  // time.
  return PollUntil([&] { return done(Capture()); });
}

bool TmuxSession::WaitForText(std::string_view text) const {
  // The text must lie within one row; text wrapped onto the next is not found.
  return WaitUntil([&](const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  });
}

bool TmuxSession::WaitForRow(int row, std::string_view text) const {
  return WaitUntil([&](const std::vector<std::string>& lines) {
    // The range is checked before the row is indexed. A row that is not on the screen counts as
    // "not yet" and is waited for up to the limit.
    return row >= 1 && row <= static_cast<int>(lines.size()) && lines[row - 1].find(text) != std::string::npos;
  });
}

void TmuxSession::Resize(int width, int height) {
  Tmux({"resize-window", "-t", kTarget, "-x", std::to_string(width), "-y", std::to_string(height)});
}

// The line ends are stripped because WaitForFormat compares for equality and ProgramPid puts the
// result into a path.
std::string TmuxSession::Format(std::string_view format) const {
  std::string out = Tmux({"display-message", "-p", "-t", kTarget, std::string(format)});
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

bool TmuxSession::WaitForFormat(std::string_view format, std::string_view expected) const {
  return PollUntil([&] { return Format(format) == expected; });
}

std::optional<TmuxSession::Exit> TmuxSession::WaitForExit() const {
  std::optional<Exit> exit;
  WaitUntil([&](const std::vector<std::string>& lines) {
    // Anywhere in a row: a terminal left in raw mode does not return to
    // column 1 at a line feed.
    for (const std::string& line : lines) {
      auto at = line.find(kExitMark);
      if (at == std::string::npos) continue;
      // atoi stops at the comma: "status 3, terminal settings kept]" gives 3 and true.
      exit = Exit{std::atoi(line.c_str() + at + kExitMark.size()),
                  line.find("terminal settings kept") != std::string::npos};
      return true;
    }
    return false;
  });
  // Still empty when the wait ran out, since only the branch that finds the mark fills it.
  return exit;
}

// Gives -1 when the program is gone or its counter cannot be read, which a wait for zero or more
// bytes does not take as reached.
long long TmuxSession::ProgramBytesRead() const {
  const std::optional<int> pid = ProgramPid();
  if (!pid) return -1;
  std::ifstream io("/proc/" + std::to_string(*pid) + "/io");
  std::string field;
  long long value = 0;
  while (io >> field >> value) {
    if (field == "rchar:") return value;
  }
  return -1;
}

bool TmuxSession::WaitForProgramToRead(long long bytes) const {
  // `bytes` is a total since the program started, not an increase: a test that types one more byte
  // waits for the earlier count plus one.
  return PollUntil([&] { return ProgramBytesRead() >= bytes; });
}

std::optional<int> TmuxSession::ProgramPid() const {
  // The program is the only child of the shell in the pane.
  std::string shell = Format("#{pane_pid}");
  // Once the program has ended, the shell has turned into sleep under the same process id and has
  // no children, so both searches come up empty.
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  int pid = 0;
  if (children >> pid && pid > 0) return pid;
  // Without that file: the process whose parent is the shell.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Entries of /proc that are not processes, and processes that have just ended, yield no line
    // here and are skipped.
    if (!std::getline(stat, line)) continue;
    auto close = line.rfind(')');  // the name in parentheses may hold blanks
    if (close == std::string::npos) continue;
    // After the name come the state and the parent: "1234 (my prog) S 1200 ..." gives "S" and
    // 1200. The search for ')' runs from the right because the name may hold one too.
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    int parent = 0;
    if (fields >> state >> parent && std::to_string(parent) == shell) return std::atoi(entry.path().filename().c_str());
  }
  return std::nullopt;
}

}  // namespace pelm::e2e

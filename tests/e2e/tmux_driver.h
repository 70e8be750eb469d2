// Drives a program in a real terminal for the end-to-end tests: a detached
// tmux server of its own (its own socket in a temporary directory), one
// window of a fixed size, the program started directly in it with TERM and
// the locale set, under a shell that afterwards shows its exit status and
// whether it gave the terminal's settings back. The program's pane is
// "e2e:0.0" for further tmux commands.
// Keys are sent by their tmux names ("F1", "Up", "M-g",
// "BTab" ...), as literal text or as raw bytes; the screen is read back with
// capture-pane. The server is always killed when the session object goes.
//
// A lone Esc is told from the start of a sequence by the pause after it
// (25 ms): keys sent in one SendKeys arrive together, but keys sent after
// an Esc by a later call may come within the pause on a loaded machine and
// make one Alt key with it. After an Esc a test waits for what the Esc
// does on the screen before it sends more.
//
// The terminal takes a drawing in pieces, and a capture may come between
// two: a row that has come says nothing of the rows drawn after it. A test
// that reads more of the screen than it waited for waits for the last of
// it (or for the whole of what it expects) first.
//
// Waits poll the captured screen for an expected text until a generous
// limit: they say whether the text came, never how fast. The limit,
// kWaitLimit, only keeps a test that fails from hanging: a machine under
// load may take many seconds for what takes milliseconds when it is idle.
//
//   TmuxSession s({PELM_KEYTEST}, {.width = 80, .height = 24});
//   ASSERT_TRUE(s.Started()) << s.Error();
//   s.SendKeys({"F1"});
//   EXPECT_TRUE(s.WaitForText("E 59")) << s.Screen();
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelm::e2e {

// How long a wait goes on before it gives up: a failure guard only.
inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(60);

struct TmuxOptions {
  int width = 80;
  int height = 25;
  std::string term = "xterm-256color";
  std::string lang = "C.UTF-8";     // LANG and LC_ALL of the program
  // Further NAME=value for the program. Its XDG_CONFIG_HOME is an empty
  // folder of the session's own unless one is given here.
  std::vector<std::string> env;
  std::string cwd;                  // the program's working directory (default: the current one)
};

// One cell of a captured row with its colours as the terminal shows them:
// colour numbers 0-255 (-1 is the terminal's default).
struct StyledCell {
  std::string text;  // the character, UTF-8
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
};

class TmuxSession {
 public:
  // Starts `argv` (program and arguments) in a new tmux server.
  explicit TmuxSession(std::vector<std::string> argv, TmuxOptions options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // True when tmux can be run at all (tests skip without it).
  static bool Available();

  bool Started() const { return started_; }
  const std::string& Error() const { return error_; }

  // Keys by their tmux names, sent in one go.
  void SendKeys(const std::vector<std::string>& names);
  // Text typed as it is (UTF-8).
  void SendLiteral(std::string_view text);
  // Raw bytes, exactly as given (for sequences no tmux key name produces).
  void SendBytes(std::string_view bytes);

  // The screen as rows of UTF-8 text, trailing blanks removed.
  std::vector<std::string> Capture() const;
  // The screen cell by cell with colours; rows[r][c] is row r + 1, column c + 1.
  std::vector<std::vector<StyledCell>> CaptureStyled() const;
  // The captured screen with row numbers, for failure messages.
  std::string Screen() const;

  // Polls the screen until `done` holds; false if it never did.
  bool WaitUntil(const std::function<bool(const std::vector<std::string>&)>& done) const;
  // Waits for `text` anywhere on the screen, or in row `row` (1-based).
  bool WaitForText(std::string_view text) const;
  bool WaitForRow(int row, std::string_view text) const;

  // Changes the size of the window (and so of the program's terminal).
  void Resize(int width, int height);

  // A tmux format of the pane ("#{pane_pid}", "#{alternate_on}" ...).
  std::string Format(std::string_view format) const;
  // Waits until the format gives `expected`.
  bool WaitForFormat(std::string_view format, std::string_view expected) const;
  // How the program ended: its exit status (128 + n after signal n, as a
  // shell reports it) and whether the terminal's settings (stty) were given
  // back as they were before it started.
  struct Exit {
    int status;
    bool settings_kept;
  };
  // Waits until the program has ended (nothing if it has not in time).
  std::optional<Exit> WaitForExit() const;
  // The program's process id while it runs.
  std::optional<int> ProgramPid() const;
  // The bytes the program has read so far (rchar of /proc/PID/io): once it
  // waits for keys, only what is typed. Waits until it has read `bytes`:
  // the event for a key that changes nothing on the screen.
  long long ProgramBytesRead() const;
  bool WaitForProgramToRead(long long bytes) const;
  // Runs a tmux command against this server; its standard output.
  std::string Tmux(const std::vector<std::string>& args, int* status = nullptr) const;

 private:
  std::string socket_;
  std::string dir_;  // TMUX_TMPDIR of this server and its configuration
  bool started_ = false;
  std::string error_;
};

// Parses what "capture-pane -e" prints (text with SGR sequences, whose
// state carries from row to row, and SO / SI around characters of the
// line-drawing set, which become their Unicode forms) into cells.
std::vector<std::vector<StyledCell>> ParseStyledCapture(std::string_view captured);

}  // namespace pelm::e2e

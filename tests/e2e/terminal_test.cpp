// The terminal console end to end: pelm_keytest in tmux, under the terminal
// types the program meets (xterm, screen, tmux, the Linux console), at
// 80 x 25 and 80 x 24.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "tmux_driver.h"

namespace pelm::e2e {
namespace {

const std::string kKeyTest = PELM_KEYTEST;

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

// Waits until pelm_keytest's screen is drawn to its last row. The terminal
// takes a drawing in pieces, so rows above one that has come may be whole
// while those below are still to come.
bool WaitForDrawing(const TmuxSession& s) {
  return s.WaitUntil([](const std::vector<std::string>& rows) { return rows.size() >= 24 && rows[23] == "Q quits"; });
}

// Starts pelm_keytest and waits until it has drawn its screen.
void ExpectReady(const TmuxSession& s) {
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRow(12, "N=0 waiting")) << s.Screen();
  ASSERT_TRUE(WaitForDrawing(s)) << s.Screen();
}

// --- Keys ---------------------------------------------------------------

struct KeyCase {
  std::vector<std::string> tmux_keys;  // sent in one go
  std::string literal;                 // or text typed as it is
  std::string report;                  // what row 12 shows after the count
};

// Every key the program names, the alternatives for the keys terminal
// emulators keep, and the plain characters that matter.
const std::vector<KeyCase> kKeys = {
    {{"F1"}, "", "E 59"},        {{"F2"}, "", "E 60"},       {{"F3"}, "", "E 61"},
    {{"F4"}, "", "E 62"},        {{"F5"}, "", "E 63"},       {{"F6"}, "", "E 64"},
    {{"F7"}, "", "E 65"},        {{"F8"}, "", "E 66"},       {{"F9"}, "", "E 67"},
    {{"F10"}, "", "E 68"},       {{"Up"}, "", "E 72"},       {{"Down"}, "", "E 80"},
    {{"Left"}, "", "E 75"},      {{"Right"}, "", "E 77"},    {{"Home"}, "", "E 71"},
    {{"End"}, "", "E 79"},       {{"PPage"}, "", "E 73"},    {{"NPage"}, "", "E 81"},
    {{"IC"}, "", "E 82"},        {{"DC"}, "", "E 83"},       {{"BTab"}, "", "E 15"},
    {{"M-g"}, "", "E 34"},       {{"M-h"}, "", "E 35"},      {{"M-v"}, "", "E 47"},
    {{"M-F5"}, "", "E 108"},     {{"M-F6"}, "", "E 109"},    {{"M-F10"}, "", "E 113"},
    // The alternatives.
    {{"M-1"}, "", "E 59"},       {{"M-5"}, "", "E 63"},      {{"M-0"}, "", "E 68"},
    {{"C-F5"}, "", "E 108"},     {{"C-F6"}, "", "E 109"},    {{"C-F10"}, "", "E 113"},
    {{"S-F5"}, "", "E 108"},     {{"S-F6"}, "", "E 109"},    {{"S-F10"}, "", "E 113"},
    {{"Escape", "F5"}, "", "E 108"}, {{"Escape", "F10"}, "", "E 113"}, {{"M-Tab"}, "", "E 15"},
    // Characters.
    {{"Escape"}, "", "C 27"},    {{"Enter"}, "", "C 13"},    {{"BSpace"}, "", "C 8"},
    {{"Tab"}, "", "C 9"},        {{"C-c"}, "", "C 3"},       {{}, "a", "C 97"},
    {{}, "\u00E9", "C 130"},     {{}, "\u00BD", "C 171"},
};

void ExpectKeys(TmuxSession& s) {
  int count = 0;
  for (const KeyCase& k : kKeys) {
    if (k.literal.empty())
      s.SendKeys(k.tmux_keys);
    else
      s.SendLiteral(k.literal);
    std::string expected = "N=" + std::to_string(++count) + " " + k.report + " ";
    std::string sent = k.literal.empty() ? k.tmux_keys.front() + (k.tmux_keys.size() > 1 ? " " + k.tmux_keys[1] : "")
                                         : "'" + k.literal + "'";
    ASSERT_TRUE(s.WaitForRow(12, expected)) << "sent " << sent << ", expected " << expected << s.Screen();
  }
}

struct TerminalType {
  std::string term;
  int height;
};

void PrintTo(const TerminalType& t, std::ostream* os) { *os << t.term << " 80x" << t.height; }

class KeysTest : public TerminalTest, public ::testing::WithParamInterface<TerminalType> {};

TEST_P(KeysTest, ArriveAsPcKeyCodes) {
  TmuxSession s({kKeyTest}, {.height = GetParam().height, .term = GetParam().term});
  ExpectReady(s);
  ExpectKeys(s);
  s.SendLiteral("Q");
  auto exit = s.WaitForExit();
  ASSERT_TRUE(exit) << s.Screen();
  EXPECT_EQ(exit->status, 0);
  EXPECT_TRUE(exit->settings_kept);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeysTest,
                         ::testing::Values(TerminalType{"xterm-256color", 25}, TerminalType{"xterm-256color", 24},
                                           TerminalType{"screen-256color", 25}, TerminalType{"tmux-256color", 24},
                                           TerminalType{"linux", 25}),
                         [](const auto& info) {
                           std::string name = info.param.term + "_" + std::to_string(info.param.height);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// --- Drawing ------------------------------------------------------------

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The rows pelm_keytest draws, as the terminal must show them.
void ExpectDrawing(const std::vector<std::string>& rows) {
  ASSERT_GE(rows.size(), 24u);
  const std::string house = "\u2302", shade = "\u2592", side = "\u2551", blank = " ";
  EXPECT_EQ(rows[0], house + Repeat(blank, 34) + "KEY TEST" + Repeat(blank, 36) + house);
  const std::string box_edge = blank + Repeat(shade, 20) + Repeat(blank, 8);
  const std::string box_side = blank + shade + Repeat(blank, 18) + shade + Repeat(blank, 8);
  EXPECT_EQ(rows[2], box_edge + "\u2554" + Repeat("\u2550", 20) + "\u2557");
  EXPECT_EQ(rows[3], box_side + side + Repeat(blank, 20) + side);
  EXPECT_EQ(rows[4], box_side + side + "  " + house + " house" + Repeat(blank, 11) + side);
  EXPECT_EQ(rows[7], box_edge + "\u255A" + Repeat("\u2550", 20) + "\u255D");
  // All 256 characters, 64 a row; code 0 shows as a blank.
  for (int r = 0; r < 4; ++r) {
    std::string codes;
    for (int c = 0; c < 64; ++c) codes.push_back(static_cast<char>(r * 64 + c));
    std::string expected = platform::Cp437ToUtf8(codes);
    expected.erase(expected.find_last_not_of(' ') + 1);
    EXPECT_EQ(rows[14 + r], expected) << "codes " << r * 64 << "-" << r * 64 + 63;
  }
  EXPECT_EQ(rows[15].substr(rows[15].size() - 4), "~" + house);                           // 126, 127
  EXPECT_EQ(rows[16].substr(rows[16].size() - 15), "\u2557\u255D\u255C\u255B\u2510");  // 187-191
  EXPECT_EQ(rows[23], "Q quits");
}

TEST_F(TerminalTest, DrawsCodePage437AsUnicodeAt80x25And80x24) {
  for (int height : {25, 24}) {
    TmuxSession s({kKeyTest}, {.height = height});
    ExpectReady(s);
    auto rows = s.Capture();
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(height));
    ExpectDrawing(rows);
    // The hidden cursor is parked at row 25 (row 24 when there is none).
    EXPECT_TRUE(s.WaitForFormat("#{cursor_flag} #{cursor_y} #{cursor_x}", "0 " + std::to_string(height - 1) + " 0"))
        << s.Format("#{cursor_flag} #{cursor_y} #{cursor_x}");
  }
}

TEST_F(TerminalTest, UsesTheTopLeftOfALargerTerminal) {
  TmuxSession s({kKeyTest}, {.width = 100, .height = 30});
  ExpectReady(s);
  auto rows = s.Capture();
  ExpectDrawing(rows);
  for (std::size_t r = 25; r < rows.size(); ++r) EXPECT_EQ(rows[r], "") << "row " << r + 1;
}

TEST_F(TerminalTest, WithoutUtf8TheLineDrawingSetAndAsciiStandIn) {
  TmuxSession s({kKeyTest}, {.lang = "C"});
  ExpectReady(s);
  auto styled = s.CaptureStyled();
  auto text = [&](int row, int col, int length) {
    std::string out;
    for (int c = col; c < col + length; ++c) out += styled.at(row - 1).at(c - 1).text;
    return out;
  };
  EXPECT_EQ(text(1, 1, 1), "*");  // the house has no line-drawing form
  EXPECT_EQ(text(3, 2, 3), "\u2592\u2592\u2592");
  EXPECT_EQ(text(3, 30, 3), "\u250C\u2500\u2500");  // double lines become single ones
  EXPECT_EQ(text(4, 30, 1), "\u2502");
  EXPECT_EQ(text(8, 49, 3), "\u2500\u2500\u2518");
  EXPECT_EQ(text(17, 1, 8), "Cueaaaac");
  // Without UTF-8 a byte with the eighth bit set is Alt (8-bit meta).
  s.SendBytes("\xE7");
  EXPECT_TRUE(s.WaitForRow(12, "N=1 E 34 ")) << s.Screen();
  s.SendKeys({"M-F5"});
  EXPECT_TRUE(s.WaitForRow(12, "N=2 E 108 ")) << s.Screen();
  s.SendKeys({"Escape"});
  EXPECT_TRUE(s.WaitForRow(12, "N=3 C 27 ")) << s.Screen();
}

// --- Colours ------------------------------------------------------------

struct ColourCase {
  std::string term;
  bool sixteen;  // bright colours of their own; else bright text is bold
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.term; }

class ColourTest : public TerminalTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourTest, PcPaletteInTerminalOrder) {
  // PC colour i as the terminal's colour number (ANSI order).
  const int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  TmuxSession s({kKeyTest}, {.term = GetParam().term});
  ExpectReady(s);
  auto rows = s.CaptureStyled();
  ASSERT_GE(rows.size(), 11u);
  for (int i = 0; i < 16; ++i) {
    const StyledCell& fg = rows[9][i];   // colour i on black
    const StyledCell& bg = rows[10][i];  // white (or black) on colour i
    int want = GetParam().sixteen ? kAnsi[i] : kAnsi[i] % 8;
    EXPECT_EQ(fg.fg, want) << "foreground " << i;
    EXPECT_EQ(fg.bold, !GetParam().sixteen && i >= 8) << "foreground " << i;
    EXPECT_EQ(fg.bg, 0) << "foreground " << i;
    EXPECT_EQ(bg.bg, want) << "background " << i;
    EXPECT_FALSE(bg.reverse) << "background " << i;
  }
  // The title bar: yellow on light red.
  EXPECT_EQ(rows[0][0].fg, GetParam().sixteen ? 11 : 3);
  EXPECT_EQ(rows[0][0].bg, GetParam().sixteen ? 9 : 1);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ColourTest,
                         ::testing::Values(ColourCase{"xterm-256color", true}, ColourCase{"tmux-256color", true},
                                           ColourCase{"xterm", false}, ColourCase{"linux", false}),
                         [](const auto& info) {
                           std::string name = info.param.term;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST_F(TerminalTest, AdapterIsMdaWithoutColours) {
  struct Case {
    std::string term;
    std::vector<std::string> env;
    std::string adapter;
  };
  const Case cases[] = {
      {"xterm-256color", {}, "VGA"},
      {"linux", {}, "VGA"},
      {"xterm-256color", {"NO_COLOR=1"}, "MDA"},
      {"xterm-mono", {}, "MDA"},
      {"vt100", {}, "MDA"},
  };
  for (const Case& c : cases) {
    TmuxSession s({kKeyTest}, {.term = c.term, .env = c.env});
    ExpectReady(s);
    EXPECT_TRUE(s.WaitForRow(22, "Adapter: " + c.adapter)) << c.term << s.Screen();
    if (c.adapter == "MDA") {
      // Drawn without colours: the box on bright white is reverse video.
      auto rows = s.CaptureStyled();
      EXPECT_TRUE(rows.at(2).at(1).reverse) << c.term;
      EXPECT_EQ(rows.at(2).at(1).bg, -1) << c.term;
    }
  }
}

// --- Size ---------------------------------------------------------------

TEST_F(TerminalTest, SmallerTerminalAsksToBeEnlargedUntilItIs) {
  TmuxSession s({kKeyTest}, {.width = 60, .height = 20});
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("Please enlarge the terminal")) << s.Screen();
  EXPECT_TRUE(s.WaitForText("(it is 60 x 20)")) << s.Screen();
  // Keys typed at a screen that cannot be seen are dropped. The program
  // has read F1 (ESC O P) before the terminal grows, so that it cannot
  // meet the key only at the new size.
  const long long read = s.ProgramBytesRead();
  ASSERT_GE(read, 0);
  s.SendKeys({"F1"});
  ASSERT_TRUE(s.WaitForProgramToRead(read + 3)) << s.ProgramBytesRead() - read;
  s.Resize(80, 25);
  ASSERT_TRUE(WaitForDrawing(s)) << s.Screen();
  ExpectDrawing(s.Capture());
  s.SendKeys({"F2"});
  EXPECT_TRUE(s.WaitForRow(12, "N=1 E 60 ")) << s.Screen();
  // Too narrow, though tall enough.
  s.Resize(79, 30);
  EXPECT_TRUE(s.WaitForText("(it is 79 x 30)")) << s.Screen();
  // Back to 80 x 24: everything again, row 25 left out.
  s.Resize(80, 24);
  ASSERT_TRUE(WaitForDrawing(s)) << s.Screen();
  ExpectDrawing(s.Capture());
  EXPECT_TRUE(s.WaitForRow(12, "N=1 E 60 ")) << s.Screen();
}

// --- Cursor and bell ----------------------------------------------------

TEST_F(TerminalTest, CursorShownAtItsCellAndHiddenAgain) {
  TmuxSession s({kKeyTest});
  ExpectReady(s);
  EXPECT_TRUE(s.WaitForFormat("#{cursor_flag}", "0"));
  s.SendLiteral("V");
  EXPECT_TRUE(s.WaitForFormat("#{cursor_flag} #{cursor_y} #{cursor_x}", "1 20 9")) << s.Screen();
  s.SendLiteral("v");
  EXPECT_TRUE(s.WaitForFormat("#{cursor_flag} #{cursor_y} #{cursor_x}", "0 24 0")) << s.Screen();
}

TEST_F(TerminalTest, BellRingsTheTerminalBell) {
  TmuxSession s({kKeyTest});
  ExpectReady(s);
  // tmux flags a bell only in a window that is not the current one.
  s.Tmux({"new-window", "-t", "e2e:1", "sleep 600"});
  EXPECT_EQ(s.Format("#{window_bell_flag}"), "0");
  s.SendLiteral("B");
  EXPECT_TRUE(s.WaitForFormat("#{window_bell_flag}", "1"));
}

// --- Bulk work ----------------------------------------------------------

TEST_F(TerminalTest, BulkWorkShowsProgressAndSeesTheNextKey) {
  TmuxSession s({kKeyTest});
  ExpectReady(s);
  s.SendLiteral("P");
  ASSERT_TRUE(s.WaitForRow(20, "busy ")) << s.Screen();
  std::string first = s.Capture().at(19);
  // The screen keeps coming up to date while the work only polls.
  EXPECT_TRUE(s.WaitUntil([&](const auto& rows) { return rows.size() > 19 && rows[19] != first; })) << s.Screen();
  s.SendKeys({"F2"});
  EXPECT_TRUE(s.WaitForRow(12, "N=2 E 60 ")) << s.Screen();
}

// --- Starting without a terminal -----------------------------------------

TEST_F(TerminalTest, RefusesWithoutATerminal) {
  // Standard input not a terminal: one line on standard error, status 1.
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    execl(kKeyTest.c_str(), kKeyTest.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  std::string message;
  char buf[256];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(message, "pelm_keytest: standard input is not a terminal\n");

  // In a terminal of a type that is unknown or cannot place the cursor.
  struct Case {
    std::string term, message;
  };
  for (const Case& c : {Case{"no-such-terminal", "unknown terminal type \"no-such-terminal\" (TERM)"},
                        Case{"dumb", "the terminal type \"dumb\" (TERM) cannot place the cursor"}}) {
    TmuxSession s({kKeyTest}, {.term = c.term});
    ASSERT_TRUE(s.Started()) << s.Error();
    auto exit = s.WaitForExit();
    ASSERT_TRUE(exit) << s.Screen();
    EXPECT_EQ(exit->status, 1) << c.term;
    EXPECT_TRUE(exit->settings_kept) << c.term;
    auto rows = s.Capture();
    EXPECT_EQ(rows.at(0), "pelm_keytest: " + c.message) << s.Screen();
    EXPECT_EQ(rows.at(1), "") << "one line only" << s.Screen();
  }
}

// --- Giving the terminal back ---------------------------------------------

// Everything a program writes to its terminal, from its start to its end,
// on a pseudo-terminal of 80 x 25 under TERM=xterm-256color; `keys` is
// typed once `ready` has been written.
std::string PtyTranscript(const std::string& ready, const std::string& keys) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(kKeyTest.c_str(), kKeyTest.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string out;
  bool typed = false;
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    // Nothing for a minute: given up (a failure guard, like the waits').
    if (poll(&fd, 1, static_cast<int>(kWaitLimit.count())) <= 0) break;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // the program has ended (EIO once the last writer is gone)
    out.append(buf, static_cast<std::size_t>(n));
    if (!typed && out.find(ready) != std::string::npos) {
      typed = true;
      ssize_t ignored = write(master, keys.data(), keys.size());
      (void)ignored;
    }
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

// xterm's "Alt sends Esc" (mode 1036) is asked for as the program starts,
// before the screen is first drawn, and its former setting put back after
// the full-screen mode is left at the end; nothing asks for it again later.
TEST_F(TerminalTest, TheXtermAltRequestGoesOutAtTheStartAndIsUndoneAtTheEnd) {
  const std::string out = PtyTranscript("N=0 waiting", "Q");
  const std::string ask = "\033[?1036s\033[?1036h", undo = "\033[?1036r";
  const std::string leave = "\033[?1049l";
  ASSERT_NE(out.find("done after 0 keys"), std::string::npos) << "the program did not end";
  const std::size_t asked = out.find(ask), undone = out.rfind(undo);
  ASSERT_NE(asked, std::string::npos);
  ASSERT_NE(undone, std::string::npos);
  EXPECT_EQ(out.find(ask, asked + 1), std::string::npos) << "asked twice";
  EXPECT_LT(asked, out.find("KEY TEST")) << "asked after the screen was drawn";
  EXPECT_GT(undone, out.rfind(leave));
  EXPECT_EQ(out.rfind("\033[?1036"), undone) << "a request after the undoing";
}

// After the program has ended: its status, the terminal's settings as they
// were, the cursor visible, the full-screen mode and keypad mode left.
void ExpectGivenBack(const TmuxSession& s, std::optional<int> status) {
  auto exit = s.WaitForExit();
  ASSERT_TRUE(exit) << s.Screen();
  if (status) {
    EXPECT_EQ(exit->status, *status);
  }
  EXPECT_TRUE(exit->settings_kept);
  EXPECT_EQ(s.Format("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}"), "0 1 0");
}

TEST_F(TerminalTest, TerminalGivenBackAtExit) {
  TmuxSession s({kKeyTest});
  ExpectReady(s);
  s.SendLiteral("Q");
  ExpectGivenBack(s, 0);
  EXPECT_TRUE(s.WaitForText("pelm_keytest: done after 0 keys")) << s.Screen();
}

TEST_F(TerminalTest, TerminationSignalsEndTheProgramThroughItsKeyWait) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    TmuxSession s({kKeyTest});
    ExpectReady(s);
    auto pid = s.ProgramPid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(kill(*pid, sig), 0);
    ExpectGivenBack(s, 128 + sig);
    EXPECT_TRUE(s.WaitForText("pelm_keytest: ended by signal " + std::to_string(sig))) << s.Screen();
  }
}

TEST_F(TerminalTest, TerminationDuringBulkWork) {
  TmuxSession s({kKeyTest});
  ExpectReady(s);
  s.SendLiteral("P");
  ASSERT_TRUE(s.WaitForRow(20, "busy ")) << s.Screen();
  auto pid = s.ProgramPid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(kill(*pid, SIGTERM), 0);
  ExpectGivenBack(s, 128 + SIGTERM);
}

// Every signal whose default action ends the process gives the terminal
// back first and then ends it as the default would (the shell sees 128 + n;
// a sanitizer may report a fault its own way). SIGXFSZ is ignored.
TEST_F(TerminalTest, EverySignalThatEndsTheProgramGivesTheTerminalBackFirst) {
  struct Case {
    int sig;
    bool sanitizers_report;  // a sanitizer's handler may end the program instead
  };
  const Case cases[] = {
      {SIGQUIT},   {SIGABRT},   {SIGTRAP}, {SIGSYS},   {SIGUSR1},  {SIGUSR2},
      {SIGALRM},   {SIGXCPU},   {SIGVTALRM}, {SIGPROF}, {SIGIO},    {SIGPWR},
      {SIGPIPE},   {SIGSTKFLT}, {SIGRTMIN}, {SIGRTMAX}, {SIGSEGV, true}, {SIGBUS, true},
      {SIGFPE, true}, {SIGILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("signal " + std::to_string(c.sig));
    TmuxSession s({kKeyTest});
    ExpectReady(s);
    auto pid = s.ProgramPid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(kill(*pid, c.sig), 0);
    ExpectGivenBack(s, c.sanitizers_report ? std::nullopt : std::optional<int>(128 + c.sig));
  }

  TmuxSession s({kKeyTest});
  ExpectReady(s);
  auto pid = s.ProgramPid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(kill(*pid, SIGXFSZ), 0);
  s.SendKeys({"F2"});
  ASSERT_TRUE(s.WaitForRow(12, "N=1 E 60 ")) << "the program goes on" << s.Screen();
  s.SendLiteral("Q");
  ExpectGivenBack(s, 0);
}

TEST_F(TerminalTest, TerminalGivenBackOnACrash) {
  // '!' aborts, '$' raises SIGSEGV. The status is whatever the crash makes
  // it (under a sanitizer, its report ends the program).
  for (const char* key : {"!", "$"}) {
    TmuxSession s({kKeyTest});
    ExpectReady(s);
    s.SendLiteral(key);
    ExpectGivenBack(s, std::nullopt);
  }
}

}  // namespace
}  // namespace pelm::e2e

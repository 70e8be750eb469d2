// The console on a real terminal, through ncursesw (terminal_console.h).
//
// ncurses only draws here: Flush writes the cells that changed since the
// last Flush into its screen, and ncurses sends the difference to the
// terminal. Keys are read from standard input directly and decoded by
// TerminalKeyDecoder, which sees every byte: so a lone Esc is told from a
// sequence after a few milliseconds without input, Alt arrives as an Esc
// prefix or as xterm's modifier parameter, and sequences that the terminal
// description does not list are still understood.
//
// The 25 x 80 screen sits at the top left of the terminal. 80 x 24 is
// enough: row 25 holds no text of the screens, only the parked cursor and
// the passing note of a commit that waits for a reader, and is then not
// shown. A smaller terminal shows a request to enlarge it instead, and keys
// typed meanwhile are dropped, since the screen they would act on cannot be
// seen.
#include "platform/terminal_console.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_signals.h"
#include "platform/terminal_terminfo.h"

namespace pelm::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// During bulk work the screen is brought up to date this often, and the
// keyboard looked at no more often than every kPollInterval.
constexpr milliseconds kFlushInterval{50};
constexpr milliseconds kPollInterval{1};
constexpr int kMinRows = 24;  // row 25 may be missing

// How long the rest of an escape sequence may take to arrive. ESCDELAY (in
// milliseconds, as ncurses reads it) lengthens it for slow links.
milliseconds EscapeDelay() {
  const char* text = std::getenv("ESCDELAY");
  if (text != nullptr && *text != '\0') {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end == '\0' && value >= 1 && value <= 10000) return milliseconds(value);
  }
  return milliseconds(25);
}

const char* Capability(const char* name) {
  char* s = tigetstr(name);
  return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

bool IsUtf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The terminal's line-drawing character standing in for a code page 437
// box-drawing, shade or block character; double lines become single ones.
chtype AlternateCharacter(std::uint8_t code) {
  switch (code) {
    case 176: case 177: case 178: return ACS_CKBOARD;
    case 219: return ACS_BLOCK;
    case 179: case 186: return ACS_VLINE;
    case 196: case 205: return ACS_HLINE;
    case 180: case 181: case 182: case 185: return ACS_RTEE;
    case 195: case 198: case 199: case 204: return ACS_LTEE;
    case 193: case 202: case 207: case 208: return ACS_BTEE;
    case 194: case 203: case 209: case 210: return ACS_TTEE;
    case 197: case 206: case 215: case 216: return ACS_PLUS;
    case 183: case 184: case 187: case 191: return ACS_URCORNER;
    case 188: case 189: case 190: case 217: return ACS_LRCORNER;
    case 192: case 200: case 211: case 212: return ACS_LLCORNER;
    case 201: case 213: case 214: case 218: return ACS_ULCORNER;
    default: return 0;
  }
}

// The keys a terminal description may name, and what they are on the PC.
struct TerminfoKey {
  const char* capability;
  Key key;
};
const TerminfoKey kTerminfoKeys[] = {
    {"kf1", keys::F(1)},   {"kf2", keys::F(2)},   {"kf3", keys::F(3)},     {"kf4", keys::F(4)},
    {"kf5", keys::F(5)},   {"kf6", keys::F(6)},   {"kf7", keys::F(7)},     {"kf8", keys::F(8)},
    {"kf9", keys::F(9)},   {"kf10", keys::F(10)}, {"kf11", Key::Ext(133)}, {"kf12", Key::Ext(134)},
    {"kcuu1", keys::Up},   {"kcud1", keys::Down}, {"kcub1", keys::Left},   {"kcuf1", keys::Right},
    {"khome", keys::Home}, {"kend", keys::End},   {"kpp", keys::PgUp},     {"knp", keys::PgDn},
    {"kich1", keys::Ins},  {"kdch1", keys::Del},  {"kcbt", keys::ShiftTab}, {"kbs", keys::Backspace},
    {"kent", keys::Enter}, {"ka1", keys::Home},   {"ka3", keys::PgUp},     {"kc1", keys::End},
    {"kc3", keys::PgDn},
};

// Bytes straight to the terminal, past every buffer.
void WriteToTerminal(const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

class TerminalConsole;
TerminalConsole* g_active = nullptr;

class TerminalConsole final : public Console {
 public:
  TerminalConsole(SCREEN* screen, const termios& shell_mode, const std::string& term);
  ~TerminalConsole() override { Close(); }

  bool HasColour() const override { return has_colour_; }
  void Flush() override;

  // Gives the terminal back as it was found. Safe to call more than once.
  void Close();

 protected:
  void RingBell() override { beep(); }
  Key ReadKey() override;
  std::optional<Key> TryReadKey() override;

 private:
  struct Rendition {
    attr_t attrs = A_NORMAL;
    short pair = 0;
  };
  struct Glyph {
    wchar_t wide = L' ';
    chtype narrow = ' ';
  };

  void BuildGlyphs();
  Rendition RenditionOf(std::uint8_t attr);
  short PairFor(short fg, short bg);
  void DrawCell(int row, int col, Cell cell);
  void ShowEnlargeRequest(int height, int width);
  bool Fits() const;
  void UpdateRestoreSequence();

  // Throws TerminationRequest once a termination signal has arrived (or the
  // terminal has gone away); applies a resize or a return from a stop.
  void TakeSignals();
  void ApplyNewSize();
  // Waits up to `timeout_ms` (-1: for ever) for input or a signal and reads
  // what input there is.
  void Wait(int timeout_ms);
  // The next key from the bytes read so far, if they make one.
  std::optional<Key> NextKey();

  SCREEN* screen_;
  termios shell_mode_;
  bool closed_ = false;
  bool utf8_;
  bool has_colour_ = false;
  bool colour_ = false;  // drawing in colours (the terminal has them, NO_COLOR unset)
  bool colours16_ = false;
  std::string xterm_restore_;

  Glyph glyphs_[256];
  bool rendition_known_[256] = {};
  Rendition renditions_[256];
  short pairs_[16][16];
  int next_pair_ = 1;

  Cell shown_[kRows][kCols];
  bool shown_valid_ = false;
  int cursor_mode_ = -1;
  bool showing_request_ = false;
  int request_height_ = 0, request_width_ = 0;

  TerminalKeyDecoder decoder_;
  milliseconds escape_delay_;
  std::string input_;
  bool lost_ = false;
  SteadyClock::time_point last_input_{};
  SteadyClock::time_point last_poll_{};
  SteadyClock::time_point last_flush_{};
};

void CloseAtExit() {
  if (g_active != nullptr) g_active->Close();
}

TerminalConsole::TerminalConsole(SCREEN* screen, const termios& shell_mode, const std::string& term)
    : screen_(screen), shell_mode_(shell_mode), utf8_(IsUtf8Locale()), decoder_(utf8_),
      escape_delay_(EscapeDelay()) {
  g_active = this;
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(CloseAtExit);
    at_exit_registered = true;
  }

  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);    // the cursor keys in the mode the description lists
  typeahead(-1);           // never leave a screen update half done for pending keys
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  curs_set(0);

  // Raw input of all eight bits: no CR to LF, no flow control, no signals
  // from keys (Ctrl+C is character 3).
  termios mode;
  if (tcgetattr(STDIN_FILENO, &mode) == 0) {
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  }
  def_prog_mode();

  // xterm sends Alt as an Esc prefix only when asked (otherwise it sets the
  // eighth bit, which a UTF-8 terminal turns into an accented letter). The
  // former setting is saved and put back at the end. The request goes
  // straight to the terminal: written through the C library's buffer of
  // standard output, which ncurses does not use, it would arrive only at
  // the exit, after the setting was put back.
  if (term.rfind("xterm", 0) == 0) {
    WriteToTerminal("\033[?1036s\033[?1036h");
    xterm_restore_ = "\033[?1036r";
  }

  has_colour_ = has_colors();
  const char* no_colour = std::getenv("NO_COLOR");
  bool colour_wanted = no_colour == nullptr || *no_colour == '\0';
  colour_ = has_colour_ && colour_wanted && start_color() == OK;
  colours16_ = colour_ && COLORS >= 16;
  for (auto& row : pairs_) std::fill(std::begin(row), std::end(row), static_cast<short>(-1));

  for (const TerminfoKey& k : kTerminfoKeys)
    if (const char* seq = Capability(k.capability)) decoder_.AddSequence(seq, k.key);

  BuildGlyphs();
  UpdateRestoreSequence();
  Flush();
}

void TerminalConsole::BuildGlyphs() {
  for (int code = 0; code < 256; ++code) {
    auto c = static_cast<std::uint8_t>(code);
    Glyph& g = glyphs_[code];
    char ascii = Cp437ToAscii(c);
    g.narrow = static_cast<unsigned char>(ascii);
    if (chtype acs = AlternateCharacter(c)) g.narrow = acs;
    // A character the locale would show wider than one cell would shift
    // the rest of the row: such a character is shown in ASCII.
    auto wide = static_cast<wchar_t>(Cp437ToUnicode(c));
    g.wide = wcwidth(wide) == 1 ? wide : static_cast<wchar_t>(ascii);
  }
}

short TerminalConsole::PairFor(short fg, short bg) {
  short& pair = pairs_[fg][bg];
  if (pair < 0) {
    // Pairs are made as colours are first used; a terminal with fewer
    // pairs than the program uses shows the rest in its default colours.
    pair = 0;
    if (next_pair_ < COLOR_PAIRS && init_pair(static_cast<short>(next_pair_), fg, bg) == OK)
      pair = static_cast<short>(next_pair_++);
  }
  return pair;
}

TerminalConsole::Rendition TerminalConsole::RenditionOf(std::uint8_t attr) {
  if (rendition_known_[attr]) return renditions_[attr];
  const int fg = attr & 15, bg = attr >> 4;
  Rendition r;
  if (!colour_) {
    // Without colours: a light background is reverse video, bright text
    // on a dark one is bold.
    bool light = bg == 7 || bg == 15;
    if (light) r.attrs |= A_REVERSE;
    if (!light && fg >= 8) r.attrs |= A_BOLD;
  } else {
    // PC order (black, blue, green, cyan, red, magenta, brown, white) to
    // curses order (black, red, green, yellow, blue, magenta, cyan, white).
    static constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    auto f = kCursesColour[fg & 7], b = kCursesColour[bg & 7];
    if (colours16_) {
      if (fg >= 8) f = static_cast<short>(f + 8);
      if (bg >= 8) b = static_cast<short>(b + 8);
    } else if (fg >= 8) {
      r.attrs |= A_BOLD;  // eight colours: bright text is bold, a bright background its dim colour
    }
    r.pair = PairFor(f, b);
  }
  rendition_known_[attr] = true;
  renditions_[attr] = r;
  return r;
}

void TerminalConsole::DrawCell(int row, int col, Cell cell) {
  Rendition r = RenditionOf(cell.attr);
  const Glyph& g = glyphs_[cell.ch];
  // The bottom right cell of the terminal reports an error (the cursor
  // cannot move past it) although the character is placed: ignored.
  if (utf8_) {
    wchar_t text[2] = {g.wide, L'\0'};
    cchar_t cc;
    setcchar(&cc, text, r.attrs, r.pair, nullptr);
    mvwadd_wch(stdscr, row - 1, col - 1, &cc);
  } else {
    wattr_set(stdscr, r.attrs, r.pair, nullptr);
    mvwaddch(stdscr, row - 1, col - 1, g.narrow);
    wattr_set(stdscr, A_NORMAL, 0, nullptr);
  }
}

bool TerminalConsole::Fits() const {
  int h, w;
  getmaxyx(stdscr, h, w);
  return h >= kMinRows && w >= kCols;
}

void TerminalConsole::ShowEnlargeRequest(int height, int width) {
  if (showing_request_ && request_height_ == height && request_width_ == width) return;
  showing_request_ = true;
  request_height_ = height;
  request_width_ = width;
  shown_valid_ = false;
  const std::string lines[] = {
      "Please enlarge the terminal",
      "to at least 80 x 24 characters",
      "(it is " + std::to_string(width) + " x " + std::to_string(height) + ").",
  };
  werase(stdscr);
  int row = 0;
  for (const std::string& line : lines)
    if (row < height) mvwaddnstr(stdscr, row++, 0, line.c_str(), width);
  curs_set(0);
  cursor_mode_ = 0;
  wmove(stdscr, 0, 0);
  wrefresh(stdscr);
}

void TerminalConsole::Flush() {
  if (closed_) return;
  last_flush_ = SteadyClock::now();
  int height, width;
  getmaxyx(stdscr, height, width);
  if (height < kMinRows || width < kCols) {
    ShowEnlargeRequest(height, width);
    return;
  }
  if (showing_request_) {
    showing_request_ = false;
    werase(stdscr);
  }
  const int rows = std::min(height, kRows);
  const Cell* cells = Cells();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const Cell& cell = cells[r * kCols + c];
      if (shown_valid_ && shown_[r][c] == cell) continue;
      DrawCell(r + 1, c + 1, cell);
      shown_[r][c] = cell;
    }
  }
  shown_valid_ = true;

  // The cursor: a thin one (scan lines of less than half the cell) or a
  // block, where the terminal can tell them apart; hidden, it is parked at
  // row 25, column 1 (row 24 when row 25 is not shown).
  const bool visible = CursorVisible() && CursorRow() <= rows;
  const int mode = !visible ? 0 : (CursorEnd() - CursorStart() >= 3 ? 2 : 1);
  if (mode != cursor_mode_) {
    if (curs_set(mode) == ERR && mode == 2) curs_set(1);
    cursor_mode_ = mode;
  }
  if (visible)
    wmove(stdscr, CursorRow() - 1, CursorCol() - 1);
  else
    wmove(stdscr, rows - 1, 0);
  wrefresh(stdscr);
}

void TerminalConsole::UpdateRestoreSequence() {
  // CAN first: it ends any sequence the terminal may be in the middle of.
  std::string s = "\030";
  for (const char* name : {"sgr0", "cnorm", "rmkx"})
    if (const char* cap = Capability(name)) s += cap;
  if (const char* cup = Capability("cup")) {
    int height, width;
    getmaxyx(stdscr, height, width);
    (void)width;
    if (const char* move = tiparm(cup, std::max(height, 1) - 1, 0)) s += move;
  }
  if (const char* cap = Capability("rmcup")) s += cap;
  s += xterm_restore_;
  terminal_signals::SetRestoreSequence(s);
}

void TerminalConsole::Close() {
  if (closed_) return;
  closed_ = true;
  endwin();
  WriteToTerminal(xterm_restore_);
  delscreen(screen_);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &shell_mode_);
  terminal_signals::Uninstall();
  if (g_active == this) g_active = nullptr;
}

void TerminalConsole::ApplyNewSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  werase(stdscr);
  clearok(curscr, TRUE);
  shown_valid_ = false;
  showing_request_ = false;
  cursor_mode_ = -1;
  UpdateRestoreSequence();
  Flush();
}

void TerminalConsole::TakeSignals() {
  if (int sig = terminal_signals::TerminationSignal()) throw TerminationRequest(sig);
  if (lost_) throw TerminationRequest(SIGHUP);
  bool resized = terminal_signals::TakeResize();
  if (terminal_signals::TakeContinue()) {
    // Back from a stop: the shell may have changed the terminal meanwhile.
    reset_prog_mode();
    resized = true;
  }
  if (resized) {
    // Keys typed while the screen could not be seen are dropped, also those
    // still waiting when the terminal grows: a key and the resize may arrive
    // in one wake-up, and the key would otherwise act on the screen that the
    // user has not seen yet. Curses still holds the old size here.
    if (!Fits()) {
      input_.clear();
      tcflush(STDIN_FILENO, TCIFLUSH);
    }
    ApplyNewSize();
  }
}

void TerminalConsole::Wait(int timeout_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_signals::WakeFd(), POLLIN, 0}};
  int ready = poll(fds, 2, timeout_ms);
  if (ready <= 0) return;  // timed out, or interrupted by a signal
  if (fds[1].revents != 0) terminal_signals::Drain();
  if (fds[0].revents != 0) {
    char buf[512];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      input_.append(buf, static_cast<std::size_t>(n));
      last_input_ = SteadyClock::now();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      lost_ = true;  // the terminal has gone away: as good as a hang-up
    }
  }
}

std::optional<Key> TerminalConsole::NextKey() {
  while (!input_.empty()) {
    bool more = SteadyClock::now() - last_input_ < escape_delay_;
    TerminalKeyDecoder::Result r = decoder_.Decode(input_, more);
    if (r.outcome == TerminalKeyDecoder::Outcome::kNeedMore) return std::nullopt;
    input_.erase(0, std::max<std::size_t>(r.length, 1));
    if (r.outcome == TerminalKeyDecoder::Outcome::kKey) return r.key;
  }
  return std::nullopt;
}

Key TerminalConsole::ReadKey() {
  for (;;) {
    TakeSignals();
    if (auto key = NextKey()) {
      if (Fits()) return *key;
      continue;
    }
    int timeout = -1;
    if (!input_.empty()) {
      // The start of a sequence: wait for its rest, but not beyond the delay.
      auto left = escape_delay_ - std::chrono::duration_cast<milliseconds>(SteadyClock::now() - last_input_);
      timeout = static_cast<int>(std::max<long long>(left.count(), 1));
    }
    Wait(timeout);
  }
}

std::optional<Key> TerminalConsole::TryReadKey() {
  TakeSignals();
  auto now = SteadyClock::now();
  if (now - last_poll_ >= kPollInterval) {
    last_poll_ = now;
    Wait(0);
    TakeSignals();
  }
  if (now - last_flush_ >= kFlushInterval) Flush();
  auto key = NextKey();
  if (key && !Fits()) return std::nullopt;
  return key;
}

}  // namespace

std::unique_ptr<Console> OpenTerminalConsole(std::string& why_not) {
  if (g_active != nullptr) {
    why_not = "the terminal is already in use";
    return nullptr;
  }
  std::setlocale(LC_ALL, "");
  if (!isatty(STDIN_FILENO)) {
    why_not = "standard input is not a terminal";
    return nullptr;
  }
  if (!isatty(STDOUT_FILENO)) {
    why_not = "standard output is not a terminal";
    return nullptr;
  }
  const char* term_env = std::getenv("TERM");
  std::string term = term_env != nullptr ? term_env : "";
  if (term.empty()) {
    why_not = "the terminal type is not set (TERM is empty)";
    return nullptr;
  }
  if (!CheckTerminalType(term, why_not)) return nullptr;
  termios shell_mode;
  if (tcgetattr(STDIN_FILENO, &shell_mode) != 0) {
    why_not = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }
  // The handlers go in first: ncurses then leaves SIGINT, SIGTERM and
  // SIGWINCH to us instead of installing its own.
  if (!terminal_signals::Install(shell_mode, why_not)) return nullptr;
  use_tioctl(TRUE);  // the size from the terminal, not from LINES / COLUMNS
  SCREEN* screen = newterm(term.c_str(), stdout, stdin);
  if (screen == nullptr) {
    terminal_signals::Uninstall();
    tcsetattr(STDIN_FILENO, TCSANOW, &shell_mode);
    why_not = "cannot start the terminal \"" + term + "\" (TERM)";
    return nullptr;
  }
  set_term(screen);
  return std::make_unique<TerminalConsole>(screen, shell_mode, term);
}

}  // namespace pelm::platform

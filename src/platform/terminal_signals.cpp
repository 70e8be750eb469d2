// Signal handling of the terminal console (see terminal_signals.h).
#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pelm::platform::terminal_signals {
namespace {

constexpr int kTermination[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kNoted[] = {SIGWINCH, SIGCONT};
// Faults of the processor: when the kernel raised one, it comes again as
// soon as the handler returns.
constexpr int kFault[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Every other signal whose default action ends the process (the real-time
// signals, SIGRTMIN to SIGRTMAX, too).
constexpr int kEnding[] = {SIGABRT, SIGQUIT,  SIGTRAP,   SIGSYS,  SIGUSR1,   SIGUSR2,  SIGALRM,
                           SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGPIPE, SIGSTKFLT};

// Calls `f` for every signal given back the terminal on its way to the
// default action.
template <class F>
void ForEachEnding(F f) {
  for (int sig : kFault) f(sig);
  for (int sig : kEnding) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

volatile sig_atomic_t g_termination = 0;
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_continue = 0;
volatile sig_atomic_t g_restored = 0;
bool g_installed = false;

int g_wake[2] = {-1, -1};
termios g_shell_mode;
char g_restore[1024];
volatile sig_atomic_t g_restore_length = 0;
struct sigaction g_previous[NSIG];

void Wake() {
  int saved = errno;
  if (g_wake[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(g_wake[1], &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

// Async-signal-safe: write and tcsetattr only, and only once.
void EmergencyRestore() {
  if (g_restored) return;
  g_restored = 1;
  int saved = errno;
  const char* p = g_restore;
  ssize_t left = g_restore_length;
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= n;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &g_shell_mode);
  errno = saved;
}

void OnTermination(int sig) {
  if (g_termination != 0) {
    // The program did not get round to ending after the first request.
    EmergencyRestore();
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  g_termination = sig;
  Wake();
}

void OnNoted(int sig) {
  if (sig == SIGWINCH) g_resize = 1;
  if (sig == SIGCONT) g_continue = 1;
  Wake();
}

bool IsFault(int sig) {
  for (int fault : kFault) {
    if (sig == fault) return true;
  }
  return false;
}

void OnEnding(int sig, siginfo_t* info, void*) {
  EmergencyRestore();
  sigaction(sig, &g_previous[sig], nullptr);
  // A fault raised by the processor repeats when the handler returns and
  // then meets its former handler (a sanitizer's, or the default action);
  // every other signal is sent once more, to take its former course when
  // the handler returns.
  bool repeats = IsFault(sig) && info != nullptr && info->si_code > 0;
  if (!repeats) raise(sig);
}

void Catch(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, &g_previous[sig]);
}

}  // namespace

bool Install(const termios& shell_mode, std::string& why_not) {
  if (g_installed) return true;
  if (pipe(g_wake) != 0) {
    why_not = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  for (int fd : g_wake) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  g_shell_mode = shell_mode;
  g_termination = 0;
  g_resize = 0;
  g_continue = 0;
  g_restored = 0;
  for (int sig : kTermination) Catch(sig, OnTermination);
  for (int sig : kNoted) Catch(sig, OnNoted);
  ForEachEnding([](int sig) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnEnding;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;
    sigaction(sig, &sa, &g_previous[sig]);
  });
  // A write past the limit of a file's size then fails (EFBIG), and the
  // program ends through its failure instead of being killed.
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &g_previous[SIGXFSZ]);
  g_installed = true;
  return true;
}

void Uninstall() {
  if (!g_installed) return;
  for (int sig : kTermination) sigaction(sig, &g_previous[sig], nullptr);
  for (int sig : kNoted) sigaction(sig, &g_previous[sig], nullptr);
  ForEachEnding([](int sig) { sigaction(sig, &g_previous[sig], nullptr); });
  sigaction(SIGXFSZ, &g_previous[SIGXFSZ], nullptr);
  for (int& fd : g_wake) {
    close(fd);
    fd = -1;
  }
  g_installed = false;
}

void SetRestoreSequence(const std::string& bytes) {
  // Block the signals that give the terminal back while the buffer
  // changes, so that a handler never writes half of an old and half of a
  // new sequence.
  sigset_t block, old;
  sigemptyset(&block);
  ForEachEnding([&](int sig) { sigaddset(&block, sig); });
  for (int sig : kTermination) sigaddset(&block, sig);
  sigprocmask(SIG_BLOCK, &block, &old);
  std::size_t n = bytes.size() < sizeof g_restore ? bytes.size() : sizeof g_restore;
  std::memcpy(g_restore, bytes.data(), n);
  g_restore_length = static_cast<sig_atomic_t>(n);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

int WakeFd() { return g_wake[0]; }

void Drain() {
  char buf[64];
  while (g_wake[0] >= 0 && read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

int TerminationSignal() { return g_termination; }

bool TakeResize() {
  if (!g_resize) return false;
  g_resize = 0;
  return true;
}

bool TakeContinue() {
  if (!g_continue) return false;
  g_continue = 0;
  return true;
}

}  // namespace pelm::platform::terminal_signals

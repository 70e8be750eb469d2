// The signals that matter while the terminal console is open.
//
//   SIGINT, SIGTERM, SIGHUP  are noted, not obeyed on the spot: the key wait
//                            then raises TerminationRequest so that the
//                            program closes its files on the way out. A
//                            second one while the first is still pending
//                            gives the terminal back and ends the process.
//   SIGWINCH, SIGCONT        are noted for the console to redraw.
//   SIGXFSZ                  is ignored: a write past the limit of a file's
//                            size fails (EFBIG) and the program ends through
//                            that failure.
//   every other signal whose default action ends the process
//                            (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
//                            SIGQUIT, SIGTRAP, SIGSYS, SIGUSR1, SIGUSR2,
//                            SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
//                            SIGPWR, SIGPIPE, SIGSTKFLT, SIGRTMIN-SIGRTMAX)
//                            gives the terminal back (only async-signal-safe
//                            calls: write and tcsetattr) and then takes its
//                            former course, so that a crash is still
//                            reported and the process ends as it would have.
//
// Every noted signal also makes WakeFd() readable, so that a wait in poll()
// wakes up.
#pragma once

#include <termios.h>

#include <string>

namespace pelm::platform::terminal_signals {

// Installs the handlers; `shell_mode` is the terminal mode to put back on a
// crash. False (with the reason) when the wake-up pipe cannot be made.
bool Install(const termios& shell_mode, std::string& why_not);
// Puts back the handlers that were there before Install.
void Uninstall();

// What a crash writes to the terminal before it restores `shell_mode`:
// the terminal's own sequences to reset colours, show the cursor and leave
// the full-screen mode. Safe to call at any time.
void SetRestoreSequence(const std::string& bytes);

// Readable while a noted signal has not been taken; Drain() empties it.
int WakeFd();
void Drain();

// The termination signal that arrived (0 when none). It stays set.
int TerminationSignal();
// True once for each arrival of SIGWINCH / SIGCONT since the last call.
bool TakeResize();
bool TakeContinue();

}  // namespace pelm::platform::terminal_signals

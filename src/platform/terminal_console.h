// The console on a real terminal, through ncursesw.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "platform/console.h"

namespace pelm::platform {

// Raised out of a key wait (or a look at the keyboard) once SIGTERM, SIGHUP
// or SIGINT has arrived, so that the program closes its files and gives the
// terminal back on the way out. It is not a program error: screens that
// trap failures never catch it.
class TerminationRequest : public std::exception {
 public:
  explicit TerminationRequest(int signal) : signal_(signal) {}
  int signal() const { return signal_; }
  const char* what() const noexcept override { return "terminated by a signal"; }

 private:
  int signal_;
};

// Takes over the terminal on standard input and output. When there is no
// usable terminal (standard input or output not a terminal, or an unknown
// TERM) it returns nullptr and says why in `why_not`. The terminal is given
// back when the console is destroyed, and also at exit, on SIGINT, SIGTERM,
// SIGHUP and on a crash.
std::unique_ptr<Console> OpenTerminalConsole(std::string& why_not);

}  // namespace pelm::platform

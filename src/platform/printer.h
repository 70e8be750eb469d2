// The printer device "LPT1:". Each print job - one report, from its opening
// to its closing - goes to the printer as plain text: UTF-8, or the set
// PELM_CHARSET names ("CP437" for a PC printer that takes the records' own
// bytes; see charset.h), with the line ends and form feeds of the report.
//
// Where a job goes. By default it is appended to the file LPT1.PRN in the
// working directory (found without regard to letter case). LPT1.PRN is
// never written through a symbolic link, except one to a character device
// (a printer port such as /dev/usb/lp0, or /dev/null): a link to anything
// else, a link that leads nowhere or a named pipe is a printer failure.
// The environment
// variable PELM_PRINTER may name another file, appended to the same way, or,
// when it begins with "|", a command that receives the job on its standard
// input: "|lp" hands every report to the print queue. The settings file's
// printer does the same where PELM_PRINTER is unset or empty, and its
// charset stands in for PELM_CHARSET likewise. The command is run
// with /bin/sh -c when the job opens, its output and error output go to
// /dev/null (they would write over the program's screen), and the job is
// never part of its command line.
//
// Failures. A printer that cannot be opened or written, or a command that
// cannot be started or ends with an error status, is a printer failure: a
// platform::ProgramError whose device is "LPT1:". What was written before a
// failure stays written; nothing is retried. A job that failed or was
// abandoned is finished off quietly when it goes (its command is waited
// for), so the next job starts afresh.
#pragma once

#include <sys/types.h>

#include <signal.h>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/charset.h"
#include "platform/settings.h"

namespace pelm::platform {

inline constexpr const char* kPrinterDevice = "LPT1:";
inline constexpr const char* kPrinterFile = "LPT1.PRN";
inline constexpr const char* kPrinterVariable = "PELM_PRINTER";
inline constexpr char kFormFeed = 12;

class PrintJob {
 public:
  // Opens the printer the environment names, else the one `settings`
  // (the settings file's) name; throws ProgramError("LPT1:", cause) when
  // it cannot (PELM_CHARSET naming no known set included).
  explicit PrintJob(const Settings& settings = Settings{});
  // Closes without reporting; call Close to hear of a failure.
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Where the job goes, in words ("the file LPT1.PRN", "the command lp").
  const std::string& destination() const { return destination_; }

  // Record text (code page 437), converted for the printer.
  void Write(std::string_view text);
  // The line, then a carriage return and a line feed.
  void WriteLine(std::string_view line);
  // Character 12 alone: the printer starts a new page.
  void FormFeed();
  // Sends what is buffered and ends the job; throws when the data did not
  // reach the printer or the command reported an error. Closing twice does
  // nothing.
  void Close();

 private:
  [[noreturn]] void Fail(const std::string& cause);
  void OpenFile(const std::string& name);
  // LPT1.PRN: a file, a device, or a link to a device.
  void OpenPort(const std::string& name);
  void OpenCommand(const std::string& command);
  // Ends the job: closes the stream, waits for the command. Returns the
  // cause of a failure, or an empty text.
  std::string Finish();

  std::string destination_;
  std::unique_ptr<OutputEncoder> encoder_;
  std::string encoded_;  // its last text
  std::FILE* out_ = nullptr;
  pid_t child_ = -1;
  bool pipe_signal_saved_ = false;
  struct sigaction previous_pipe_action_ {};
};

}  // namespace pelm::platform

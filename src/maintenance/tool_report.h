// The results of the engine's tools, handed to pelmutl, and what pelmutl
// makes of them.
//
// The batch discards the tools' output (">nul"), so a tool run by pelmutl
// tells its result another way: pelmutl makes a file that no name reaches
// (its report channel), hands its descriptor on to the tools it runs - as
// it hands on the directory's lock - and names it in PELM_TOOL_REPORT. A
// tool that finds the variable naming such a descriptor writes its result
// there as one line, "<outcome> TAB <file> TAB <text>", and nothing to
// standard output or standard error; run by hand, it writes the result on
// standard output and a failure on standard error, as before.
//
// After the batch, pelmutl says on standard error, in one line for each
// file the tools worked on, what became of it: "Names.MDB: sound", what
// the repair did, or which tool failed and why. Its exit status is 1 when a
// tool failed or could not be run (even when records were lost too), else
// 3 when a record could not be recovered whole, else 0.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelm::maintenance {

inline constexpr const char* kToolReportVariable = "PELM_TOOL_REPORT";

// The exit status of a tool, and of pelmutl, when a record was given back
// only in part or lost.
inline constexpr int kNotWhole = 3;

struct ToolReport {
  enum class Outcome { kSound, kRebuilt, kPacked, kFailed };
  Outcome outcome = Outcome::kFailed;
  std::string file;  // the file's name as it exists
  std::string text;  // what was done, or why it failed, without the file's name before it
};

std::string EncodeToolReport(const ToolReport& report);
// The report of one line written by EncodeToolReport; nothing for any
// other text.
std::optional<ToolReport> DecodeToolReport(std::string_view line);

// Writes the report to the descriptor PELM_TOOL_REPORT names; false when
// the variable names none (the tool runs by hand), and then nothing is
// written.
bool SendToolReport(const ToolReport& report);

// pelmutl's end of the channel.
class ToolReportChannel {
 public:
  // Throws platform::ProgramError when no such file can be made.
  ToolReportChannel();
  ~ToolReportChannel();
  ToolReportChannel(const ToolReportChannel&) = delete;
  ToolReportChannel& operator=(const ToolReportChannel&) = delete;

  // Passes the channel on to the programs started from now on.
  void HandOn();
  // What the tools wrote since the last call.
  std::string TakeNew();

 private:
  int fd_ = -1;
  off_t taken_ = 0;
};

// One tool the batch ran (or tried to).
struct ToolRun {
  std::string tool;       // "proisamd", "isamrepr" or "isampack"
  std::string argument;   // the file named, "" for the driver
  bool found = true;      // false: the tool is nowhere to be found
  int status = -1;        // its exit status, 128 + the signal that ended it, -1 when it could not be started
  std::string report;     // what it wrote to the channel
};

struct BatchOutcome {
  std::vector<std::string> lines;  // one for each file, in the batch's order
  int status = 0;
};

// The lines and the exit status pelmutl ends with, from the tools' runs.
BatchOutcome SummarizeRuns(const std::vector<ToolRun>& runs);

}  // namespace pelm::maintenance

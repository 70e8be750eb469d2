// The tools' report channel, and pelmutl's lines from what came through it.
#include "maintenance/tool_report.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/error.h"
#include "platform/files.h"

namespace pelm::maintenance {
namespace {

// The order must match ToolReport::Outcome: encoding indexes this table by the enum's value, and
// decoding casts the index back, so "packed" at index 2 is kPacked. A new outcome needs its word
// here and a higher bound in the loop of DecodeToolReport.
constexpr const char* kOutcomes[] = {"sound", "rebuilt", "packed", "failed"};

// A text as one field of the line: control characters (a tab or a line
// break in a name or a message) become "?".
std::string Field(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters;
    // the cast keeps UTF-8 names intact.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  return out;
}

// A write may take only part of the text, so each round goes on from `done`. A return of 0 counts
// as failure, or the loop might never end.
bool WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// How a run that said nothing of itself ended.
std::string Ending(const ToolRun& run) {
  if (!run.found) return run.tool + " cannot be found";
  if (run.status < 0) return run.tool + " could not be started";
  if (run.status > 128) return run.tool + " was stopped by signal " + std::to_string(run.status - 128);
  return run.tool + " ended with status " + std::to_string(run.status) + " and no result";
}

}  // namespace

std::string EncodeToolReport(const ToolReport& report) {
  return std::string(kOutcomes[static_cast<int>(report.outcome)]) + "\t" + Field(report.file) + "\t" +
         Field(report.text) + "\n";
}

std::optional<ToolReport> DecodeToolReport(std::string_view line) {
  // Only one line end is taken off. Two reports in one text thus keep a line break inside and are
  // refused below.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  const std::size_t first = line.find('\t');
  // In "sound\tNames.MDB\tok" the tabs are at 5 and 15, so the file is the 9 characters from 6.
  // Further tabs would stay in the text.
  const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
  if (second == std::string_view::npos || line.find('\n') != std::string_view::npos) return std::nullopt;
  ToolReport report;
  bool known = false;
  for (int i = 0; i < 4; ++i) {
    if (line.substr(0, first) == kOutcomes[i]) {
      report.outcome = static_cast<ToolReport::Outcome>(i);
      known = true;
    }
  }
  if (!known) return std::nullopt;
  report.file = std::string(line.substr(first + 1, second - first - 1));
  report.text = std::string(line.substr(second + 1));
  return report;
}

bool SendToolReport(const ToolReport& report) {
  const char* text = std::getenv(kToolReportVariable);
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  if (*end != '\0' || fd < 0 || fd > INT_MAX) return false;
  struct stat st;
  const int flags = ::fcntl(static_cast<int>(fd), F_GETFL);
  // The variable may outlive the descriptor it names, or the number may now belong to something
  // else, so only an open, writable, regular file is accepted.
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || ::fstat(static_cast<int>(fd), &st) != 0 ||
      !S_ISREG(st.st_mode)) {
    return false;
  }
  return WriteAll(static_cast<int>(fd), EncodeToolReport(report));
}

ToolReportChannel::ToolReportChannel() {
  fd_ = ::memfd_create("pelmutl-report", MFD_CLOEXEC);
  // Without memory files, an unnamed file of the temporary directory.
  if (fd_ < 0) fd_ = ::open(P_tmpdir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    throw platform::ProgramError(P_tmpdir, std::string("no file for the tools' results can be made (") +
                                               std::strerror(errno) + ")");
  }
}

ToolReportChannel::~ToolReportChannel() { ::close(fd_); }

// Both steps are needed: without close-on-exec the descriptor survives exec under the same number,
// and the variable tells the tool that number.
void ToolReportChannel::HandOn() {
  ::fcntl(fd_, F_SETFD, 0);
  ::setenv(kToolReportVariable, std::to_string(fd_).c_str(), 1);
}

std::string ToolReportChannel::TakeNew() {
  std::string text;
  char buffer[4096];
  // The tools share this descriptor's file position. pread leaves it alone, so the next tool
  // writes right after the last report, while taken_ separately marks what has been read.
  for (ssize_t n; (n = ::pread(fd_, buffer, sizeof buffer, taken_)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
    taken_ += n;
  }
  return text;
}

BatchOutcome SummarizeRuns(const std::vector<ToolRun>& runs) {
  BatchOutcome outcome;
  bool failed = false, not_whole = false;
  // The files in the order the batch first worked on them, each with what
  // its line says.
  std::vector<std::pair<std::string, std::vector<std::string>>> files;
  for (const ToolRun& run : runs) {
    if (run.status == kNotWhole) not_whole = true;
    if (run.argument.empty()) {  // the driver
      // The driver has no file and so gets no line; its failure shows only in the exit status.
      failed = failed || run.status != 0;
      continue;
    }
    const std::string file = platform::ResolveFileName(run.argument);
    // A linear search keeps the files in the order first met, and joins the repair and the packing
    // of one file in one entry.
    auto it = files.begin();
    while (it != files.end() && it->first != file) ++it;
    if (it == files.end()) it = files.insert(files.end(), {file, {}});
    std::vector<std::string>& parts = it->second;

    std::optional<ToolReport> report = DecodeToolReport(run.report);
    const bool done = run.status == 0 || run.status == kNotWhole;
    if (report && report->outcome == ToolReport::Outcome::kFailed) {
      parts.push_back(run.tool + " failed: " + report->text);
      failed = true;
    } else if (!report || !done) {
      parts.push_back(Ending(run));
      failed = true;
    } else if (report->outcome == ToolReport::Outcome::kSound) {
      parts.push_back("sound");
    } else if (report->outcome == ToolReport::Outcome::kRebuilt) {
      parts.push_back(report->text);
    }
    // A file packed as it should be says nothing more.
  }
  for (const auto& [file, parts] : files) {
    // A file whose only run was a successful packing has no parts, and gets no line.
    if (parts.empty()) continue;
    std::string line = file + ":";
    // A sound file whose packing failed reads "Names.MDB: sound; isampack failed: " and the cause.
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? " " : "; ") + parts[i];
    outcome.lines.push_back(line);
  }
  // A failed tool wins: the file may be left damaged.
  outcome.status = failed ? 1 : not_whole ? kNotWhole : 0;
  return outcome;
}

}  // namespace pelm::maintenance

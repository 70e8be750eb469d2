// pelmutl: the maintenance program. It repairs and packs the database files
// of the working directory by writing the batch "PelmTmp.BAT", carrying it
// out through the batch runner and deleting it again. No command line is
// read and nothing is drawn but what the batch itself shows.
//
// A failure to write, read or delete the batch ends the program with the
// failure on standard error and exit status 1. A termination signal stops
// the batch after the tool that runs (which finishes its file); the batch is
// still deleted, and the status is 128 plus the signal's number.
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "maintenance/batch_runner.h"
#include "maintenance/maintenance_batch.h"
#include "platform/error.h"
#include "platform/files.h"

namespace {

volatile std::sig_atomic_t stop_signal = 0;

void NoteStop(int signal) { stop_signal = signal; }

// The directory of this program, where the engine's tools are installed.
std::string ProgramDirectory() {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string self(path, static_cast<std::size_t>(n));
  std::size_t slash = self.rfind('/');
  return slash == std::string::npos ? "" : self.substr(0, slash == 0 ? 1 : slash);
}

int Fail(const pelm::platform::ProgramError& e) {
  std::fprintf(stderr, "pelmutl: %s\n", e.what());
  return 1;
}

}  // namespace

int main() {
  using namespace pelm;
  struct sigaction stop {};
  stop.sa_handler = NoteStop;
  sigemptyset(&stop.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &stop, nullptr);

  maintenance::BatchSetup setup;
  setup.tool_dir = ProgramDirectory();
  const char* path = std::getenv("PATH");
  setup.search_path = path ? path : "";
  setup.stop = &stop_signal;

  try {
    maintenance::WriteMaintenanceBatch();
    maintenance::RunCommand(maintenance::kBatchCommand, setup);
    if (!platform::RemoveFile(maintenance::kBatchFile)) {
      throw platform::ProgramError(maintenance::kBatchFile, "cannot be deleted: the file does not exist");
    }
  } catch (const platform::ProgramError& e) {
    return Fail(e);
  }
  return stop_signal != 0 ? 128 + stop_signal : 0;
}

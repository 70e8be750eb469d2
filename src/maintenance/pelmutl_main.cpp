// pelmutl: the maintenance program. It repairs and packs the database files
// of the data directory by writing the batch "PelmTmp.BAT", carrying it
// out through the batch runner and deleting it again. It takes options only
// (--help, --version, --dir); nothing is drawn but what the batch itself
// shows.
//
// The tools tell their results through pelmutl's report channel
// (tool_report.h); after the batch, pelmutl says on standard error, one
// line for each file, what became of it, and ends with status 3 when a
// record could not be brought back whole.
//
// A data directory another program works on (its lock is held), or a
// failure to write, read or delete the batch, ends the program with the
// failure on standard error and exit status 1. A termination signal stops
// the batch after the tool that runs (which finishes its file); the batch is
// still deleted, and the status is 128 plus the signal's number.
#include <signal.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "maintenance/batch_runner.h"
#include "maintenance/maintenance_batch.h"
#include "maintenance/tool_report.h"
#include "platform/command_line.h"
#include "platform/dir_lock.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/installation.h"

namespace {

volatile std::sig_atomic_t stop_signal = 0;

void NoteStop(int signal) { stop_signal = signal; }

const pelm::platform::ProgramTable kProgram{
    .name = "pelmutl",
    .operands = "",
    .summary = "Repair and compact the PELM database files of the data directory.",
    .options = pelm::platform::kCommonOptions,
    .details =
        "It writes the batch PelmTmp.BAT, carries it out and deletes it: the old .bak\n"
        "files go, then isamrepr repairs and isampack compacts each of Names.MDB,\n"
        "Calendar.MDB, Archive.MDB and Manager.MDB that exists, keeping the previous\n"
        "version as its .bak file. A damaged file is kept as it was (Names.MDB.damaged,\n"
        "or Names.MDB.foreign for one that held what is not PELM's) before it is\n"
        "rebuilt. Afterwards one line for each file on standard error says what became\n"
        "of it; the exit status is 1 when a tool failed, else 3 when a record could not\n"
        "be brought back whole. While another program (pelm, say) works on the\n"
        "directory, pelmutl says that the files are in use and changes nothing.\n"
        "The tools are installed in libexec/pelm; each also runs by hand on one file\n"
        "(isamrepr FILE, isampack FILE) and takes the same options.\n"
        "\n"
        "Environment:\n"
        "  PELM_DIR   the data directory when --dir is not given\n"
        "\n"
        "Settings: the data-dir of $XDG_CONFIG_HOME/pelm/pelm.conf (else\n"
        "~/.config/pelm/pelm.conf) names the data directory when neither --dir nor\n"
        "PELM_DIR does; man pelm tells the file.\n",
    .min_operands = 0,
    .max_operands = 0,
};

int Fail(const pelm::platform::ProgramError& e) {
  std::fprintf(stderr, "pelmutl: %s\n", e.what());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pelm;
  platform::CommandLine line;
  if (std::optional<int> end = platform::StartProgram(argc, argv, kProgram, line)) return *end;

  // A write past the limit of a file's size fails (EFBIG) and is reported
  // as a full disk, instead of killing pelmutl with its batch half written.
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction stop {};
  stop.sa_handler = NoteStop;
  sigemptyset(&stop.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &stop, nullptr);

  maintenance::BatchSetup setup;
  setup.tool_dir = platform::ToolDirectory();
  const char* path = std::getenv("PATH");
  setup.search_path = path ? path : "";
  setup.stop = &stop_signal;

  maintenance::BatchOutcome outcome;
  try {
    // Taken before the batch is written, and handed on to the tools the
    // batch runs: they work under it, and no other program can start
    // between two of them.
    platform::DirLock lock(".");
    lock.HandOn();
    maintenance::ToolReportChannel channel;
    channel.HandOn();
    std::vector<maintenance::ToolRun> runs;
    setup.tool_ended = [&](maintenance::ToolRun& run) {
      run.report = channel.TakeNew();
      runs.push_back(run);
    };
    maintenance::WriteMaintenanceBatch();
    maintenance::RunCommand(maintenance::kBatchCommand, setup);
    if (!platform::RemoveFile(maintenance::kBatchFile)) {
      throw platform::ProgramError(maintenance::kBatchFile, "cannot be deleted: the file does not exist");
    }
    outcome = maintenance::SummarizeRuns(runs);
  } catch (const platform::ProgramError& e) {
    return Fail(e);
  }
  for (const std::string& said : outcome.lines) std::fprintf(stderr, "%s\n", said.c_str());
  return stop_signal != 0 ? 128 + stop_signal : outcome.status;
}

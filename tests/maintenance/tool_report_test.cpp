// What pelmutl makes of the tools' runs: one line for each file, and the
// exit status; and the report line a tool writes.
#include "maintenance/tool_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scratch_dir.h"

namespace pelm::maintenance {
namespace {

// Hand-made runs go through SummarizeRuns, and the lines and exit status that come out are
// compared with a table of expected ones, so no tool is started. Ran and Missing build those runs.
// A second test takes a single report through EncodeToolReport and back through DecodeToolReport,
// then tries texts that must not decode.
ToolRun Ran(const char* tool, const char* file, int status, const std::string& report = "") {
  ToolRun run;
  run.tool = tool;
  run.argument = file;
  run.status = status;
  run.report = report;
  return run;
}

// Goes through Ran and then clears found. The -1 shows up in no expected line: a missing tool is
// reported as one that cannot be found, not by its status.
ToolRun Missing(const char* tool, const char* file) {
  ToolRun run = Ran(tool, file, -1);
  run.found = false;
  return run;
}

// Outcome, file and text are parted by tabs and ended by a line break. The report spells the file
// Names.MDB, but the expected lines start with the run's argument, names.mdb.
const std::string kSound = "sound\tNames.MDB\tsound; left as it is\n";
// No expected line repeats this text: a pack that succeeds adds nothing to what the repair said.
const std::string kPacked = "packed\tNames.MDB\tpacked from 8,192 to 4,096 bytes; the previous version is Names.bak\n";

TEST(ToolReport, EachFileGetsOneLineSayingWhatBecameOfIt) {
  testing::ScratchDir dir;
  const std::string lossy =
      "rebuilt\tNames.MDB\tdamaged; rebuilt with 10 records, an unknown number could not be read (1 unreadable "
      "page); the damaged file is kept as Names.MDB.damaged\n";
  struct Case {
    const char* what;
    std::vector<ToolRun> runs;
    std::vector<std::string> lines;
    int status;
  };
  // A loss alone gives 3, but a failed pack beside it gives 1. The driver's 2 also becomes 1, and
  // its empty argument gets no line. A status of 128 + 9 = 137 is read as signal 9.
  const Case cases[] = {
      {"sound and packed",
       {Ran("proisamd", "", 0), Ran("isamrepr", "names.mdb", 0, kSound), Ran("isampack", "names.mdb", 0, kPacked)},
       {"names.mdb: sound"},
       0},
      {"rebuilt with losses",
       {Ran("isamrepr", "names.mdb", 3, lossy), Ran("isampack", "names.mdb", 0, kPacked)},
       {"names.mdb: damaged; rebuilt with 10 records, an unknown number could not be read (1 unreadable page); the "
        "damaged file is kept as Names.MDB.damaged"},
       3},
      {"the pack failed",
       {Ran("isamrepr", "names.mdb", 0, kSound), Ran("isampack", "names.mdb", 1, "failed\tNames.MDB\tthe disk is full\n")},
       {"names.mdb: sound; isampack failed: the disk is full"},
       1},
      {"a failure wins over a loss",
       {Ran("isamrepr", "names.mdb", 3, lossy), Ran("isampack", "names.mdb", 1, "failed\tNames.MDB\tthe disk is full\n")},
       {"names.mdb: damaged; rebuilt with 10 records, an unknown number could not be read (1 unreadable page); the "
        "damaged file is kept as Names.MDB.damaged; isampack failed: the disk is full"},
       1},
      {"the driver failed", {Ran("proisamd", "", 2), Ran("isamrepr", "names.mdb", 0, kSound)}, {"names.mdb: sound"}, 1},
      {"tools missing, killed, or silent",
       {Missing("isamrepr", "names.mdb"), Missing("isampack", "names.mdb"), Ran("isamrepr", "calendar.mdb", 128 + 9),
        Ran("isampack", "calendar.mdb", 0, "what a stand-in says")},
       {"names.mdb: isamrepr cannot be found; isampack cannot be found",
        "calendar.mdb: isamrepr was stopped by signal 9; isampack ended with status 0 and no result"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BatchOutcome outcome = SummarizeRuns(c.runs);
    EXPECT_EQ(outcome.lines, c.lines);
    EXPECT_EQ(outcome.status, c.status);
  }
}

// Tabs and line breaks separate the parts of a report, so those inside a field become question
// marks. The change is not undone: decoding gives Names?MDB, not the name first sent.
TEST(ToolReport, ALineComesBackAsItWasWrittenWithoutItsBreaks) {
  const ToolReport sent{ToolReport::Outcome::kFailed, "Names\tMDB", "the disk is full\nreally"};
  const std::string line = EncodeToolReport(sent);
  EXPECT_EQ(line, "failed\tNames?MDB\tthe disk is full?really\n");
  const std::optional<ToolReport> read = DecodeToolReport(line);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->outcome, ToolReport::Outcome::kFailed);
  EXPECT_EQ(read->file, "Names?MDB");
  EXPECT_EQ(read->text, "the disk is full?really");
  // Refused are an empty text, too few fields, the unknown outcome done, and two reports in one
  // text.
  for (const char* other : {"", "sound", "sound\tNames.MDB", "done\tNames.MDB\tok", "sound\tA\tb\nsound\tC\td\n"}) {
    EXPECT_FALSE(DecodeToolReport(other).has_value()) << other;
  }
}

}  // namespace
}  // namespace pelm::maintenance

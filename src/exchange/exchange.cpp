/*
 * Takes one import or export from the opening of the database to its closing and turns the outcome
 * into an exit status. RunExchange binds engine, groups and clock into one Exchange and passes it
 * to the import, to the export into a file or to the export into a stream. Both exports go through
 * the template Export, which commits before it reports success. A ProgramError thrown during that
 * work ends in Failed, which abandons the engine.
 */
#include "exchange/exchange.h"

#include <fstream>
#include <system_error>

#include "exchange/ical_export.h"
#include "exchange/ical_import.h"
#include "exchange/input.h"
#include "exchange/report.h"
#include "exchange/vcard_export.h"
#include "exchange/vcard_import.h"
#include "platform/error.h"
#include "platform/files.h"

namespace pelm::exchange {
namespace {

// Abandons before it writes the message, so the outcome named there already holds; the returned 1
// lets a handler pass it straight on as the exit status.
int Failed(Exchange& x, std::ostream& err, const platform::ProgramError& e, const char* outcome) {
  x.isam.Abandon();
  err << "pelm: " << e.what() << "; " << outcome << '\n';
  return 1;
}

// The account goes to the error stream because standard output may be carrying the export itself.
void PassedOver(std::ostream& err, const ExportCounts& counts, const char* one, const char* many) {
  err << "pelm: " << Counted(counts.written, one, many) << " exported";
  if (counts.passed_over > 0) {
    err << "; " << counts.passed_over << " passed over (a day outside 1980-2100 or a time that is none)";
  }
  err << '\n';
}

// An export into `target`, written under a name of its own beside it and
// put in its place once it is complete.
int ExportToFile(Exchange& x, Action action, const std::filesystem::path& target, std::ostream& err) {
  // The target cal.ics is written as cal.ics.part; in the same directory, it can be renamed
  // without crossing file systems.
  const std::filesystem::path part = target.string() + ".part";
  int status;
  {
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    if (!file) {
      err << "pelm: " << target.string() << ": the file cannot be written\n";
      return 1;
    }
    status = action == Action::kExportCalendar ? ExportCalendar(x, file, err) : ExportCards(x, file, err);
    // Closing writes out what is still buffered, so a full disk may show only here; the test must
    // come after it and before the rename. With a status of 1 the cause has been reported already.
    file.close();
    if (status == 0 && !file) {
      err << "pelm: " << target.string() << ": the file could not be written to its end\n";
      status = 1;
    }
  }
  std::error_code ec;
  if (status == 0) {
    std::filesystem::rename(part, target, ec);
    if (!ec) return 0;
    err << "pelm: " << target.string() << ": the file cannot be written (" << ec.message() << ")\n";
    status = 1;
  }
  // Reached after a failed export or rename: the old target is untouched, and an error of the
  // removal is ignored so that the first failure decides the status.
  std::filesystem::remove(part, ec);
  return status;
}

}  // namespace

bool OpenExchange(engine::Isam& isam, store::GroupTable& groups, std::string& failure) {
  // A directory that is no data directory (a mistyped name, say) is left
  // as it is: without Manager.MDB no file is created in it.
  if (!platform::FileExists(store::kManagerFile)) {
    failure = std::string(store::kManagerFile) + ": the file does not exist; this is no data directory of pelm";
    return false;
  }
  if (!store::OpenDatabase(isam, groups, &failure)) return false;
  store::OpenExchangeUids(isam);
  return true;
}

int ImportFile(Exchange& x, const std::filesystem::path& file, std::ostream& err) {
  const std::string shown = file.string();
  try {
    const InputFile input(file);
    int line = 0;
    std::string first;
    Format format;
    {
      // This stream serves the detection alone and is closed with the block, before an importer is
      // given the input.
      std::unique_ptr<std::istream> in = input.Open();
      format = DetectFormat(*in, line, first);
    }
    if (format == Format::kNeither) {
      if (line == 0) {
        err << "pelm: " << shown << ": line 1: the file is empty; nothing was imported\n";
      } else {
        err << "pelm: " << shown << ": line " << line << ": neither an iCalendar nor a vCard file (it begins \""
            << first.substr(0, 40) << "\"); nothing was imported\n";
      }
      return 1;
    }
    const bool calendar = format == Format::kCalendar;
    ImportReport report(err, shown, calendar ? "entry" : "card", calendar ? "entries" : "cards");
    std::string error;
    const bool sound = calendar ? ImportCalendar(x.isam, x.clock, input, report, error)
                                : ImportCards(x.isam, x.groups, input, report, error);
    if (!sound) {
      // A fault found in the first pass stored nothing; one found in the
      // second (the file changed meanwhile) must not keep what it stored.
      if (report.added() > 0) x.isam.Abandon();
      err << "pelm: " << shown << ": " << error << "; nothing was imported\n";
      return 1;
    }
    // The summary follows the commit, because a commit that throws must end in Failed without an
    // account of stored entries before it.
    x.isam.Commit();
    report.WriteSummary();
    return 0;
  } catch (const platform::ProgramError& e) {
    return Failed(x, err, e, "nothing was imported");
  }
}

namespace {

// An export by `write`, committed (a first export gives the file its id).
template <class Write>
int Export(Exchange& x, std::ostream& out, std::ostream& err, const char* one, const char* many, Write write) {
  try {
    const ExportCounts counts = write();
    x.isam.Commit();
    // The flush brings a failure to write buffered text into the stream's state before it is
    // tested. The commit has been made by then, so such a failure does not undo it.
    out.flush();
    if (!out) {
      err << "pelm: the " << many << " could not be written\n";
      return 1;
    }
    PassedOver(err, counts, one, many);
    return 0;
  } catch (const platform::ProgramError& e) {
    // The temporary string lives until Failed has returned, so the pointer into it stays valid for
    // the message.
    return Failed(x, err, e, (std::string("the ") + many + " were not exported").c_str());
  }
}

}  // namespace

int ExportCalendar(Exchange& x, std::ostream& out, std::ostream& err) {
  return Export(x, out, err, "entry", "entries", [&] { return WriteCalendar(x.isam, x.clock, out); });
}

int ExportCards(Exchange& x, std::ostream& out, std::ostream& err) {
  return Export(x, out, err, "card", "cards", [&] { return WriteCards(x.isam, x.groups, out); });
}

int RunExchange(const Request& request, const platform::Clock& clock, std::ostream& out, std::ostream& err) {
  engine::Isam isam;
  store::GroupTable groups{};
  try {
    std::string failure;
    if (!OpenExchange(isam, groups, failure)) {
      err << "pelm: " << failure << '\n';
      return 1;
    }
  } catch (const platform::ProgramError& e) {
    isam.Abandon();
    err << "pelm: " << e.what() << '\n';
    return 1;
  }
  Exchange x{isam, groups, clock};
  int status;
  if (request.action == Action::kImport) {
    status = ImportFile(x, request.file, err);
  } else if (!request.file.empty()) {
    status = ExportToFile(x, request.action, request.file, err);
  } else {
    status = request.action == Action::kExportCalendar ? ExportCalendar(x, out, err) : ExportCards(x, out, err);
  }
  try {
    // Runs after failed work too; a failure to close turns a status of 0 into 1.
    isam.CloseAll();
  } catch (const platform::ProgramError& e) {
    err << "pelm: " << e.what() << '\n';
    status = 1;
  }
  return status;
}

}  // namespace pelm::exchange

#include "exchange/exchange.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <streambuf>
#include <vector>

#include "formats/ical_export.h"
#include "formats/ical_import.h"
#include "formats/input.h"
#include "formats/report.h"
#include "formats/uid_map.h"
#include "formats/vcard_export.h"
#include "formats/vcard_import.h"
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

const char* Many(Action action) { return action == Action::kExportCalendar ? "entries" : "cards"; }

bool NoManager(const std::string& manager, std::string& failure) {
  if (!manager.empty()) return false;
  failure = std::string(store::kManagerFile) +
            ": the file does not exist, neither in the data directory nor with the program";
  return true;
}

// An export by `write` into `out`, put in its place by `finish` (none for
// standard output) before the account of it is given. It writes nothing to
// the database.
template <class Write>
int Export(Exchange& x, std::ostream& out, std::ostream& err, const char* one, const char* many, Write write,
           const std::function<void()>& finish) {
  try {
    const ExportCounts counts = write();
    out.flush();
    if (finish) {
      finish();
    } else if (!out) {
      err << "pelm: the " << many << " could not be written\n";
      return 1;
    }
    PassedOver(err, counts, one, many);
    return 0;
  } catch (const platform::ProgramError& e) {
    return Failed(x, err, e, (std::string("the ") + many + " were not exported").c_str());
  }
}

// A text made in memory in blocks of a megabyte and written out whole at
// the end: it grows without copying what it holds (as a string that
// doubles does), so that an export of tens of megabytes writes each byte
// into memory once. This is an optimization only.
class BlockText : public std::streambuf {
 public:
  void Clear() {
    blocks_.clear();
    setp(nullptr, nullptr);
  }
  void WriteTo(std::ostream& out) const {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      const char* block = blocks_[i].get();
      out.write(block, i + 1 < blocks_.size() ? kBlock : pptr() - block);
    }
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (pptr() == epptr()) Grow();
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize left = n; left > 0;) {
      if (pptr() == epptr()) Grow();
      const std::streamsize part = std::min<std::streamsize>(left, epptr() - pptr());
      std::memcpy(pptr(), s, static_cast<std::size_t>(part));
      pbump(static_cast<int>(part));
      s += part;
      left -= part;
    }
    return n;
  }

 private:
  static constexpr std::streamsize kBlock = 1 << 20;
  void Grow() {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
    setp(blocks_.back().get(), blocks_.back().get() + kBlock);
  }
  std::vector<std::unique_ptr<char[]>> blocks_;
};

// The export's text, made in memory inside one snapshot of the file open on
// `channel` and written to `out` only once the snapshot has let go: a
// reader holds the file while it reads, never while its output waits for
// a slow consumer (`pelm --export vcard | less`). A missing file (no
// channel open) is an export of nothing.
template <class Write>
ExportCounts InOneSnapshot(Exchange& x, int channel, std::ostream& out, Write write) {
  BlockText blocks;
  std::ostream text(&blocks);
  ExportCounts counts;
  auto read = [&] {
    blocks.Clear();
    counts = write(text);
  };
  if (x.isam.IsOpen(channel)) {
    x.isam.ReadSnapshot(channel, read);
  } else {
    read();
  }
  blocks.WriteTo(out);
  return counts;
}

int ExportTo(Exchange& x, Action action, std::ostream& out, std::ostream& err, const std::function<void()>& finish) {
  if (action == Action::kExportCalendar) {
    return Export(x, out, err, "entry", "entries", [&] {
      return InOneSnapshot(x, store::kTimeChannel, out,
                           [&](std::ostream& text) { return WriteCalendar(x.isam, x.clock, text); });
    }, finish);
  }
  return Export(x, out, err, "card", "cards", [&] {
    return InOneSnapshot(x, store::kNamesChannel, out,
                         [&](std::ostream& text) { return WriteCards(x.isam, x.groups, text); });
  }, finish);
}

// An export into the file the command line named (platform/output_file.h)
// - never into one of the data files, which it would replace by its text.
int ExportToFile(Exchange& x, Action action, const platform::OutputTarget& target, std::ostream& err) {
  for (const char* data : {store::kCalendarFile, store::kNamesFile, store::kArchiveFile, store::kManagerFile}) {
    if (platform::SameFile(target.path, platform::ResolveFileName(data))) {
      err << "pelm: " << target.name << ": the name belongs to the data file " << data
          << ", which an export does not overwrite; the " << Many(action) << " were not exported\n";
      return 1;
    }
  }
  std::optional<platform::OutputFile> file;
  try {
    file.emplace(target);
  } catch (const platform::ProgramError& e) {
    err << "pelm: " << e.what() << "; the " << Many(action) << " were not exported\n";
    return 1;
  }
  return ExportTo(x, action, file->stream(), err, [&] { file->Finish(); });
}

// Opens the database as an export reads it: for reading only, Calendar.MDB
// "Time" or Names.MDB "Names" with its table of UIDs where the file has
// one; a missing file stays closed (an export of nothing), and nothing is
// made. The cards need the group descriptions (CATEGORIES), the calendar
// does not.
bool OpenForExport(engine::Isam& isam, store::GroupTable& groups, const std::string& manager, Action action,
                   std::string& failure) {
  const bool cards = action == Action::kExportCards;
  // The files are judged by what PELM keeps in each, as at every start: a
  // file of the wrong kind is refused, not read as empty.
  isam.SetCatalogue(store::PelmFiles());
  if (cards && (NoManager(manager, failure) || !store::ReadGroupTable(isam, manager, groups, &failure))) {
    return false;
  }
  const char* file = cards ? store::kNamesFile : store::kCalendarFile;
  const int channel = cards ? store::kNamesChannel : store::kTimeChannel;
  // A missing file, or one without the table (left empty by a kill during
  // a first start), is an export of nothing.
  if (!platform::FileExists(file) ||
      !isam.OpenTableIfPresent(channel, file, cards ? "Names" : "Time",
                               cards ? store::NameLayout() : store::AppointmentLayout())) {
    return true;
  }
  store::OpenExchangeTablesToRead(isam, file);
  return true;
}

}  // namespace

std::string ManagerFile(const std::string& installed) {
  return platform::FileExists(store::kManagerFile) ? std::string(store::kManagerFile) : installed;
}

bool OpenExchange(engine::Isam& isam, store::GroupTable& groups, const std::string& manager,
                  std::string& failure) {
  // A Manager.MDB that cannot be used makes the import go no further, as
  // it makes pelm's start go no further: the data files come after it.
  if (NoManager(manager, failure) || !store::ReadGroupTable(isam, manager, groups, &failure)) return false;
  store::OpenDataFiles(isam);
  store::OpenExchangeTables(isam);
  KeepFileIds(isam);
  return true;
}

void KeepFileIds(engine::Isam& isam) {
  const bool opened = !isam.IsOpen(store::kTimeUidChannel);
  if (opened) store::OpenExchangeUids(isam);
  UidMap(isam, store::kCalendarFile, store::kTimeUidChannel, store::kTimeChannel).KeepFileId();
  UidMap(isam, store::kNamesFile, store::kNamesUidChannel, store::kNamesChannel).KeepFileId();
  if (opened) {
    isam.Close(store::kTimeUidChannel);
    isam.Close(store::kNamesUidChannel);
  }
}

int ImportFile(Exchange& x, const std::filesystem::path& file, std::ostream& err, const DatabaseOpener& open,
               Prefer prefer) {
  const std::string shown = file.string();
  try {
    const InputFile input(file);
    int line = 0;
    std::string first;
    Format format;
    {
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
    const bool sound = calendar ? ImportCalendar(x.isam, x.clock, input, report, error, open, prefer)
                                : ImportCards(x.isam, x.groups, input, report, error, open, prefer);
    if (!sound) {
      // A fault found in the first pass stored nothing; one found in the
      // second (the file changed meanwhile) must not keep what it stored.
      if (report.added() > 0) x.isam.Abandon();
      err << "pelm: " << shown << ": " << error << "; nothing was imported\n";
      return 1;
    }
    x.isam.Commit();
    report.WriteSummary();
    return 0;
  } catch (const platform::ProgramError& e) {
    return Failed(x, err, e, "nothing was imported");
  }
}

int ExportCalendar(Exchange& x, std::ostream& out, std::ostream& err) {
  return ExportTo(x, Action::kExportCalendar, out, err, {});
}

int ExportCards(Exchange& x, std::ostream& out, std::ostream& err) {
  return ExportTo(x, Action::kExportCards, out, err, {});
}

int RunExchange(const Request& request, const platform::Clock& clock, std::ostream& out, std::ostream& err) {
  engine::Isam isam;
  store::GroupTable groups{};
  Exchange x{isam, groups, clock};
  const std::string manager = ManagerFile(request.installed_manager);
  int status;
  try {
    if (request.action == Action::kImport) {
      status = ImportFile(
          x, request.file, err,
          [&] {
            std::string failure;
            if (!OpenExchange(isam, groups, manager, failure)) throw platform::ProgramError("", failure);
          },
          request.prefer);
    } else {
      std::string failure;
      if (!OpenForExport(isam, groups, manager, request.action, failure)) {
        err << "pelm: " << failure << '\n';
        return 1;
      }
      status = request.output ? ExportToFile(x, request.action, *request.output, err)
                              : ExportTo(x, request.action, out, err, {});
    }
  } catch (const platform::ProgramError& e) {
    isam.Abandon();
    err << "pelm: " << e.what() << '\n';
    return 1;
  } catch (const std::bad_alloc&) {
    // What was taken is given back as the work unwinds, so the words can
    // still be written.
    isam.Abandon();
    if (request.action == Action::kImport) {
      err << "pelm: not enough memory to import " << request.file.string() << "; nothing was imported\n";
    } else {
      err << "pelm: not enough memory to export the " << Many(request.action) << '\n';
    }
    return 1;
  }
  try {
    isam.CloseAll();
  } catch (const platform::ProgramError& e) {
    err << "pelm: " << e.what() << '\n';
    status = 1;
  }
  return status;
}

}  // namespace pelm::exchange

// pelm: the interactive program.
//
// The command line is read first, without a terminal: the options (--help
// and --version print and end at once; --dir chooses the data directory),
// then the start mode or name. Then the settings file is read (what it
// could not use is told on standard error, and told again when pelm ends,
// since the screen hides it) and the data directory's lock is taken (a
// directory another program works on is refused), and then the terminal
// is taken over - except for the commands that work without any terminal:
// --import and --export, which exchange the calendar and the cards with
// other programs, --sync, which keeps them in step with folders of their
// files, and --agenda, --search and --remind, which print them.
// The commands that only read (all but --import and --sync) take no lock: they read
// beside the screens, an import or the tools, as the engine lets a reader
// (engine/isam.h).
//
// What no screen traps ends here: a program error (a damaged or unwritable
// database file, say) writes nothing further, gives the terminal back and is
// reported on standard error with exit status 1; a termination signal closes
// the files, which commits the work done since the last key, and ends the
// program.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "app/startup.h"
#include "commands/commands.h"
#include "exchange/exchange.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/dir_lock.h"
#include "platform/error.h"
#include "platform/installation.h"
#include "platform/settings.h"
#include "platform/terminal_console.h"
#include "shell/context.h"
#include "store/schema.h"
#include "sync/sync.h"

namespace {

enum PelmOption : int {
  kImportOption = pelm::platform::kFirstOwnOption,
  kExportOption,
  kOutputOption,
  kPreferFileOption,
  kPreferPelmOption,
  kSyncOption,
  kCalendarFolderOption,
  kContactsFolderOption,
  kTasksFolderOption,
  kForceDeleteOption
};

constexpr int kWithExport[] = {kExportOption};
constexpr int kWithImportOrSync[] = {kImportOption, kSyncOption};
constexpr int kWithSync[] = {kSyncOption};

// The modes without a terminal: at most one of --agenda, --search,
// --remind, --import, --export and --sync, and no start mode with it.
const pelm::platform::OptionRow kOptions[] = {
    pelm::platform::kHelp,
    pelm::platform::kVersion,
    pelm::platform::kDir,
    pelm::commands::kAgendaRow,
    pelm::commands::kDaysRow,
    pelm::commands::kSearchRow,
    pelm::commands::kCardsRow,
    pelm::commands::kEntriesRow,
    pelm::commands::kMuttRow,
    pelm::commands::kRemindRow,
    pelm::commands::kTsvRow,
    {kImportOption, '\0', "import", "FILE",
     "take the events and to-dos of an iCalendar file,\n"
     "or the cards of a vCard file (2.1, 3.0, 4.0),\n"
     "into the data directory",
     true},
    {kExportOption, '\0', "export", "ical|vcard",
     "write the calendar (iCalendar) or the cards\n"
     "(vCard 4.0) to standard output",
     true},
    {kOutputOption, '\0', "output", "FILE",
     "with --export: write FILE instead (a file is\n"
     "replaced only once the export is complete)",
     false, kWithExport},
    {kSyncOption, '\0', "sync", "",
     "keep the calendar and the cards in step, both\n"
     "ways, with folders of .ics and .vcf files, one\n"
     "item a file, as vdirsyncer, khal and khard\n"
     "keep them",
     true},
    {kCalendarFolderOption, '\0', "calendar-folder", "DIR",
     "with --sync: the calendar's folder (else\n"
     "PELM_CALENDAR_FOLDER, else the settings file)",
     false, kWithSync},
    {kContactsFolderOption, '\0', "contacts-folder", "DIR",
     "with --sync: the cards' folder (else\n"
     "PELM_CONTACTS_FOLDER, else the settings file)",
     false, kWithSync},
    {kTasksFolderOption, '\0', "tasks-folder", "DIR",
     "with --sync: a folder of the to-dos' own (else\n"
     "PELM_TASKS_FOLDER, else the settings file;\n"
     "without one they go to the calendar's)",
     false, kWithSync},
    {kPreferFileOption, '\0', "prefer-file", "",
     "with --import or --sync: where an entry or card\n"
     "was changed both in pelm and in the file, take\n"
     "the file's",
     false, kWithImportOrSync},
    {kPreferPelmOption, '\0', "prefer-pelm", "",
     "with --import or --sync: keep pelm's version\n"
     "there, as the one that goes out next",
     false, kWithImportOrSync},
    {kForceDeleteOption, '\0', "force-delete", "",
     "with --sync: go on with a folder that holds none\n"
     "of the files the last sync left in it, taking\n"
     "them as removed",
     false, kWithSync},
};

const pelm::platform::ProgramTable kProgram{
    .name = "pelm",
    .operands = "[A | N | V | NAME | *NAME]",
    .summary = "A personal information manager: an appointment calendar and a card file of\n"
               "names, addresses and telephone numbers, on an 80 x 25 terminal screen.",
    .options = kOptions,
    .details =
        "Start modes (letters in either case):\n"
        "  (none)   the banner, then the main menu\n"
        "  A        the appointment session\n"
        "  N        the name card session\n"
        "  V        today's activities, after moving overdue to-do entries to today\n"
        "  NAME     the name card session at the first name at or after NAME\n"
        "  *NAME    the same in surname order\n"
        "Any other single character ends pelm at once. Options come before the start\n"
        "mode; \"--\" ends them, so that a name may begin with \"-\".\n"
        "\n"
        "From the shell (no terminal needed; the status is 0 for a result, empty or\n"
        "not, and 1 for a file that cannot be read):\n"
        "  pelm --agenda                today's activities\n"
        "  pelm --agenda --days 7       the next seven days, day by day\n"
        "  pelm --search muller         the cards and entries holding muller in any\n"
        "                               letter case, with accents or without\n"
        "  pelm --remind 15             what starts within the next 15 minutes\n"
        "  --tsv prints a header line and tab-separated fields for scripts; --mutt\n"
        "  the addresses of the cards found for mutt's query_command (status 1 when\n"
        "  there is none).\n"
        "\n"
        "Exchange (no terminal needed; the status is 1 for a file that cannot be read\n"
        "at all, and nothing is stored then):\n"
        "  --import tells iCalendar from vCard by the content and lists on standard\n"
        "  error what it cut, skipped or refused, with its line. A repeating event\n"
        "  becomes single entries from a year before today to two years after; a plain\n"
        "  yearly one (a birthday) one permanent entry. Importing the same file again\n"
        "  stores nothing twice; a newer version of a component updates what pelm did\n"
        "  not change, and one changed on both sides is a conflict, told at each\n"
        "  import until --prefer-file or --prefer-pelm takes a side. --export gives\n"
        "  back every component as it came, with pelm's changes put in.\n"
        "\n"
        "Sync (no terminal needed): --sync keeps the calendar and the cards in step,\n"
        "both ways, with a folder of .ics files and one of .vcf files, one item a\n"
        "file; vdirsyncer keeps the folders in step with a CalDAV or CardDAV server:\n"
        "  vdirsyncer sync && pelm --sync && vdirsyncer sync\n"
        "Each change is listed on standard error. The status is 0, also when files\n"
        "were left alone or conflicts told; 1 when a folder cannot be read or written,\n"
        "or holds none of the files the last sync left in it (then nothing changes:\n"
        "--force-delete goes on); 75 when another program holds the data directory or\n"
        "a folder (try again later).\n"
        "\n"
        "Environment:\n"
        "  PELM_DIR       the data directory when --dir is not given\n"
        "  PELM_PRINTER   where printed reports go: a file (default LPT1.PRN), or\n"
        "                 |COMMAND, a command that takes each job on its input\n"
        "  PELM_CHARSET   the character set (an iconv name) of the files pelm writes\n"
        "                 for other programs and of import files that are not UTF-8\n"
        "                 (by default UTF-8, and code page 437 for such imports)\n"
        "  PELM_CALENDAR_FOLDER, PELM_CONTACTS_FOLDER, PELM_TASKS_FOLDER\n"
        "                 the folders of --sync when its options do not name them\n"
        "  ESCDELAY       milliseconds after Esc to wait for the rest of a key (25)\n"
        "  NO_COLOR       when set and not empty, the monochrome rendering\n"
        "\n"
        "Settings: $XDG_CONFIG_HOME/pelm/pelm.conf (else ~/.config/pelm/pelm.conf),\n"
        "key = value lines: date-order (mdy, dmy, ymd), clock (12, 24), week-start\n"
        "(sunday, monday), data-dir, printer, charset, calendar-folder,\n"
        "contacts-folder, tasks-folder. The environment wins over the file, the\n"
        "command line over both; man pelm tells each key.\n"
        "\n"
        "Files, in the data directory:\n"
        "  Calendar.MDB   the appointments          Names.MDB     the name cards\n"
        "  Archive.MDB    the archived cards        Manager.MDB   help texts and groups\n"
        "  LPT1.PRN       printed reports           Names.Prn     the export\n"
        "  Names.Mrg      the mail merge            Pelmimpt.ASC  the import\n"
        "Manager.MDB is copied from the installation (share/pelm) when the data\n"
        "directory has none; --import and --export read it there and copy nothing.\n"
        "Run pelmutl now and then to repair and compact the files.\n",
    .min_operands = 0,
    .max_operands = -1,
    .operand_noun = "start mode or name",
};

// What the exchange options ask for, read before the data directory is
// entered, so that a relative FILE names a file where pelm was started.
// Nothing when the command line asks for no exchange; a misuse ends the
// program with status 2, an output FILE that is refused with status 1.
struct ExchangeChoice {
  std::optional<pelm::exchange::Request> request;
  std::optional<int> end;
};

ExchangeChoice ChooseExchange(const pelm::platform::CommandLine& line) {
  using pelm::exchange::Action;
  namespace fs = std::filesystem;
  const bool importing = line.Has(kImportOption), exporting = line.Has(kExportOption);
  ExchangeChoice choice;
  auto misused = [&](const std::string& what) {
    choice.end = pelm::platform::Misused(kProgram, what);
    return choice;
  };
  if (!importing && !exporting) return choice;
  pelm::exchange::Request request;
  if (importing) {
    if (line.Value(kImportOption).empty()) return misused("--import needs a file");
    request.action = Action::kImport;
    request.file = fs::absolute(line.Value(kImportOption));
    if (line.Has(kPreferFileOption) && line.Has(kPreferPelmOption)) {
      return misused("--prefer-file and --prefer-pelm cannot be given together");
    }
    if (line.Has(kPreferFileOption)) request.prefer = pelm::exchange::Prefer::kFile;
    if (line.Has(kPreferPelmOption)) request.prefer = pelm::exchange::Prefer::kPelm;
  } else {
    const std::string format = line.Value(kExportOption);
    if (format == "ical") {
      request.action = Action::kExportCalendar;
    } else if (format == "vcard") {
      request.action = Action::kExportCards;
    } else {
      return misused("--export takes ical or vcard, not '" + format + "'");
    }
    if (line.Has(kOutputOption)) {
      if (line.Value(kOutputOption).empty()) return misused("--output needs a file");
      // What FILE is - one of pelm's own descriptors above all - is told
      // now, before pelm opens a file of its own that could take the
      // descriptor's number.
      try {
        request.output = pelm::platform::FindOutput(line.Value(kOutputOption));
      } catch (const pelm::platform::ProgramError& e) {
        std::fprintf(stderr, "pelm: %s; the %s were not exported\n", e.what(),
                     request.action == Action::kExportCalendar ? "entries" : "cards");
        choice.end = 1;
        return choice;
      }
    }
  }
  request.installed_manager = pelm::platform::InstalledDataFile(pelm::store::kManagerFile);
  choice.request = request;
  return choice;
}

// What --sync asks for: its folders, each from its option, else the
// environment, else the settings file, a relative one taken from where pelm
// was started. Nothing when the command line asks for no sync; a misuse
// ends the program with status 2.
struct SyncChoice {
  std::optional<pelm::sync::Request> request;
  std::optional<int> end;
};

SyncChoice ChooseSync(const pelm::platform::CommandLine& line, const pelm::platform::Settings& settings) {
  SyncChoice choice;
  if (!line.Has(kSyncOption)) return choice;
  namespace platform = pelm::platform;
  auto folder = [&](int option, const char* name, const char* variable, const std::string& from_file,
                    const char* key) {
    pelm::sync::Request::Folder f;
    if (line.Has(option)) {
      f.path = line.Value(option);
      f.named_by = std::string("--") + name;
    } else if (std::string value = platform::EnvironmentOr(variable, ""); !value.empty()) {
      f.path = std::move(value);
      f.named_by = variable;
    } else if (!from_file.empty()) {
      f.path = from_file;
      f.named_by = std::string(key) + " in " + platform::SettingsFilePath();
    }
    if (!f.path.empty()) f.path = std::filesystem::absolute(f.path).lexically_normal().string();
    return f;
  };
  pelm::sync::Request request;
  request.calendar = folder(kCalendarFolderOption, "calendar-folder", platform::kCalendarFolderVariable,
                            settings.calendar_folder, "calendar-folder");
  request.contacts = folder(kContactsFolderOption, "contacts-folder", platform::kContactsFolderVariable,
                            settings.contacts_folder, "contacts-folder");
  request.tasks = folder(kTasksFolderOption, "tasks-folder", platform::kTasksFolderVariable, settings.tasks_folder,
                         "tasks-folder");
  if (request.calendar.path.empty() && request.contacts.path.empty() && request.tasks.path.empty()) {
    choice.end = platform::Misused(kProgram,
                                   "--sync needs a folder: --calendar-folder, --contacts-folder or --tasks-folder "
                                   "(or PELM_CALENDAR_FOLDER, PELM_CONTACTS_FOLDER, PELM_TASKS_FOLDER, or the "
                                   "settings file's calendar-folder, contacts-folder, tasks-folder)");
    return choice;
  }
  if (line.Has(kPreferFileOption) && line.Has(kPreferPelmOption)) {
    choice.end = platform::Misused(kProgram, "--prefer-file and --prefer-pelm cannot be given together");
    return choice;
  }
  if (line.Has(kPreferFileOption)) request.prefer = pelm::exchange::Prefer::kFile;
  if (line.Has(kPreferPelmOption)) request.prefer = pelm::exchange::Prefer::kPelm;
  request.force_delete = line.Has(kForceDeleteOption);
  request.installed_manager = platform::InstalledDataFile(pelm::store::kManagerFile);
  request.progress = ::isatty(STDERR_FILENO) == 1;
  choice.request = request;
  return choice;
}

// The exchange, in the data directory under its lock.
int RunExchange(const pelm::exchange::Request& request) {
  pelm::platform::SystemClock clock;
  return pelm::exchange::RunExchange(request, clock, std::cout, std::cerr);
}

// A command that prints, in the data directory, dates and times in the
// user's conventions.
int RunCommand(pelm::commands::Request request, const pelm::platform::Conventions& conventions) {
  pelm::platform::SystemClock clock;
  request.conventions = conventions;
  return pelm::commands::RunCommand(request, clock, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pelm;
  // A write past the limit of a file's size fails (EFBIG) and ends the
  // work through its failure, in every mode, instead of killing pelm.
  std::signal(SIGXFSZ, SIG_IGN);
  platform::CommandLine line;
  if (std::optional<int> end = platform::ReadCommandLine(argc, argv, kProgram, line)) return *end;
  const ExchangeChoice exchange = ChooseExchange(line);
  if (exchange.end) return *exchange.end;
  const commands::Chosen command = commands::ChooseCommand(line);
  if (!command.misuse.empty()) return platform::Misused(kProgram, command.misuse);
  const platform::Settings& settings = platform::UserSettings();
  // The folders are found from where pelm was started, before it enters
  // the data directory.
  const SyncChoice sync = ChooseSync(line, settings);
  if (sync.end) return *sync.end;
  platform::TellProblems(kProgram.name, settings);
  if (!platform::EnterDataDirectory(kProgram, line, settings)) return 1;
  // One program at a time changes the data directory: the lock is held
  // from before any file is touched until the program ends. A command that
  // only reads leaves it to the writers. A character set that iconv does
  // not know is told before the screen starts, not at the first export or
  // printout.
  const bool only_reads =
      command.request || (exchange.request && exchange.request->action != exchange::Action::kImport);
  std::optional<platform::DirLock> lock;
  try {
    platform::CharsetSetting(settings.charset);
    if (!only_reads) lock.emplace(".");
  } catch (const platform::InUseError& e) {
    // A sync run by a timer beside the screens tries again the next time.
    if (!sync.request) {
      std::fprintf(stderr, "pelm: %s\n", e.what());
      return 1;
    }
    std::fprintf(stderr, "pelm: %s; try again later\n", e.what());
    return sync::kTryAgainLater;
  } catch (const platform::ProgramError& e) {
    std::fprintf(stderr, "pelm: %s\n", e.what());
    return 1;
  }
  if (exchange.request) return RunExchange(*exchange.request);
  if (sync.request) {
    platform::SystemClock clock;
    return sync::RunSync(*sync.request, clock, std::cerr);
  }
  if (command.request) return RunCommand(*command.request, settings);

  std::string why_not;
  std::unique_ptr<platform::Console> console = platform::OpenTerminalConsole(why_not);
  if (!console) {
    std::fprintf(stderr, "pelm: %s\n", why_not.c_str());
    return 1;
  }
  platform::SystemClock clock;
  StartupFiles files;
  files.installed_manager = platform::InstalledDataFile(store::kManagerFile);
  int status = 0;
  std::string failure;
  {
    Context ctx(*console, clock);
    ctx.settings = settings;
    try {
      status = RunPelm(ctx, CommandText(line.operands), &files);
    } catch (const platform::TerminationRequest& t) {
      // Closing the files as the context goes commits the work so far.
      status = 128 + t.signal();
    } catch (const platform::ProgramError& e) {
      ctx.isam.Abandon();
      failure = e.what();
      status = 1;
    }
  }
  console.reset();
  platform::TellProblems(kProgram.name, settings);
  if (!files.notice.empty()) std::fprintf(stderr, "pelm: %s\n", files.notice.c_str());
  if (!failure.empty()) std::fprintf(stderr, "pelm: %s\n", failure.c_str());
  return status;
}

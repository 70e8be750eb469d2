// pelm from the shell: the commands that print the calendar and the cards
// on standard output, without a terminal, for login scripts, status bars,
// timers and mail programs:
//
//   pelm --agenda [--days N] [--tsv]     today's activities (the screen's
//                                        three lists), or each of the next
//                                        N days with its entries
//   pelm --search TEXT [--cards | --entries] [--tsv | --mutt]
//                                        the cards and entries holding TEXT
//   pelm --remind MINUTES [--tsv]        the entries that start within the
//                                        next MINUTES minutes
//
// They only read: each data file is opened for reading only, the rows the
// command needs are read into memory, the file is closed, and only then is
// the output written, so that a reader of the output that stalls holds no
// file. What each prints, in which order and columns, is said in agenda.h,
// search.h and remind.h; the forms (plain text for people, tab-separated
// lines for scripts, mutt's query form) in output.h.
//
// Statuses: 0 for a result, empty or not; 1 for a file that cannot be
// read (one that needs its one-time conversion, a damaged or foreign
// file), a failure to write the output, or a mutt query that finds no
// address (as mutt expects); a misuse of the command line is the caller's
// status 2. The output is UTF-8, whatever PELM_CHARSET says, as the
// exchange's is; the plain form shows dates and times in the user's
// conventions, as the screens do.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "commands/output.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/settings.h"

namespace pelm::commands {

// --- The command line ---------------------------------------------------------

// The options of the commands, for the table of a program that offers them
// (platform/command_line.h). --agenda, --search and --remind are modes;
// the others go only with the modes they name.
enum CommandOption : int {
  kAgendaOption = platform::kFirstOwnOption + 20,
  kSearchOption,
  kRemindOption,
  kDaysOption,
  kCardsOption,
  kEntriesOption,
  kMuttOption,
  kTsvOption,
};
inline constexpr int kWithAgenda[] = {kAgendaOption};
inline constexpr int kWithSearch[] = {kSearchOption};
inline constexpr int kWithEvery[] = {kAgendaOption, kSearchOption, kRemindOption};

inline constexpr platform::OptionRow kAgendaRow{
    kAgendaOption, '\0', "agenda", "",
    "print today's activities: what is announced\n"
    "ahead, to do, and scheduled today",
    true};
inline constexpr platform::OptionRow kDaysRow{
    kDaysOption, '\0', "days", "N",
    "with --agenda: each of the next N days (1-366),\n"
    "today first, with its entries in time order",
    false, kWithAgenda};
inline constexpr platform::OptionRow kSearchRow{
    kSearchOption, '\0', "search", "TEXT",
    "print the cards, then the entries, holding TEXT\n"
    "in a text field, whatever its case and accents",
    true};
inline constexpr platform::OptionRow kCardsRow{kCardsOption, '\0', "cards", "", "with --search: only the cards", false,
                                               kWithSearch};
inline constexpr platform::OptionRow kEntriesRow{kEntriesOption, '\0', "entries", "",
                                                 "with --search: only the entries", false, kWithSearch};
inline constexpr platform::OptionRow kMuttRow{
    kMuttOption, '\0', "mutt", "",
    "with --search: the e-mail addresses of the cards\n"
    "found, as mutt's query_command reads them",
    false, kWithSearch};
inline constexpr platform::OptionRow kRemindRow{
    kRemindOption, '\0', "remind", "MINUTES",
    "print the entries with a time that start from\n"
    "this minute on, within MINUTES (1-1440)",
    true};
inline constexpr platform::OptionRow kTsvRow{
    kTsvOption, '\0', "tsv", "",
    "with --agenda, --search or --remind: a header\n"
    "line, then tab-separated fields",
    false, kWithEvery};

enum class Command { kAgenda, kSearch, kRemind };

struct Request {
  Command command = Command::kAgenda;
  Form form = Form::kPlain;
  int days = 0;         // --agenda --days N; 0: today's three lists
  std::string text;     // --search: the text sought, UTF-8, taken literally
  bool cards = true;    // --search: the cards are searched
  bool entries = true;  // --search: the entries are searched
  int minutes = 0;      // --remind: the length of the window
  // How the plain form shows dates and times (the settings' date order and
  // clock, as the screens show them); the tsv form never changes.
  platform::Conventions conventions;
};

// What a command line (read by a table holding the rows above) asks of the
// commands: no request when it names none of them; a request; or, for a
// value the command cannot take or options that contradict each other, the
// misuse to tell with the usage line (status 2).
struct Chosen {
  std::optional<Request> request;
  std::string misuse;
};
Chosen ChooseCommand(const platform::CommandLine& line);

// --- Running ------------------------------------------------------------------

// Runs the command in the current working directory (the data directory):
// "today" and "now" from `clock`, the output to `out`, what went wrong to
// `err` ("pelm: ..."). Returns the status (above).
int RunCommand(const Request& request, const platform::Clock& clock, std::ostream& out, std::ostream& err);

}  // namespace pelm::commands

/*
 * Turns a parsed command line into a Request and carries it out in two phases. ChooseCommand
 * checks the options and their values; RunCommand then has one of the ReadFor functions collect
 * the rows, which hands back a function that owns them and will print them. That function is
 * called only after the files are closed, so a failure while reading leaves the output untouched
 * and is reported on the error stream with status 1.
 */
#include "commands/commands.h"

#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "commands/agenda.h"
#include "commands/data_files.h"
#include "commands/folding.h"
#include "commands/remind.h"
#include "commands/search.h"
#include "platform/error.h"
#include "store/schema.h"

namespace pelm::commands {
namespace {

// A value of the command line as a whole number from `low` to `high`:
// digits only, no sign.
bool ReadNumber(const std::string& text, int low, int high, int& value) {
  // Nine digits at most keep std::stoi within a 32-bit int: 999999999 still fits. Leading zeros
  // pass, so "007" is 7. `value` is overwritten even when the range check then fails, so callers
  // must look at the result first.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoi(text);
  return low <= value && value <= high;
}

// What a command prints once every file is closed; its status. It refers
// to the request, which outlives it.
using Printing = std::function<int(std::ostream&)>;

Printing ReadForAgenda(engine::Isam& isam, const Request& request, DaySerial today) {
  if (request.days > 0) {
    std::vector<store::AppointmentRecord> entries;
    ReadCalendar(isam, [&] { entries = ReadDays(isam, today, request.days); });
    // The rows are moved into the returned function, which keeps them after this call ends; only
    // the request is held by reference.
    return [&request, entries = std::move(entries)](std::ostream& out) {
      WriteDays(out, request.form, entries, request.conventions);
      return 0;
    };
  }
  Agenda agenda;
  ReadCalendar(isam, [&] { agenda = ReadAgenda(isam, today); });
  return [&request, today, agenda = std::move(agenda)](std::ostream& out) {
    WriteAgenda(out, request.form, today, agenda, request.conventions);
    return 0;
  };
}

Printing ReadForSearch(engine::Isam& isam, const Request& request) {
  const Folding folding;
  Matcher matcher(folding, request.text);
  std::vector<store::NameRecord> cards;
  std::vector<store::AppointmentRecord> entries;
  if (request.cards) ReadCards(isam, [&] { cards = ReadMatchingCards(isam, matcher); });
  if (request.entries) ReadCalendar(isam, [&] { entries = ReadMatchingEntries(isam, matcher); });
  return [&request, cards = std::move(cards), entries = std::move(entries)](std::ostream& out) {
    // The count WriteMutt returns decides the status: one or more gives 0, none gives 1. The
    // entries are not used in this form, and ChooseCommand has already turned their search off.
    if (request.form == Form::kMutt) return WriteMutt(out, cards) > 0 ? 0 : 1;
    WriteFound(out, request.form, cards, entries, request.conventions);
    return 0;
  };
}

Printing ReadForRemind(engine::Isam& isam, const Request& request, const platform::DateTime& now) {
  std::vector<store::AppointmentRecord> due;
  ReadCalendar(isam, [&] { due = ReadDue(isam, now, request.minutes); });
  return [&request, due = std::move(due)](std::ostream& out) {
    WriteDue(out, request.form, due, request.conventions);
    return 0;
  };
}

}  // namespace

Chosen ChooseCommand(const platform::CommandLine& line) {
  Chosen chosen;
  // The request is stored only at the very end, so a result that carries a misuse never carries a
  // request as well.
  auto misused = [&](const std::string& what) {
    chosen.misuse = what;
    return chosen;
  };
  Request r;
  if (line.Has(kAgendaOption)) {
    r.command = Command::kAgenda;
    // Without --days the value stays 0, which selects the three lists; a typed 0 is refused, so
    // the two cannot be confused.
    if (line.Has(kDaysOption) && !ReadNumber(line.Value(kDaysOption), 1, 366, r.days)) {
      return misused("--days takes a number of days from 1 to 366, not '" + line.Value(kDaysOption) + "'");
    }
  } else if (line.Has(kSearchOption)) {
    r.command = Command::kSearch;
    r.text = line.Value(kSearchOption);
    if (r.text.empty()) return misused("--search needs a text to search for");
    // --cards and --entries limit the search to their own kind; both
    // together are both kinds, as neither is.
    r.cards = line.Has(kCardsOption) || !line.Has(kEntriesOption);
    // With --cards alone, cards is true and entries is false || !true, which is false; with both
    // options or neither, both come out true.
    r.entries = line.Has(kEntriesOption) || !line.Has(kCardsOption);
    if (line.Has(kMuttOption)) {
      if (line.Has(kTsvOption)) return misused("--mutt and --tsv cannot be given together");
      if (line.Has(kEntriesOption)) return misused("--mutt lists the addresses of cards, not entries");
      r.form = Form::kMutt;
      r.cards = true;
      r.entries = false;
    }
  } else if (line.Has(kRemindOption)) {
    r.command = Command::kRemind;
    if (!ReadNumber(line.Value(kRemindOption), 1, 1440, r.minutes)) {
      return misused("--remind takes a number of minutes from 1 to 1440, not '" + line.Value(kRemindOption) + "'");
    }
  } else {
    return chosen;
  }
  // This cannot override the mutt form, since that pair of options was refused above.
  if (line.Has(kTsvOption)) r.form = Form::kTsv;
  chosen.request = r;
  return chosen;
}

int RunCommand(const Request& request, const platform::Clock& clock, std::ostream& out, std::ostream& err) {
  // The clock is read once, so that the day and the time belong to the same moment even when the
  // command runs across midnight.
  const platform::DateTime now = clock.Now();
  const DaySerial today = SerialOf(DayOfClock(now));
  engine::Isam isam;
  // The files are judged by what PELM keeps in each, as at every start: a
  // file of the wrong kind is refused, not read as empty.
  isam.SetCatalogue(store::PelmFiles());
  Printing print;
  try {
    switch (request.command) {
      case Command::kAgenda: print = ReadForAgenda(isam, request, today); break;
      case Command::kSearch: print = ReadForSearch(isam, request); break;
      case Command::kRemind: print = ReadForRemind(isam, request, now); break;
    }
    isam.CloseAll();
  } catch (const platform::ProgramError& e) {
    isam.Abandon();
    err << "pelm: " << e.what() << '\n';
    return 1;
  } catch (const std::bad_alloc&) {
    isam.Abandon();
    err << "pelm: not enough memory for what was found\n";
    return 1;
  }
  const int status = print(out);
  // Buffered output may fail only when it is flushed, so the stream is tested afterwards; a full
  // disk then gives status 1 whatever the command itself returned.
  out.flush();
  if (!out) {
    err << "pelm: the output could not be written\n";
    return 1;
  }
  return status;
}

}  // namespace pelm::commands

/*
 * Gathers calendar entries into vectors and, as a separate step, writes such vectors out as plain
 * text or tab-separated rows. The two Read functions walk the table and produce no output; the
 * Write functions need only the vectors, so the table can be closed in between. Both plain forms
 * go through PutList, which places each entry's lines on a TextPage and carries the row counter
 * from one list to the next.
 */
#include "commands/agenda.h"

#include <algorithm>
#include <functional>

#include "model/activities.h"
#include "model/activity_lines.h"
#include "model/text.h"
#include "store/schema.h"

namespace pelm::commands {
namespace {

constexpr int kChannel = store::kTimeChannel;

using Lines = std::function<ActivityBlock(const store::AppointmentRecord&)>;

// Lays out a list as the screen does, at `row` and on: its heading before
// its first entry, then each entry's lines.
void PutList(TextPage& page, int& row, const ActivityBlock* heading, const Lines& lines,
             const std::vector<store::AppointmentRecord>& entries) {
  // `row` belongs to the caller, so a list continues below the one before it. An empty list puts
  // nothing, not even its heading, and leaves the row where it was.
  auto put = [&](const ActivityBlock& b) {
    for (const ActivityText& t : b.texts) page.Put(row + t.offset, t.col, t.text);
    row += b.advance;
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == 0 && heading != nullptr) put(*heading);
    put(lines(entries[i]));
  }
}

// The lines of a to-do or scheduled entry, in the user's conventions.
Lines InConventions(ActivityBlock (*lines)(const store::AppointmentRecord&, const platform::Conventions&),
                    const platform::Conventions& conventions) {
  // The conventions are held by reference, so the returned function must not outlive them; here it
  // is used up within one PutList call.
  return [lines, &conventions](const store::AppointmentRecord& r) { return lines(r, conventions); };
}

void WriteAgendaPlain(std::ostream& out, DaySerial today, const Agenda& a, const platform::Conventions& conventions) {
  out << RTrim(FullDateText(today, conventions)) << "\n\n";
  TextPage page;
  int row = kActivitiesFirstRow;
  const ActivityBlock upcoming = UpcomingHeading(), to_do = ToDoHeading(), scheduled = ScheduledHeading();
  PutList(page, row, &upcoming, UpcomingLines, a.upcoming);
  PutList(page, row, &to_do, InConventions(ToDoLines, conventions), a.to_do);
  PutList(page, row, &scheduled, InConventions(ScheduledLines, conventions), a.scheduled);
  if (page.empty()) {
    out << kCalendarIsEmpty << '\n';
  } else {
    page.Write(out);
  }
}

void WriteAgendaTsv(std::ostream& out, const Agenda& a) {
  std::vector<std::string> header = EntryColumns();
  // The extra column goes first because each row below passes its list name ahead of the entry's
  // own fields.
  header.insert(header.begin(), "list");
  WriteTsvRow(out, header);
  for (const auto* list : {&a.upcoming, &a.to_do, &a.scheduled}) {
    // The name is found by comparing addresses, so the loop must run over pointers to the agenda's
    // own vectors, not copies.
    const char* name = list == &a.upcoming ? "upcoming" : list == &a.to_do ? "todo" : "scheduled";
    for (const store::AppointmentRecord& r : *list) WriteEntryRow(out, {name}, r);
  }
}

}  // namespace

Agenda ReadAgenda(engine::Isam& isam, DaySerial today) {
  Agenda a;
  auto into = [](std::vector<store::AppointmentRecord>& list) {
    return [&list](const store::AppointmentRecord& r) { list.push_back(r); };
  };
  ForEachUpcoming(isam, today, into(a.upcoming));
  ForEachToDo(isam, today, into(a.to_do));
  ForEachScheduled(isam, today, into(a.scheduled));
  return a;
}

void WriteAgenda(std::ostream& out, Form form, DaySerial today, const Agenda& agenda,
                 const platform::Conventions& conventions) {
  if (form == Form::kTsv) {
    WriteAgendaTsv(out, agenda);
  } else {
    WriteAgendaPlain(out, today, agenda, conventions);
  }
}

std::vector<store::AppointmentRecord> ReadDays(engine::Isam& isam, DaySerial today, int days) {
  // Today counts as the first day: with `days` 7 the last one is today + 6.
  const DaySerial last = std::min<DaySerial>(kLastDay, today + days - 1);
  std::vector<store::AppointmentRecord> entries;
  store::AppointmentRecord entry;
  isam.SetIndex(kChannel, "CalDate");
  for (isam.SeekGreaterOrEqual(kChannel, {engine::Value(today)}); !isam.AtEnd(kChannel); isam.MoveNext(kChannel)) {
    store::Retrieve(isam, kChannel, entry);
    // The index runs in date order, so the first entry past `last` ends the walk.
    if (entry.DATE > last) break;
    entries.push_back(entry);
  }
  return entries;
}

void WriteDays(std::ostream& out, Form form, const std::vector<store::AppointmentRecord>& entries,
               const platform::Conventions& conventions) {
  if (form == Form::kTsv) {
    WriteEntryTable(out, entries);
    return;
  }
  for (auto day = entries.begin(); day != entries.end();) {
    // Finds the end of a run of equal dates: dates 10, 10, 12 give two groups, of two entries and
    // one. Entries not sorted by date would print the same day more than once.
    const auto next = std::find_if(day, entries.end(), [&](const auto& r) { return r.DATE != day->DATE; });
    if (day != entries.begin()) out << '\n';
    out << RTrim(FullDateText(day->DATE, conventions)) << '\n';
    TextPage page;
    int row = 1;
    PutList(page, row, nullptr, InConventions(ScheduledLines, conventions), {day, next});
    page.Write(out);
    day = next;
  }
}

}  // namespace pelm::commands

// The exchange with calendar and address-book programs: the calendar in
// and out as iCalendar (RFC 5545), the cards as vCard (4.0 out; 2.1, 3.0
// and 4.0 in), run from the command line without a terminal:
//
//   pelm --import FILE            an iCalendar or a vCard file, told apart
//                                 by its content
//   pelm --export ical|vcard      the calendar or the cards to standard
//        [--output FILE]          output, or to FILE
//
// An import that meets a file it cannot read at all (neither format, or a
// structure that is broken) says so, naming the line, stores nothing and
// gives status 1. Otherwise every component is taken, cut or refused on
// its own, all that is taken is stored in one transaction, the account of
// it goes to standard error (report.h) and the status is 0. What each
// format maps to is said in ical_import.h, ical_export.h, vcard_import.h
// and vcard_export.h; a second import of the same file stores nothing
// twice (uid_map.h).
//
// Both formats are UTF-8; texts pass through the converter of
// platform/cp437.h into the records' code page 437 and out of it.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "engine/isam.h"
#include "platform/clock.h"
#include "store/schema.h"

namespace pelm::exchange {

// What an exchange works on: the engine with the database open
// (OpenExchange), its group table, and the clock that says what day it is.
struct Exchange {
  engine::Isam& isam;
  const store::GroupTable& groups;
  const platform::Clock& clock;
};

// Opens the database in the current working directory as an exchange
// needs it: OpenDatabase, then the two tables of UIDs. Returns false, with
// the cause in `failure`, when Manager.MDB cannot be used - when it is
// missing, before any file is created; other failures throw
// platform::ProgramError.
bool OpenExchange(engine::Isam& isam, store::GroupTable& groups, std::string& failure);

// Each returns the exit status, 0 or 1, and commits what it did. After a
// failure of the files the engine is abandoned: nothing of the work is
// kept and every channel is closed.
int ImportFile(Exchange& x, const std::filesystem::path& file, std::ostream& err);
int ExportCalendar(Exchange& x, std::ostream& out, std::ostream& err);
int ExportCards(Exchange& x, std::ostream& out, std::ostream& err);

// A whole run from the command line, in the current working directory (the
// caller has moved into the data directory and holds its lock).
enum class Action { kImport, kExportCalendar, kExportCards };
struct Request {
  Action action = Action::kImport;
  // The file to import; for an export, the file to write ("" for `out`),
  // which is replaced only once the export is complete. Relative names
  // are taken from the current working directory.
  std::filesystem::path file;
};
int RunExchange(const Request& request, const platform::Clock& clock, std::ostream& out, std::ostream& err);

}  // namespace pelm::exchange

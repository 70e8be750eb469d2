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
// it goes to standard error (formats/report.h) and the status is 0. What
// each format maps to is said in formats/ical_import.h, ical_export.h,
// vcard_import.h and vcard_export.h; a second import of the same file
// stores nothing twice (formats/uid_map.h).
//
// Neither way makes a file it does not need. An import reads and checks
// its file before it opens the database, so that a file it refuses (or
// cannot find) leaves the data directory as it was. An export writes
// nothing at all: it reads Calendar.MDB or Names.MDB for reading only - a
// missing one as an empty calendar or address book - so that it works on a
// read-only data directory. Neither copies Manager.MDB into the data
// directory: both read its group descriptions from the data directory's
// own Manager.MDB, or else from the one installed with the program.
//
// Both formats are UTF-8; texts pass through the converter of
// platform/cp437.h into the records' code page 437 and out of it
// (model/field_text.h). This is the command only: the formats themselves
// are in src/formats, and link no screen.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "engine/isam.h"
#include "formats/input.h"
#include "formats/originals.h"
#include "platform/clock.h"
#include "platform/output_file.h"
#include "store/schema.h"

namespace pelm::exchange {

// What an exchange works on: the engine with the database open
// (OpenExchange, or for reading only), its group table, and the clock that
// says what day it is.
struct Exchange {
  engine::Isam& isam;
  const store::GroupTable& groups;
  const platform::Clock& clock;
};

// The Manager.MDB an exchange reads the group descriptions from: the data
// directory's own when it has one, else `installed` ("" when that is "").
std::string ManagerFile(const std::string& installed);

// Opens the database in the current working directory as an import writes
// it: the group table read from `manager` (ReadGroupTable), then
// OpenDataFiles and the exchange's tables (OpenExchangeTables), each file
// given its id where it keeps none (KeepFileIds). Returns false, with the cause in `failure`,
// when `manager` cannot be used - before any file is created; other
// failures throw platform::ProgramError.
bool OpenExchange(engine::Isam& isam, store::GroupTable& groups, const std::string& manager,
                  std::string& failure);

// Keeps in Calendar.MDB and Names.MDB the ids their place gives them where
// they keep none yet (formats/uid_map.h), so that the UIDs of their exports go
// with them when the data directory is moved: pelm does this as it starts,
// an import as it opens them. Channels 1 and 2 are open for writing; the
// UID channels (7 and 8) are opened for it when they are not, and closed
// again. The caller commits.
void KeepFileIds(engine::Isam& isam);

// Each returns the exit status, 0 or 1. An import commits what it did;
// after a failure of the files the engine is abandoned: nothing of the
// work is kept and every channel is closed. `open`, when given, opens the
// database once the file is known to be sound (formats/input.h); without it the
// database is open already.
int ImportFile(Exchange& x, const std::filesystem::path& file, std::ostream& err,
               const DatabaseOpener& open = {}, Prefer prefer = Prefer::kNeither);
int ExportCalendar(Exchange& x, std::ostream& out, std::ostream& err);
int ExportCards(Exchange& x, std::ostream& out, std::ostream& err);

// A whole run from the command line, in the current working directory (the
// caller has moved into the data directory and holds its lock).
enum class Action { kImport, kExportCalendar, kExportCards };
struct Request {
  Action action = Action::kImport;
  // The file to import. A relative name is taken from the current working
  // directory.
  std::filesystem::path file;
  // Where an export goes (platform/output_file.h), found before the program
  // opened any file of its own; without it, `out`.
  std::optional<platform::OutputTarget> output;
  // The Manager.MDB installed with the program, read where the data
  // directory has none; "" for none.
  std::string installed_manager;
  // For an import: the side taken where a component was changed both in
  // pelm and in the file (--prefer-file, --prefer-pelm).
  Prefer prefer = Prefer::kNeither;
};
// A failure to get memory enough ends it with a message and status 1, as
// any other failure does; nothing is stored then.
int RunExchange(const Request& request, const platform::Clock& clock, std::ostream& out, std::ostream& err);

}  // namespace pelm::exchange

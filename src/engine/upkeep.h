// The engine's upkeep of whole files: the repair of a damaged file and the
// packing (compaction) of a file, as the tools isamrepr and isampack carry
// them out between runs of the program. Neither may run while a program has
// the file open.
//
// Both take a file name without regard to letter case ("names.mdb" finds
// Names.MDB) and keep what the engine relies on: every table with its
// columns - among them isam_id, the record id, and isam_seq, the last
// column of every index - every row's record id, and every index.
//
// RepairFile checks the file with SQLite's integrity check and compares its
// schema with what the engine makes (schema_check.h) and what the
// program's catalogue says belongs in it (catalogue.h). A sound file of the
// engine's own is left exactly as it is. A damaged or foreign one is
// rebuilt in a new file beside it from its rows alone: each table of the
// engine's is created again as the engine creates it (from the columns it
// declares), every row that can still be read from the table's pages is
// copied with its record id, and the engine's indexes are created again
// over the copied rows; triggers, views, other tables and other indexes
// stay out, and the summary names them. The rebuilt file is checked; the
// file as it was is kept beside it unchanged, as "<file>.damaged" or
// "<file>.foreign" (numbered ".2", ".3" ... when that name is taken), and
// the rebuilt file then takes the file's name in one step (a rename), so
// the name always holds one whole version or the other.
// Rows on damaged pages are lost; all others survive, those below a damaged
// inner page of their table too. A row lost with its page that an index
// still holds is given back with the fields the index holds (a card with
// its NAME, ZIP, GROUP and EXT), the others blank or 0, and counted as
// given back in part. Rows whose fields do not hold the kinds of
// value their columns declare are garbled and left out, and isam_seq is
// set to the record id, as the engine keeps it. When the file's list of
// tables is damaged so that some rows belong to no table it still
// describes, the file is left as it was rather than rebuilt without them.
// Records that come with the program (the help texts of Manager.MDB) and
// were not all brought back whole are taken from the installed copy of the
// file; records the user may change (the group descriptions) are kept as
// far as they came back and those lost are filled from the installed copy.
// A file left in write-ahead log mode is first set back to the rollback
// journal, its log played into it.
//
// Both write the present text format (UTF-8 texts without their trailing
// blanks; file_format.h): a damaged file of the earlier format is rebuilt
// and converted, and one that is packed is packed converted. A sound file
// that RepairFile leaves as it is keeps its format until the program or
// PackFile converts it.
//
// PackFile writes a compacted copy of a sound file (SQLite's VACUUM INTO)
// beside it and then makes the copy the file, keeping the previous version
// under the name with the extension ".bak" (Names.MDB -> Names.bak); an
// older backup of that name is replaced. The previous version is given its
// backup name before the packed copy takes the file's name, so that at no
// moment is the file missing. A damaged file is not packed.
//
// Both first remove what a killed run of the same work left beside the
// file (upkeep_file.h: its new versions and their journals), and nothing
// else.
//
// Failures (a missing or unreadable file, one that is not a database, a
// file too damaged to rebuild, a full disk) throw platform::ProgramError
// naming the file; the file is then left as it was and no new file remains.
#pragma once

#include <functional>
#include <string>

#include "engine/catalogue.h"

namespace pelm::engine {

struct RepairSetup {
  const Catalogue* catalogue = nullptr;  // what the program keeps in its files
  // The installed copy of the program's file of that (catalogue) name, ""
  // when there is none.
  std::function<std::string(const std::string& file)> installed_copy;
};

struct Repair {
  std::string file;  // the file's name as it exists
  bool rebuilt = false;
  // Every record came back whole (a record given back from its indexes
  // alone, or filled from the installed copy, did not).
  bool whole = true;
  std::string line;  // what was done ("Names.MDB: sound; left as it is", or what the rebuilt file kept)
};

Repair RepairFile(const std::string& name, const RepairSetup& setup = {});

// Returns a line saying what was done (the sizes before and after).
std::string PackFile(const std::string& name);

// The name of the backup of `name`: its extension replaced by ".bak" (one
// added when it has none).
std::string BackupName(const std::string& name);

}  // namespace pelm::engine

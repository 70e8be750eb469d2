// The sync of one book - the calendar with its folder and its to-dos'
// folder, or the cards with theirs - both ways, from the kept state
// (kept_state.h). Each file of a folder is one item; the two sides are
// compared item by item with what the last sync left:
//
//   folder \ pelm  unchanged        changed           deleted (F10)      housekeeping
//   unchanged      -                file written      file removed       file stays
//   changed        records updated  conflict          record back        file stays
//   removed        records removed  file written      -                  -
//   new            records added (or paired with the record it is already)
//   (none)         new record in pelm: file written
//
// "Changed in pelm" is what the export tells: a record whose text would
// go out other than the file has it (the program's own moves are no
// changes), a record deleted with F10, or a kept component an --import
// made newer. "Changed in the folder" is a file whose bytes are not those
// the last sync read or wrote, whatever its version numbers say. Both
// sides changed: pelm's record stays, the file stays as it is, the file's
// version is kept beside the record, and the item is told as a conflict at
// every sync until --prefer-file or --prefer-pelm takes a side. A file
// removed from the folder takes its records out of pelm with what pelm
// knew of them, so that the same component coming back is new again.
//
// The first sync of a folder pairs what is already there: a file whose
// component pelm keeps (from --import, or another folder) or whose UID a
// record made in pelm carries is that record's, and the two are compared
// with the kept component as their base; nothing is stored twice and no
// record gets a second file. A folder that holds none of the files the
// kept state lists is left as it is, with pelm, unless --force-delete says
// that its files were removed indeed; a folder put in the place of one
// synced before (another device or inode) is a first sync.
//
// A repeating event is one file, with what pelm changed as overrides and
// EXDATEs; when the spreading window has moved since the last sync, the
// occurrences that have entered it are added, and nothing else is written.
// A file that cannot be read, holds more than one item or the UID of
// another file, and a symbolic link, are told and left alone; pelm never
// writes or removes them, and writes no file through a link.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/isam.h"
#include "formats/originals.h"
#include "model/record_identity.h"
#include "platform/clock.h"
#include "platform/item_folder.h"
#include "store/schema.h"
#include "sync/sync_report.h"

namespace pelm::sync {

// One folder of the book in this run, with its role: 'E' the calendar's
// (its events, and its to-dos unless a folder of their own is given), 'T'
// the to-dos', 'C' the cards'.
struct Target {
  platform::ItemFolder* folder;
  char role;
};

struct SyncRules {
  exchange::Prefer prefer = exchange::Prefer::kNeither;
  bool force_delete = false;
};

// Syncs the book with its folders, each locked by the caller; the database
// open as an import opens it, with the sync's tables of the book's file
// (store::OpenSyncTables). Tells what it did on `report` and leaves the
// work uncommitted. Returns false when a folder could not be read or
// written, or was left as it was because it holds none of its files (the
// status 1); a failure of the database throws platform::ProgramError.
bool SyncBook(engine::Isam& isam, Book book, const store::GroupTable& groups, const platform::Clock& clock,
              const std::vector<Target>& targets, const SyncRules& rules, SyncReport& report);

// After a SyncBook that went through (true), its work committed: marks
// its folders as leaving pelm's side settled at the state of the book's
// file, so that the next sync, finding the file as this one left it (no
// record changed since, by pelm or by any other program), takes every
// item's records as they were and reads none of them. The mark is a
// change of the file of its own, to be committed alone; none is written
// when the folders carry the file's stamp already (a quiet sync). Whether
// it wrote.
bool KeepSettled(engine::Isam& isam, Book book, const std::vector<Target>& targets);

}  // namespace pelm::sync

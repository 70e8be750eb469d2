// The data files as the commands read them, beside the screens and the
// tools that may be writing them, without the directory's lock: each file
// opened for reading only (nothing is created, converted, written or
// played back, so a read-only directory is no hindrance), the rows a
// command needs read into memory in one short snapshot of the file
// (engine::Isam::ReadSnapshot: one transaction, the replaced-file check),
// and the file closed again before anything is written anywhere, so that
// a reader of the output that stalls holds no file.
#pragma once

#include <functional>

#include "engine/isam.h"

namespace pelm::commands {

// Runs `read` in one snapshot of table "Time" of Calendar.MDB, open on its
// channel (store::kTimeChannel), and closes it afterwards. `read` places
// the channel itself, and may run twice (the file replaced meanwhile by
// the repair or pack tool): it starts afresh each time. A missing file, or
// one without the table (left empty by a kill during a first start),
// holds nothing to read: `read` is not run and the answer is false. A file
// that cannot be read as it is (one that needs its one-time conversion, a
// damaged or foreign one, one beside the journal of a change cut off, one
// still being changed after the engine's patience) throws
// platform::ProgramError.
// REQUIRES: the catalogue of PELM's files set on `isam` (store::PelmFiles).
bool ReadCalendar(engine::Isam& isam, const std::function<void()>& read);
// The same for table "Names" of Names.MDB (store::kNamesChannel).
bool ReadCards(engine::Isam& isam, const std::function<void()>& read);

}  // namespace pelm::commands

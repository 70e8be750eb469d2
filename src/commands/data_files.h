// The data files as the commands read them: each file opened for reading
// only (nothing is created, converted or written, so a read-only directory
// is no hindrance), the rows a command needs read into memory in one go,
// and the file closed again - which ends its read transaction - before
// anything is written anywhere.
#pragma once

#include <functional>

#include "engine/isam.h"

namespace pelm::commands {

// Runs `read` with table "Time" of Calendar.MDB open on its channel
// (store::kTimeChannel, in record-id order) and closes it afterwards.
// A missing file, or one without the table (left empty by a kill during a
// first start), holds nothing to read: `read` is not run and the answer is
// false. A file that cannot be read as it is (one that needs its one-time
// conversion, a damaged or foreign one) throws platform::ProgramError.
// REQUIRES: the catalogue of PELM's files set on `isam` (store::PelmFiles).
bool ReadCalendar(engine::Isam& isam, const std::function<void()>& read);
// The same for table "Names" of Names.MDB (store::kNamesChannel).
bool ReadCards(engine::Isam& isam, const std::function<void()>& read);

}  // namespace pelm::commands

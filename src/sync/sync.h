// pelm --sync: the calendar and the cards kept in step, both ways, with
// folders of iCalendar and vCard files in the vdir layout (one item a
// file), which vdirsyncer keeps in step with a CalDAV or CardDAV server and
// khal and khard read. pelm reaches no network itself: the folder is the
// meeting place.
//
//   pelm --sync [--calendar-folder DIR] [--contacts-folder DIR]
//               [--tasks-folder DIR] [--prefer-file | --prefer-pelm]
//               [--force-delete]
//
// The calendar's entries go to the calendar folder; its to-dos too, unless
// a folder of their own is given (some servers keep tasks in a collection
// of their own); the cards go to the contacts folder. A side without a
// folder is not synced. What each file and record becomes is said in
// book_sync.h.
//
// It runs without a terminal in the data directory, under its lock, like
// --import, and holds a lock of each folder while it works on it (a flock
// of the folder itself), so that two data directories never sync one
// folder at once. Statuses: 0, also when files were left alone or
// conflicts told; 1 when a folder cannot be found, read or written, or
// was left as it was because it holds none of its files; 75 (the system's
// "try again later") when another program holds the data directory or a
// folder, so that a timer beside the screens tries again the next time.
#pragma once

#include <ostream>
#include <string>

#include "formats/originals.h"
#include "platform/clock.h"

namespace pelm::sync {

inline constexpr int kTryAgainLater = 75;

struct Request {
  struct Folder {
    std::string path;      // an absolute path; "" for none
    std::string named_by;  // where it was named, for a message: "--calendar-folder"
  };
  Folder calendar, contacts, tasks;
  exchange::Prefer prefer = exchange::Prefer::kNeither;
  bool force_delete = false;
  // The Manager.MDB installed with the program, read where the data
  // directory has none (for the groups' descriptions); "" for none.
  std::string installed_manager;
  // Standard error is a terminal: a long sync shows how far it has come.
  bool progress = false;
};

// The whole sync, in the current working directory (the caller has moved
// into the data directory and holds its lock).
int RunSync(const Request& request, const platform::Clock& clock, std::ostream& err);

}  // namespace pelm::sync

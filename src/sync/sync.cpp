// pelm --sync (sync.h): the folders found and locked, the database
// opened, each book synced, and all of it committed at once.
#include "sync/sync.h"

#include <memory>
#include <new>
#include <vector>

#include "exchange/exchange.h"
#include "platform/error.h"
#include "platform/item_folder.h"
#include "store/schema.h"
#include "sync/book_sync.h"
#include "sync/sync_report.h"

namespace pelm::sync {
namespace {

struct Opened {
  std::vector<std::unique_ptr<platform::ItemFolder>> folders;
  std::vector<Target> calendar, cards;
};

// The folders, each opened once (one folder named twice is one, and locked
// once). Returns the status to end with, or -1 to go on.
int OpenFolders(const Request& request, Opened& opened, std::ostream& err) {
  const std::pair<const Request::Folder*, char> named[] = {
      {&request.calendar, 'E'}, {&request.tasks, 'T'}, {&request.contacts, 'C'}};
  for (const auto& [folder, role] : named) {
    if (folder->path.empty()) continue;
    std::unique_ptr<platform::ItemFolder> dir;
    try {
      dir = std::make_unique<platform::ItemFolder>(folder->path);
    } catch (const platform::ProgramError& e) {
      err << "pelm: " << e.what() << " (" << folder->named_by << "); nothing was synced\n";
      return 1;
    }
    platform::ItemFolder* same = nullptr;
    for (const auto& other : opened.folders) {
      if (other->device() == dir->device() && other->inode() == dir->inode()) same = other.get();
    }
    if (same == nullptr) {
      std::string holder;
      if (!dir->Lock(holder)) {
        err << "pelm: " << dir->path() << ": the folder is being synced by another program"
            << (holder.empty() ? "" : " (" + holder + ")") << "; try again later\n";
        return kTryAgainLater;
      }
      opened.folders.push_back(std::move(dir));
      same = opened.folders.back().get();
    }
    if (role == 'C') {
      opened.cards.push_back(Target{same, role});
    } else if (!(role == 'T' && !opened.calendar.empty() && opened.calendar.front().folder == same)) {
      // The to-dos' folder named as the calendar's is the calendar's.
      opened.calendar.push_back(Target{same, role});
    }
  }
  return -1;
}

}  // namespace

int RunSync(const Request& request, const platform::Clock& clock, std::ostream& err) {
  Opened opened;
  if (const int status = OpenFolders(request, opened, err); status >= 0) return status;
  engine::Isam isam;
  store::GroupTable groups{};
  SyncReport report(err, request.progress);
  const SyncRules rules{request.prefer, request.force_delete};
  bool sound = true;
  try {
    std::string failure;
    if (!exchange::OpenExchange(isam, groups, exchange::ManagerFile(request.installed_manager), failure)) {
      err << "pelm: " << failure << "; nothing was synced\n";
      return 1;
    }
    bool calendar = false, cards = false;
    if (!opened.calendar.empty()) {
      store::OpenSyncTables(isam, store::kCalendarFile);
      calendar = SyncBook(isam, Book::kCalendar, groups, clock, opened.calendar, rules, report);
      sound = calendar && sound;
    }
    if (!opened.cards.empty()) {
      store::OpenSyncTables(isam, store::kNamesFile);
      cards = SyncBook(isam, Book::kCards, groups, clock, opened.cards, rules, report);
      sound = cards && sound;
    }
    isam.Commit();
    try {
      // Each book's file in a transaction of its own: the stamp it gets is
      // the one the mark foretells. A mark that cannot be written costs
      // the next sync only a walk of pelm's records.
      if (calendar) KeepSettled(isam, Book::kCalendar, opened.calendar);
      if (cards) KeepSettled(isam, Book::kCards, opened.cards);
      isam.CloseAll();
    } catch (const platform::ProgramError&) {
      isam.Abandon();
    }
  } catch (const platform::ProgramError& e) {
    isam.Abandon();
    err << "pelm: " << e.what() << "; the sync was not kept (what it wrote to the folders is paired at the next)\n";
    return 1;
  } catch (const std::bad_alloc&) {
    isam.Abandon();
    err << "pelm: not enough memory to sync; the sync was not kept\n";
    return 1;
  }
  return sound ? 0 : 1;
}

}  // namespace pelm::sync

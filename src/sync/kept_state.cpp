// The sync's tables, read and written (kept_state.h).
#include "sync/kept_state.h"

#include <algorithm>
#include <cstdlib>

#include "model/text.h"
#include "store/schema.h"

namespace pelm::sync {
namespace {

// Padding is cut before the digits are read; a text without digits gives 0.
std::uint64_t Number(const std::string& text) { return std::strtoull(RTrim(text).c_str(), nullptr, 10); }

// `folder` is the folder's own row id, by which Load finds the items again, so the folder's row
// must be stored before this is called for an item.
store::SyncItemRecord RowOf(engine::RecordId folder, const Item& item) {
  store::SyncItemRecord r;
  r.FOLDER = static_cast<std::int32_t>(folder);
  r.NAME = item.name;
  r.ORIGINAL = static_cast<std::int32_t>(item.original);
  r.FILE = Pad(item.file.Text(), 64);
  r.CONTENT = Pad(item.content, 32);
  r.BASE = Pad(item.base, 32);
  r.DIGEST = Pad(item.digest, 32);
  // Two characters, which Load takes apart by position: a series in conflict is "CS", an ordinary
  // settled item two spaces.
  r.STATE = std::string{item.state, item.series ? 'S' : ' '};
  return r;
}

// Writes `r` as the row `row` of the table on `channel`: a new row where
// `row` is 0, which `row` then names.
template <class R>
void Put(engine::Isam& isam, int channel, engine::RecordId& row, const R& r) {
  if (row == 0) {
    store::Insert(isam, channel, r);
    // The caller's `row` is set so that a later Put of the same item or folder updates this row
    // and inserts no second one.
    row = isam.CurrentRecordId(channel);
  } else {
    isam.MoveToRecord(channel, row);
    store::Update(isam, channel, r);
  }
}

}  // namespace

// Walks the folders' rows for an exact match of the path. With none, `row` stays 0, which makes
// Save insert the folder.
FolderState KeptState::Load(const std::string& path) {
  FolderState f;
  f.path = path;
  store::SyncFolderRecord r;
  isam_.SetIndex(folders_, "");
  for (isam_.MoveFirst(folders_); !isam_.AtEnd(folders_); isam_.MoveNext(folders_)) {
    store::Retrieve(isam_, folders_, r);
    if (r.PATH != path) continue;
    f.row = isam_.CurrentRecordId(folders_);
    f.device = Number(r.DEVICE);
    f.inode = Number(r.INODE);
    f.role = r.ROLE[0];
    f.day = r.DAY;
    f.stamp = RTrim(r.STAMP);
    break;
  }
  if (f.row == 0) return f;
  // As the file holds the rows: their texts are ASCII (the name a long
  // text), and a quiet sync reads nothing else of the kind.
  engine::Record row;
  // Gives a reference, so that the texts below can be moved out of `row`; the next RetrieveStored
  // fills it anew.
  auto text = [&](std::size_t i) -> std::string& { return std::get<std::string>(row[i]); };
  for (isam_.SeekEqual(items_, {static_cast<std::int32_t>(f.row)}); !isam_.AtEnd(items_); isam_.MoveNext(items_)) {
    isam_.RetrieveStored(items_, row);
    // The rows of one folder follow each other from the one sought, so the first row of another
    // folder ends the walk.
    if (std::get<std::int32_t>(row[0]) != f.row) break;
    Item& item = f.items.emplace_back();
    item.row = isam_.CurrentRecordId(items_);
    item.name = std::move(text(1));
    item.original = std::get<std::int32_t>(row[2]);
    platform::FileVersion::Parse(text(3), item.file);
    item.content = std::move(text(4));
    item.base = std::move(text(5));
    item.digest = std::move(text(6));
    const std::string& state = text(7);
    // The stored text may be shorter than the two characters RowOf wrote, so each is looked at
    // only where it exists: "C" alone is a conflict and no series.
    item.state = state.empty() ? ' ' : state[0];
    item.series = state.size() > 1 && state[1] == 'S';
  }
  return f;
}

std::vector<std::pair<char, engine::RecordId>> KeptState::OthersHeld(engine::RecordId except_row,
                                                                       const std::string& except_path) {
  std::vector<std::pair<engine::RecordId, char>> folders;
  store::SyncFolderRecord r;
  isam_.SetIndex(folders_, "");
  for (isam_.MoveFirst(folders_); !isam_.AtEnd(folders_); isam_.MoveNext(folders_)) {
    store::Retrieve(isam_, folders_, r);
    const engine::RecordId row = isam_.CurrentRecordId(folders_);
    // Left out by row or by path, whichever matches: a folder not saved yet has row 0, and only
    // its path can tell it.
    if (row != except_row && r.PATH != except_path) folders.emplace_back(row, r.ROLE[0]);
  }
  std::vector<std::pair<char, engine::RecordId>> held;
  store::SyncItemRecord i;
  for (const auto& [row, role] : folders) {
    for (isam_.SeekEqual(items_, {static_cast<std::int32_t>(row)}); !isam_.AtEnd(items_); isam_.MoveNext(items_)) {
      store::Retrieve(isam_, items_, i);
      if (i.FOLDER != row) break;
      // An item with original 0 names no kept component, so there is nothing for it to hold.
      if (i.ORIGINAL != 0) held.emplace_back(role, i.ORIGINAL);
    }
  }
  return held;
}

// Only marks the items. Their rows, and the items in memory, stay until Save removes them.
void KeptState::Forget(FolderState& folder) {
  for (Item& item : folder.items) item.gone = true;
}

// The rows are gathered first and written after the walk. One stale folder is enough to write them
// all: with stamps `now` and an older one, both get `next`, since the write itself moves the
// file's stamp on and a folder left at `now` would be behind it. Where all stand at `now`, or no
// path is found, nothing is written.
bool KeptState::Stamp(const std::vector<std::string>& paths, const std::string& now, const std::string& next) {
  std::vector<std::pair<engine::RecordId, store::SyncFolderRecord>> rows;
  bool stale = false;
  store::SyncFolderRecord r;
  isam_.SetIndex(folders_, "");
  for (isam_.MoveFirst(folders_); !isam_.AtEnd(folders_); isam_.MoveNext(folders_)) {
    store::Retrieve(isam_, folders_, r);
    if (std::find(paths.begin(), paths.end(), r.PATH) == paths.end()) continue;
    stale = stale || RTrim(r.STAMP) != now;
    rows.emplace_back(isam_.CurrentRecordId(folders_), r);
  }
  if (!stale) return false;
  for (auto& [row, folder] : rows) {
    folder.STAMP = Pad(next, store::kStampWidth);
    isam_.MoveToRecord(folders_, row);
    store::Update(isam_, folders_, folder);
  }
  return true;
}

// The folder's row goes first: Put gives a new folder its id, and each item's row needs it.
void KeptState::Save(FolderState& folder) {
  if (folder.row == 0 || folder.dirty) {
    store::SyncFolderRecord r;
    r.PATH = folder.path;
    r.DEVICE = Pad(std::to_string(folder.device), 20);
    r.INODE = Pad(std::to_string(folder.inode), 20);
    r.ROLE = std::string(1, folder.role);
    r.DAY = folder.day;
    r.STAMP = Pad(folder.stamp, store::kStampWidth);
    Put(isam_, folders_, folder.row, r);
    folder.dirty = false;
  }
  bool any_gone = false;
  for (Item& item : folder.items) {
    if (item.gone) {
      any_gone = true;
      // An item that was never stored has no row to delete; one whose row is already missing is
      // passed over as well. Being gone outweighs being dirty.
      if (item.row != 0) {
        isam_.MoveToRecord(items_, item.row);
        if (!isam_.AtEnd(items_)) isam_.Delete(items_);
      }
      continue;
    }
    if (item.dirty || item.row == 0) {
      Put(isam_, items_, item.row, RowOf(folder.row, item));
      item.dirty = false;
    }
  }
  // Erased only after the loop, as erasing within it would invalidate the iteration over the same
  // vector.
  if (any_gone) std::erase_if(folder.items, [](const Item& i) { return i.gone; });
}

}  // namespace pelm::sync

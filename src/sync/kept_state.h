// What the sync keeps of each folder it keeps in step, in tables of the
// data file whose records the folder holds (store/schema.h: "SyncFolder"
// and "SyncItem" of Calendar.MDB and Names.MDB).
//
// The account of a folder belongs to that folder alone: it is found by the
// folder's absolute path and holds the device and inode the folder had, so
// that a folder put in its place (another collection, an empty mount point)
// is known for another. For each file it holds:
//   - its name;
//   - what tells its version: its size, modification time in nanoseconds
//     and inode, as lstat gives them, and the hash of its bytes. A quiet
//     sync reads no file: the stat of each tells it unchanged, since every
//     program that writes a vdir folder renames a new file into place (a
//     new inode) or writes it in place (a new time). A file whose stat has
//     moved is read, and is changed only when its bytes are: a file written
//     again as it was (vdirsyncer fetching it anew, a `touch`) is no edit,
//     and no conflict with a change made in pelm;
//   - the kept component its records are made from (formats/originals.h):
//     every file the sync wrote or read becomes one, so that a record made
//     in pelm is written again from its own text, and the records are the
//     component's kept rows;
//   - the digest of that component's text and of its records as they were
//     at the last sync, by which a change made in pelm since - by the
//     screens, or by an --import - is told without reading any file;
//   - whether its records are in conflict with it, whether it could not be
//     read, and whether it is a series spread over the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/isam.h"
#include "platform/item_folder.h"

namespace pelm::sync {

// One file of a folder, as the last sync left it.
struct Item {
  engine::RecordId row = 0;  // in "SyncItem"; 0 for one not kept yet
  std::string name;
  engine::RecordId original = 0;  // 0: the file holds nothing pelm keeps
  platform::FileVersion file;
  std::string content;  // the hash of its bytes
  std::string base;     // the digest of its component's text
  std::string digest;   // the digest of its records
  char state = ' ';     // ' ', kConflict or kUnreadable
  bool series = false;  // its records are occurrences spread over the window
  bool dirty = false;   // to be written back
  bool gone = false;    // to be forgotten
  // For the run only: the file was left alone, or its pelm side is done
  // with (settled); it was just read, and its records are to be compared
  // with it however their digest stands (check).
  bool settled = false;
  bool check = false;
};
inline constexpr char kConflict = 'C';
inline constexpr char kUnreadable = 'U';

// One folder's account.
struct FolderState {
  engine::RecordId row = 0;  // in "SyncFolder"; 0 for a folder not synced before
  std::string path;
  std::uint64_t device = 0, inode = 0;
  char role = ' ';           // 'E' the calendar's, 'T' the to-dos', 'C' the cards'
  std::int32_t day = 0;      // the day its series were last spread
  std::string stamp;         // the data file's change stamp when the last sync left pelm's side settled
  std::vector<Item> items;
  bool dirty = false;        // the folder's own row to be written back
};

// The two tables of one data file, open on their channels
// (store::OpenSyncTables).
class KeptState {
 public:
  KeptState(engine::Isam& isam, int folder_channel, int item_channel)
      : isam_(isam), folders_(folder_channel), items_(item_channel) {}

  // The account of the folder at `path`, with its items; a folder not
  // synced before has row 0 and none.
  FolderState Load(const std::string& path);
  // The items of every other folder of the file, by role: the kept
  // components they hold.
  std::vector<std::pair<char, engine::RecordId>> OthersHeld(engine::RecordId except_row, const std::string& except_path);
  // Forgets the items of the folder (its files belong to a folder that is
  // no longer there).
  void Forget(FolderState& folder);
  // Writes back what changed: the folder's row when dirty, each dirty
  // item, and removes those gone. Nothing for a state that did not change.
  void Save(FolderState& folder);
  // Where the change stamp of a folder at `paths` is not `now`, sets that
  // of each of them to `next`; whether it wrote.
  bool Stamp(const std::vector<std::string>& paths, const std::string& now, const std::string& next);

 private:
  engine::Isam& isam_;
  int folders_, items_;
};

}  // namespace pelm::sync

// The database files, their tables, record layouts, indexes and channels,
// and the two routines that open them.
#pragma once

#include <array>
#include <string>

#include "engine/isam.h"
#include "store/records.h"

namespace pelm::store {

// Channels under which the program keeps its tables open.
inline constexpr int kTimeChannel = 1;      // Calendar.MDB "Time"
inline constexpr int kNamesChannel = 2;     // Names.MDB "Names"
inline constexpr int kArchiveChannel = 3;   // Archive.MDB "Names" (only inside an archive operation)
inline constexpr int kCopyOfChannel = 4;    // Archive.MDB "CopyOf" (opened and closed with channel 3)
inline constexpr int kMessagesChannel = 5;  // Manager.MDB "Messages"
inline constexpr int kGroupChannel = 6;     // Manager.MDB "Group"
// The exchange's record of imported identities (OpenExchangeUids).
inline constexpr int kTimeUidChannel = 7;   // Calendar.MDB "ExchangeUid"
inline constexpr int kNamesUidChannel = 8;  // Names.MDB "ExchangeUid"
// The components other programs gave, and the records as they were stored
// from them (OpenExchangeTables).
inline constexpr int kTimeOriginalChannel = 9;    // Calendar.MDB "ExchangeOriginal"
inline constexpr int kNamesOriginalChannel = 10;  // Names.MDB "ExchangeOriginal"
inline constexpr int kTimeKeptChannel = 11;       // Calendar.MDB "ExchangeKept"
inline constexpr int kNamesKeptChannel = 12;      // Names.MDB "ExchangeKept"
// The same three of the archive's cards (opened and closed with channel 3).
inline constexpr int kArchiveUidChannel = 13;       // Archive.MDB "ExchangeUid"
inline constexpr int kArchiveOriginalChannel = 14;  // Archive.MDB "ExchangeOriginal"
inline constexpr int kArchiveKeptChannel = 15;      // Archive.MDB "ExchangeKept"
// The sync's account of the folders it keeps in step (OpenSyncTables).
inline constexpr int kTimeSyncFolderChannel = 16;   // Calendar.MDB "SyncFolder"
inline constexpr int kTimeSyncItemChannel = 17;     // Calendar.MDB "SyncItem"
inline constexpr int kNamesSyncFolderChannel = 18;  // Names.MDB "SyncFolder"
inline constexpr int kNamesSyncItemChannel = 19;    // Names.MDB "SyncItem"

inline constexpr const char* kCalendarFile = "Calendar.MDB";
inline constexpr const char* kNamesFile = "Names.MDB";
inline constexpr const char* kArchiveFile = "Archive.MDB";
inline constexpr const char* kManagerFile = "Manager.MDB";

// The table of the exchange with calendar and address-book programs, in
// Calendar.MDB and in Names.MDB: one row per entry or card that an import
// stored, holding the identity (UID) the other program gave it and, for one
// occurrence of a repeating event, that occurrence (RID); RECORD is the
// record id of the entry or card in the file's own table. It lets a second
// import of the same file pass over what the first one stored, even after
// the entry was moved or edited.
inline constexpr const char* kExchangeUidTable = "ExchangeUid";
inline constexpr int kUidWidth = 255;
inline constexpr int kRidWidth = 16;

// The exchange's record of what other programs gave, in Calendar.MDB and
// Names.MDB (and in Archive.MDB for the archived cards), so that an export
// gives it back (formats/originals.h):
//   "ExchangeOriginal"  one row per component kept whole: the events and
//                       to-dos of one UID (a repeating event with its
//                       changed occurrences) or a card, with its version
//                       (SEQUENCE, LAST-MODIFIED or REV), the digest of its
//                       text, the text as the file had it, and a newer
//                       version that conflicts with a change made in pelm;
//                       and in Calendar.MDB one per time zone the events
//                       name (UID its TZID). Indexes "Uid" (KIND, UID)
//                       and "Digest" (DIGEST).
//   "ExchangeKept"      one row per record made from a kept component: the
//                       record's id (RECORD), its component's (ORIGINAL),
//                       its occurrence (RID), what became of it (MARK), and
//                       the record's fields as they were stored at the last
//                       import, by which a change made in pelm is told.
//                       Indexes "Record" (RECORD) and "Original" (ORIGINAL).
inline constexpr const char* kOriginalTable = "ExchangeOriginal";
inline constexpr const char* kKeptTable = "ExchangeKept";
inline constexpr int kModifiedWidth = 16;
inline constexpr int kDigestWidth = 32;
// A data file's change stamp (engine ChangeStamp): device, inode and
// change counter in decimal, at most 20 + 20 + 10 digits and two colons.
inline constexpr int kStampWidth = 64;

// The sync's account of each folder it keeps in step with Calendar.MDB or
// Names.MDB (sync/sync.h), in the file whose records the folder holds:
//   "SyncFolder"  one row per folder: its absolute path, the device and
//                 inode it had when it was last synced, its role, the
//                 day its series were last spread, and the change stamp
//                 of the file (engine ChangeStamp) when the last sync left
//                 pelm's side settled. No index.
//   "SyncItem"    one row per file of a folder as it was at the last sync:
//                 its folder, its name, the kept component it holds, what
//                 tells its version (size, modification time, inode, and
//                 the hash of its bytes), the digests of the component's
//                 text and of its records then, and its state. Index
//                 "Folder" (FOLDER).
inline constexpr const char* kSyncFolderTable = "SyncFolder";
inline constexpr const char* kSyncItemTable = "SyncItem";

// The table of the archive's own in Archive.MDB: one row per archived card
// (COPY, its record id in the archive's "Names") naming the card of
// Names.MDB it is a copy of (CARD, that card's record id): the card it was
// archived from, or the card a retrieve made from it since. The row is
// written in the same transaction as the copy, so that two cards of one
// NAME each keep a copy of their own. A copy without a row (archived by an
// earlier version) is matched by its NAME alone.
inline constexpr const char* kCopyOfTable = "CopyOf";

const engine::Layout& AppointmentLayout();
const engine::Layout& NameLayout();
const engine::Layout& MessageLayout();
const engine::Layout& GroupLayout();
const engine::Layout& ExchangeUidLayout();  // UID, RID, RECORD
const engine::Layout& CopyOfLayout();       // COPY, CARD
const engine::Layout& ExchangeOriginalLayout();
const engine::Layout& KeptEntryLayout();  // RECORD, ORIGINAL, RID, MARK, LINES, then the fields of "Time"
const engine::Layout& KeptCardLayout();   // the same, then the fields of "Names"
const engine::Layout& SyncFolderLayout();  // PATH, DEVICE, INODE, ROLE, DAY, STAMP
const engine::Layout& SyncItemLayout();    // FOLDER, NAME, ORIGINAL, FILE, CONTENT, BASE, DIGEST, STATE
// The program's files with their tables, layouts and indexes, as the
// engine judges and repairs them (engine/catalogue.h). The routines below
// give it to the engine before they open anything. Manager.MDB's help
// texts are the program's own; its group records the user may change.
const engine::Catalogue& PelmFiles();

// Bytes of a record of the layout (text widths plus 2 or 4 per integer; a
// long text, of no fixed size, counts none).
int LayoutBytes(const engine::Layout& layout);

// Conversions between the in-memory records and the engine's records. A
// help height read from the file is held within 1-7.
engine::Record ToRecord(const AppointmentRecord& r);
engine::Record ToRecord(const NameRecord& r);
engine::Record ToRecord(const MessageRecord& r);
engine::Record ToRecord(const GroupRecord& r);
engine::Record ToRecord(const ExchangeUidRecord& r);
engine::Record ToRecord(const CopyOfRecord& r);
// The same into `out`, whose texts keep their room.
void ToRecord(const AppointmentRecord& r, engine::Record& out);
void ToRecord(const NameRecord& r, engine::Record& out);
void ToRecord(const MessageRecord& r, engine::Record& out);
void ToRecord(const GroupRecord& r, engine::Record& out);
void ToRecord(const ExchangeUidRecord& r, engine::Record& out);
void ToRecord(const CopyOfRecord& r, engine::Record& out);
void ToRecord(const ExchangeOriginalRecord& r, engine::Record& out);
void ToRecord(const KeptEntryRecord& r, engine::Record& out);
void ToRecord(const KeptCardRecord& r, engine::Record& out);
void ToRecord(const SyncFolderRecord& r, engine::Record& out);
void ToRecord(const SyncItemRecord& r, engine::Record& out);
// The kept rows' records as new engine records.
template <class R>
engine::Record ToRecord(const R& r) {
  engine::Record out;
  ToRecord(r, out);
  return out;
}
void FromRecord(const engine::Record& in, AppointmentRecord& r);
void FromRecord(const engine::Record& in, NameRecord& r);
void FromRecord(const engine::Record& in, MessageRecord& r);
void FromRecord(const engine::Record& in, GroupRecord& r);
void FromRecord(const engine::Record& in, ExchangeUidRecord& r);
void FromRecord(const engine::Record& in, CopyOfRecord& r);
void FromRecord(const engine::Record& in, ExchangeOriginalRecord& r);
void FromRecord(const engine::Record& in, KeptEntryRecord& r);
void FromRecord(const engine::Record& in, KeptCardRecord& r);
void FromRecord(const engine::Record& in, SyncFolderRecord& r);
void FromRecord(const engine::Record& in, SyncItemRecord& r);
// The same, exchanging texts with `in` where they fit as they are: `in`
// is left holding texts of `r`'s former ones.
void MoveFromRecord(engine::Record& in, AppointmentRecord& r);
void MoveFromRecord(engine::Record& in, NameRecord& r);
void MoveFromRecord(engine::Record& in, MessageRecord& r);
void MoveFromRecord(engine::Record& in, GroupRecord& r);
void MoveFromRecord(engine::Record& in, ExchangeUidRecord& r);
void MoveFromRecord(engine::Record& in, CopyOfRecord& r);
void MoveFromRecord(engine::Record& in, ExchangeOriginalRecord& r);
void MoveFromRecord(engine::Record& in, KeptEntryRecord& r);
void MoveFromRecord(engine::Record& in, KeptCardRecord& r);
void MoveFromRecord(engine::Record& in, SyncFolderRecord& r);
void MoveFromRecord(engine::Record& in, SyncItemRecord& r);

// Record operations on a channel in terms of the in-memory layouts. The
// engine's record between the two is a buffer kept for the next operation,
// so that a walk over many records does not make its texts anew each time.
template <class R>
void Retrieve(engine::Isam& isam, int channel, R& out) {
  thread_local engine::Record rec;
  isam.Retrieve(channel, rec);
  MoveFromRecord(rec, out);
}
template <class R>
void Insert(engine::Isam& isam, int channel, const R& r) {
  thread_local engine::Record rec;
  ToRecord(r, rec);
  isam.Insert(channel, rec);
}
template <class R>
void Update(engine::Isam& isam, int channel, const R& r) {
  thread_local engine::Record rec;
  ToRecord(r, rec);
  isam.Update(channel, rec);
}

// The group table in memory: element n holds the record whose NUM is n
// (element 0 is unused).
using GroupTable = std::array<GroupRecord, 53>;

// Opens Manager.MDB on channels 5 and 6, selects "Grouper", loads the 52
// group records and selects "Mess"; then opens channels 1 and 2, creates
// the six indexes of the program's own tables where they are missing and
// selects "CalDate" and "AssocName". An index that is missing is created on
// its own, so a database in which only some indexes exist heals itself;
// existing ones are left silently.
// Returns false when Manager.MDB is missing or unusable (the start-up then
// shows the missing-help-file screen), with the cause in `failure` when
// given; Calendar.MDB and Names.MDB are then not opened, so none is made.
// Other failures throw ProgramError.
//
// A group record whose NUM is not 1-52 is passed over; a group the table
// lacks is held as its letter with a blank description.
bool OpenDatabase(engine::Isam& isam, GroupTable& groups, std::string* failure = nullptr);

// The second half of OpenDatabase: opens channels 1 and 2 (Calendar.MDB
// and Names.MDB, made when missing), creates the missing indexes and
// selects "CalDate" and "AssocName".
void OpenDataFiles(engine::Isam& isam);

// Loads `groups` from the table "Group" of `manager` (a Manager.MDB, by any
// path), opened for reading only on channel 6 and closed again: for the
// programs that need the group descriptions but neither the help texts nor
// a Manager.MDB of the data directory's own. Returns false, with the cause
// in `failure` when given, when the file cannot be used.
bool ReadGroupTable(engine::Isam& isam, const std::string& manager, GroupTable& groups,
                    std::string* failure = nullptr);

// Opens Archive.MDB "Names" on channel 3 with its four indexes and selects
// "AssocName", its table "CopyOf" on channel 4 with its indexes "Copy"
// (COPY) and "Card" (CARD), and its three tables of the exchange on
// channels 13-15 (as OpenExchangeTables), each made when missing. The
// caller closes them all with CloseArchive when its operation ends.
void OpenArchive(engine::Isam& isam);
void CloseArchive(engine::Isam& isam);

// Opens table "ExchangeUid" of Calendar.MDB on channel 7 and of Names.MDB on
// channel 8, each created with its indexes "Uid" (UID, RID) and "Record"
// (RECORD) when missing, and selects "Uid".
void OpenExchangeUids(engine::Isam& isam);
// OpenExchangeUids, and "ExchangeOriginal" (channels 9, 10; index "Uid"
// selected) and "ExchangeKept" (channels 11, 12; index "Record" selected)
// of both files, each made with its indexes when missing. pelm keeps them
// open while it runs, so that a new record gets its UID and a deletion its
// mark (model/record_identity.h); the exchange opens them for its work.
void OpenExchangeTables(engine::Isam& isam);
// The same tables of one file for reading only, where the file has them:
// `file` is kCalendarFile or kNamesFile, whose data table is open already.
void OpenExchangeTablesToRead(engine::Isam& isam, const char* file);

// Opens "SyncFolder" and "SyncItem" of Calendar.MDB (channels 16, 17) or of
// Names.MDB (18, 19), each made with its index when missing, in record-id
// order and index "Folder". The data tables are open already.
void OpenSyncTables(engine::Isam& isam, const char* file);

}  // namespace pelm::store

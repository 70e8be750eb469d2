// The identities of the exchange, in table "ExchangeUid" of Calendar.MDB
// and of Names.MDB (store/schema.h).
//
// An import keeps, for every entry or card it stores, the UID the other
// program gave the component (for one without a UID, its own texts, which
// are kept as a hash) - with the occurrence (RID) for one of the entries a
// repeating event was spread into - and the record id of what it stored. A second import of the same file finds them and passes over what
// is already there, even when the entry has since been moved or edited, or
// deleted.
//
// An export gives every component a UID that stays the same from export to
// export: the kept UID of an imported record (with "/RID" after it for an
// occurrence), or, for a record made in pelm, "<file id>-<record id>@pelm".
// Such a UID comes back to its own file as already present while its
// record exists.
//
// The file id is 16 hexadecimal digits. An export writes nothing - it works
// on a read-only data directory, and beside a running pelm - so the id
// cannot be made when an export first needs it. It is the id kept in the
// table (a row with a blank UID and record 0), and for a file that keeps
// none, the one its place gives it: a hash of the machine's identity and
// the file's absolute path, so that two data directories, on one machine
// or on two, never give out the same UIDs, while one file gives the same
// ones at every export. The programs that write the file anyway keep that
// same id in the table where it has none (KeepFileId: pelm when it starts,
// and an import), and from then on the id, and every UID, goes with the
// file wherever it is moved or copied. A file an earlier version exported
// keeps the random id that version kept.
//
// A UID is kept as it is when it is printable ASCII of at most 255
// characters; any other is kept as "#" and a 128-bit hash of it, which
// finds it again but cannot give it back: its record is exported under a
// UID of pelm's own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/isam.h"
#include "store/records.h"

namespace pelm::exchange {

// A 128-bit hash of a text as 32 hexadecimal digits (two FNV-1a hashes of
// different bases), for keys and digests that must find a text again but
// need not give it back.
std::string Hash128(std::string_view text);

class UidMap {
 public:
  // `uid_channel` holds "ExchangeUid" of `file` (Calendar.MDB or
  // Names.MDB), whose table "Time" or "Names" is open on `data_channel`. A
  // UID channel that is not open (a file without the table, read by an
  // export) holds nothing.
  UidMap(engine::Isam& isam, const char* file, int uid_channel, int data_channel);

  // The form in which a UID is kept (see above); "" for a blank one.
  static std::string KeyOf(std::string_view uid);
  // True for an occurrence as RIDs are written: yyyymmdd, or yyyymmddThhmmss
  // with an optional Z.
  static bool IsRid(std::string_view text);

  // Whether the component `uid` (occurrence `rid`, "" for none) is already
  // in the file: kept by an earlier import, written by an export of an
  // occurrence as "uid/rid", or given out by this file for a record that
  // still exists. Moves the data channel off its record.
  bool Present(std::string_view uid, std::string_view rid) { return Owner(uid, rid) != 0; }
  // The record a row of the component `uid` (occurrence `rid`) names, or
  // that this file gave the UID out for, as Present finds it; 0 for none.
  // The record may be gone since. Moves the data channel off its record.
  engine::RecordId Owner(std::string_view uid, std::string_view rid);
  // Whether a row names `record`: an import kept an identity for it.
  bool Keeps(engine::RecordId record);
  // Keeps `uid` and `rid` for the record just stored. A row left over from
  // a deleted record whose id the engine gave out again is dropped first.
  void Remember(std::string_view uid, std::string_view rid, engine::RecordId record);

  // The file's id: the one kept in the table, else the one its place gives
  // it. An export calls it before its UidWalk begins, as reading the id
  // moves the walk's channel.
  const std::string& FileId();
  // Keeps FileId in the table when it keeps none yet. Only on an open UID
  // channel of a file open for writing; the caller commits.
  void KeepFileId();
  // The UID an export gives a record, from its row (nullptr: none).
  std::string ExportUid(const store::ExchangeUidRecord* row, engine::RecordId record);

 private:
  engine::RecordId Kept(const std::string& key, std::string_view rid);
  std::optional<engine::RecordId> OwnRecord(std::string_view uid);
  // The id kept in the table, "" when it keeps none.
  std::string KeptFileId();

  engine::Isam& isam_;
  const char* file_;
  int uid_channel_, data_channel_;
  bool table_;           // the UID channel is open
  std::string file_id_;  // "" until FileId
  engine::RecordId highest_ = 0;  // the highest record any row names
};

// The rows of "ExchangeUid" in record order, read beside a walk of the
// data table in record-id order: For(id) answers each record in one step
// (nothing at all when the channel is not open). The channel is first
// moved by the first For, and left with index "Uid" selected when the
// walk ends.
class UidWalk {
 public:
  UidWalk(engine::Isam& isam, int uid_channel);
  ~UidWalk();
  UidWalk(const UidWalk&) = delete;
  UidWalk& operator=(const UidWalk&) = delete;
  // The row of `id`, or nullptr; ids must come in increasing order. Its
  // texts are not padded to their widths.
  const store::ExchangeUidRecord* For(engine::RecordId id);

 private:
  engine::Isam& isam_;
  int channel_;
  bool open_;
  engine::Record stored_;
  store::ExchangeUidRecord row_;
  bool begun_ = false;
  bool have_ = false;
};

// The UIDs an export gives the records of its walk (UidMap::ExportUid),
// read only for the records that need one: For(id), with ids in
// increasing order.
class ExportUids {
 public:
  ExportUids(engine::Isam& isam, const char* file, int uid_channel, int data_channel);
  std::string For(engine::RecordId id);

 private:
  UidMap map_;
  UidWalk walk_;
};

// The walk of an export: every record of the table on `data_channel` (of
// `file`), in record-id order, with the rows of `joins` read beside it
// and its fields when `fields` is true (Isam::Walk), handed to `visit`
// with the UIDs of the file's records; none when the channel is not open
// (a file that does not exist). `visit` may move and read on the file's
// channels, but for the UIDs'. `index` is selected on the table
// afterwards where the table has it.
void ForEachExported(engine::Isam& isam, const char* file, int data_channel, int uid_channel, const char* index,
                     const std::vector<engine::Join>& joins, bool fields,
                     const std::function<void(const engine::Walked& record, ExportUids& uids)>& visit);

}  // namespace pelm::exchange

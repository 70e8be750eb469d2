// The identities of the exchange, in table "ExchangeUid" of Calendar.MDB
// and of Names.MDB (store/schema.h).
//
// An import keeps, for every entry or card it stores, the UID the other
// program gave the component - with the occurrence (RID) for one of the
// entries a repeating event was spread into - and the record id of what it
// stored. A second import of the same file finds them and passes over what
// is already there, even when the entry has since been moved or edited, or
// deleted.
//
// An export gives every component a UID that stays the same from export to
// export: the kept UID of an imported record (with "/RID" after it for an
// occurrence), or, for a record made in pelm, "<file id>-<record id>@pelm".
// The file id is 16 random hexadecimal digits made on the file's first
// export and kept in the table (a row with a blank UID and record 0), so
// that two data directories never give out the same UID. Such a UID comes
// back to its own file as already present while its record exists.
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

#include "engine/isam.h"
#include "store/records.h"

namespace pelm::exchange {

class UidMap {
 public:
  // `uid_channel` holds "ExchangeUid" of the file whose table "Time" or
  // "Names" is open on `data_channel`.
  UidMap(engine::Isam& isam, int uid_channel, int data_channel);

  // The form in which a UID is kept (see above); "" for a blank one.
  static std::string KeyOf(std::string_view uid);
  // True for an occurrence as RIDs are written: yyyymmdd, or yyyymmddThhmmss
  // with an optional Z.
  static bool IsRid(std::string_view text);

  // Whether the component `uid` (occurrence `rid`, "" for none) is already
  // in the file: kept by an earlier import, written by an export of an
  // occurrence as "uid/rid", or given out by this file for a record that
  // still exists. Moves the data channel off its record.
  bool Present(std::string_view uid, std::string_view rid);
  // Keeps `uid` and `rid` for the record just stored. A row left over from
  // a deleted record whose id the engine gave out again is dropped first.
  void Remember(std::string_view uid, std::string_view rid, engine::RecordId record);

  // The file's id, made and kept when it has none yet. An export calls it
  // before its UidWalk begins, as making the id moves the walk's channel.
  const std::string& FileId();
  // The UID an export gives a record, from its row (nullptr: none).
  std::string ExportUid(const store::ExchangeUidRecord* row, engine::RecordId record);

 private:
  bool Kept(const std::string& key, std::string_view rid);
  std::optional<engine::RecordId> OwnRecord(std::string_view uid);
  // The file id, "" when the file has none yet.
  const std::string& ReadFileId();

  engine::Isam& isam_;
  int uid_channel_, data_channel_;
  std::string file_id_;  // "" until read or made
  bool file_id_read_ = false;
  engine::RecordId highest_ = 0;  // the highest record any row names
};

// The rows of "ExchangeUid" in record order, read beside a walk of the
// data table in record-id order: For(id) answers each record in one step.
// Leaves index "Uid" selected when it ends.
class UidWalk {
 public:
  UidWalk(engine::Isam& isam, int uid_channel);
  ~UidWalk();
  UidWalk(const UidWalk&) = delete;
  UidWalk& operator=(const UidWalk&) = delete;
  // The row of `id`, or nullptr; ids must come in increasing order.
  const store::ExchangeUidRecord* For(engine::RecordId id);

 private:
  engine::Isam& isam_;
  int channel_;
  store::ExchangeUidRecord row_;
  bool have_ = false;
};

// The walk of an export: every record of the table on `data_channel`, in
// record-id order, each made current in turn and handed to `visit` with the
// UID it is exported under. `index` is selected on the table afterwards.
void ForEachExported(engine::Isam& isam, int data_channel, int uid_channel, const char* index,
                     const std::function<void(const std::string& uid)>& visit);

}  // namespace pelm::exchange

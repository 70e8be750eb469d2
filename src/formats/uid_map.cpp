/*
 * Ties the UIDs of other programs to record ids, and works out the UIDs that records are exported
 * under. Owner turns a UID into its kept form and looks it up in the table, then falls back on the
 * forms an export writes; Remember adds the row for a stored record. In an export, ForEachExported
 * lets UidWalk read the rows beside the data table while ExportUid makes the text. Between calls
 * of UidMap the UID channel has index "Uid" selected: lookups by UID count on it, so a method that
 * selects "Record" puts it back.
 */
#include "formats/uid_map.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "model/text.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "store/schema.h"

namespace pelm::exchange {
namespace {

constexpr const char* kOwnSuffix = "@pelm";
constexpr std::size_t kFileIdLength = 16;

// The multiplication wraps modulo 2^64, as unsigned arithmetic does. The cast keeps a byte of 0x80
// or more from being sign-extended where char is signed, which would make the hashes differ
// between platforms.
std::uint64_t Fnv1a(std::string_view text, std::uint64_t basis) {
  std::uint64_t h = basis;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Leading zeros stay, so 1 gives "0000000000000001": 16 digits and the terminator fill the 17
// bytes. The digits are small letters, the form IsHex takes.
std::string Hex(std::uint64_t v) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(v));
  return buffer;
}

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// An empty text passes and capitals do not; the callers see to the length.
bool IsHex(std::string_view s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

store::ExchangeUidRecord Row(engine::Isam& isam, int channel) {
  store::ExchangeUidRecord r;
  store::Retrieve(isam, channel, r);
  return r;
}

}  // namespace

std::string Hash128(std::string_view text) {
  return Hex(Fnv1a(text, 0xcbf29ce484222325ULL)) + Hex(Fnv1a(text, 0x84222325cbf29ce4ULL));
}

std::string UidMap::KeyOf(std::string_view uid) {
  const std::string trimmed = RTrim(LTrim(uid));
  // A UID that itself begins with "#" is hashed too, so it cannot be mistaken for the hash of
  // another. A blank one stays "", which Owner and Remember turn away.
  bool plain = trimmed.size() <= static_cast<std::size_t>(store::kUidWidth) &&
               (trimmed.empty() || trimmed[0] != '#');
  for (char c : trimmed) plain = plain && c >= 32 && c < 127;
  if (plain) return trimmed;
  return "#" + Hash128(trimmed);
}

// Tests the shape, not the calendar: "99999999" passes. "20240131T090000Z" loses its Z and leaves
// 8 digits, a T and 6 digits, 15 characters.
bool UidMap::IsRid(std::string_view t) {
  if (t.size() == 8) return IsDigits(t);
  if (t.size() == 16 && t.back() == 'Z') t.remove_suffix(1);
  return t.size() == 15 && IsDigits(t.substr(0, 8)) && t[8] == 'T' && IsDigits(t.substr(9));
}

UidMap::UidMap(engine::Isam& isam, const char* file, int uid_channel, int data_channel)
    : isam_(isam),
      file_(file),
      uid_channel_(uid_channel),
      data_channel_(data_channel),
      table_(isam.IsOpen(uid_channel)) {
  if (!table_) return;
  // The last row in record order gives the highest record named, which spares Keeps and Remember a
  // seek for a record beyond it. An empty table leaves 0.
  isam_.SetIndex(uid_channel_, "Record");
  isam_.MoveLast(uid_channel_);
  if (!isam_.AtEnd(uid_channel_)) highest_ = Row(isam_, uid_channel_).RECORD;
  isam_.SetIndex(uid_channel_, "Uid");
}

engine::RecordId UidMap::Kept(const std::string& key, std::string_view rid) {
  if (!table_) return 0;
  // The index compares texts without regard to letter case; UIDs are
  // compared exactly.
  const std::string padded_rid = Pad(rid, store::kRidWidth);
  // The seek may land on "abc" when the key is "ABC", so the loop goes on through the rows that
  // are equal but for case until one matches exactly, and gives up at the first that differs
  // otherwise.
  isam_.SeekEqual(uid_channel_, {key, padded_rid});
  for (; !isam_.AtEnd(uid_channel_); isam_.MoveNext(uid_channel_)) {
    const store::ExchangeUidRecord r = Row(isam_, uid_channel_);
    if (Upper(RTrim(r.UID)) != Upper(key) || Upper(r.RID) != Upper(padded_rid)) return 0;
    if (RTrim(r.UID) == key && r.RID == padded_rid && r.RECORD != 0) return r.RECORD;
  }
  return 0;
}

// The record id in a UID this file gave out, when it names a record of
// the file that still exists.
std::optional<engine::RecordId> UidMap::OwnRecord(std::string_view uid) {
  // In "0123456789abcdef-42@pelm", 24 characters, the id is the first 16 and the number the 24 -
  // 16 - 1 - 5 = 2 after the hyphen. Asking for more than 22 characters leaves room for a digit
  // and keeps the cuts inside the text.
  const std::string suffix = kOwnSuffix;
  if (uid.size() <= kFileIdLength + 1 + suffix.size() || uid.substr(uid.size() - suffix.size()) != suffix) {
    return std::nullopt;
  }
  const std::string_view id = uid.substr(0, kFileIdLength);
  const std::string_view number = uid.substr(kFileIdLength + 1, uid.size() - kFileIdLength - 1 - suffix.size());
  if (uid[kFileIdLength] != '-' || !IsHex(id) || !IsDigits(number) || number.size() > 18) return std::nullopt;
  if (id != FileId()) return std::nullopt;
  // Cannot overflow: a number of at most 18 digits fits 64 bits.
  const engine::RecordId record = std::stoll(std::string(number));
  isam_.MoveToRecord(data_channel_, record);
  if (isam_.AtEnd(data_channel_)) return std::nullopt;
  return record;
}

engine::RecordId UidMap::Owner(std::string_view uid, std::string_view rid) {
  const std::string key = KeyOf(uid);
  if (key.empty()) return 0;
  if (const engine::RecordId record = Kept(key, rid)) return record;
  if (!rid.empty()) return 0;
  // The last slash counts, as a UID may hold slashes itself: "a/b/20240131" is looked up as UID
  // "a/b" with RID "20240131".
  const std::size_t slash = key.rfind('/');
  if (slash != std::string::npos && IsRid(key.substr(slash + 1))) {
    if (const engine::RecordId record = Kept(key.substr(0, slash), key.substr(slash + 1))) return record;
  }
  return OwnRecord(key).value_or(0);
}

bool UidMap::Keeps(engine::RecordId record) {
  // highest_ comes from the 32-bit column or from a record Remember has checked, so once a greater
  // record is turned away the cast below loses nothing.
  if (!table_ || record > highest_) return false;
  isam_.SetIndex(uid_channel_, "Record");
  isam_.SeekEqual(uid_channel_, {static_cast<std::int32_t>(record)});
  const bool kept = !isam_.AtEnd(uid_channel_) && Row(isam_, uid_channel_).RECORD == record;
  isam_.SetIndex(uid_channel_, "Uid");
  return kept;
}

void UidMap::Remember(std::string_view uid, std::string_view rid, engine::RecordId record) {
  const std::string key = KeyOf(uid);
  if (key.empty() || record <= 0 || record > INT32_MAX) return;  // beyond what the table holds: not kept
  if (record <= highest_) {
    isam_.SetIndex(uid_channel_, "Record");
    isam_.SeekEqual(uid_channel_, {static_cast<std::int32_t>(record)});
    // The loop has no MoveNext: it counts on Delete to leave the channel at the row after the
    // deleted one.
    while (!isam_.AtEnd(uid_channel_) && Row(isam_, uid_channel_).RECORD == record) {
      isam_.Delete(uid_channel_);
    }
    isam_.SetIndex(uid_channel_, "Uid");
  }
  highest_ = std::max(highest_, record);
  store::ExchangeUidRecord r;
  r.UID = Pad(key, store::kUidWidth);
  r.RID = Pad(rid, store::kRidWidth);
  r.RECORD = static_cast<std::int32_t>(record);
  store::Insert(isam_, uid_channel_, r);
}

std::string UidMap::KeptFileId() {
  if (!table_) return "";
  // The id stands in the RID column. A row with a blank UID that names a record or holds no
  // well-formed id is passed over; the first row with a UID ends the search.
  isam_.SeekEqual(uid_channel_, {Blanks(store::kUidWidth)});
  for (; !isam_.AtEnd(uid_channel_); isam_.MoveNext(uid_channel_)) {
    const store::ExchangeUidRecord r = Row(isam_, uid_channel_);
    if (!IsBlank(r.UID)) break;
    const std::string id = RTrim(r.RID);
    if (r.RECORD == 0 && id.size() == kFileIdLength && IsHex(id)) return id;
  }
  return "";
}

const std::string& UidMap::FileId() {
  if (!file_id_.empty()) return file_id_;
  file_id_ = KeptFileId();
  if (file_id_.empty()) {
    // The file's place: the data directory as the system names it (every
    // link resolved) and the file's name in capitals, as DOS names compare.
    std::error_code lost;  // a working directory removed meanwhile: its name is gone
    // The zero byte keeps identity and path apart: without it "a" before "b/c" and "ab" before
    // "/c" would hash alike.
    const std::string place = platform::MachineIdentity() + '\0' + std::filesystem::current_path(lost).string() +
                              '/' + Upper(platform::ResolveFileName(file_));
    file_id_ = Hex(Fnv1a(place, 0xcbf29ce484222325ULL));
  }
  return file_id_;
}

void UidMap::KeepFileId() {
  // Asks the table, not file_id_, which may hold an id worked out from the place but not yet kept.
  // A second call finds the row and adds nothing.
  if (!KeptFileId().empty()) return;
  store::ExchangeUidRecord r;
  r.UID = Blanks(store::kUidWidth);
  r.RID = Pad(FileId(), store::kRidWidth);
  r.RECORD = 0;
  store::Insert(isam_, uid_channel_, r);
}

std::string UidMap::ExportUid(const store::ExchangeUidRecord* row, engine::RecordId record) {
  // A kept "abc" with RID "20240131" goes out as "abc/20240131", which Owner takes apart again at
  // the slash.
  if (row != nullptr && !IsBlank(row->UID) && LTrim(row->UID)[0] != '#') {
    const std::string rid = RTrim(row->RID);
    return RTrim(row->UID) + (rid.empty() ? "" : "/" + rid);
  }
  return FileId() + "-" + std::to_string(record) + kOwnSuffix;
}

UidWalk::UidWalk(engine::Isam& isam, int uid_channel)
    : isam_(isam), channel_(uid_channel), open_(isam.IsOpen(uid_channel)) {}

UidWalk::~UidWalk() {
  if (!begun_) return;
  try {
    isam_.SetIndex(channel_, "Uid");
  } catch (const platform::ProgramError&) {
    // The walk's own failure, if any, is the one that is reported.
  }
}

// Steps forward through both orders together: with rows for 3 and 7, id 5 passes 3, reads 7 and
// gives nullptr, and 7 waits in row_ for a later call. The pointer is to row_, so it holds good
// until a later call reads another row.
const store::ExchangeUidRecord* UidWalk::For(engine::RecordId id) {
  if (!open_) return nullptr;
  if (!begun_) {
    isam_.SetIndex(channel_, "Record");
    isam_.MoveFirst(channel_);
    begun_ = true;
  }
  for (;;) {
    if (!have_) {
      if (isam_.AtEnd(channel_)) return nullptr;
      // As the file holds it: a walk of every row reads its UID without
      // padding it to its width.
      isam_.RetrieveStored(channel_, stored_);
      // The places and types must follow the table's columns: UID, RID, RECORD.
      row_.UID = std::get<std::string>(stored_[0]);
      row_.RID = std::get<std::string>(stored_[1]);
      row_.RECORD = std::get<std::int32_t>(stored_[2]);
      have_ = true;
    }
    if (row_.RECORD >= id) return row_.RECORD == id ? &row_ : nullptr;
    isam_.MoveNext(channel_);
    have_ = false;
  }
}

ExportUids::ExportUids(engine::Isam& isam, const char* file, int uid_channel, int data_channel)
    : map_(isam, file, uid_channel, data_channel), walk_(isam, uid_channel) {
  // Fills the cached id while the channel is still free, so that ExportUid later takes it from the
  // cache and leaves the walk's place alone.
  map_.FileId();
}

std::string ExportUids::For(engine::RecordId id) { return map_.ExportUid(walk_.For(id), id); }

void ForEachExported(engine::Isam& isam, const char* file, int data_channel, int uid_channel, const char* index,
                     const std::vector<engine::Join>& joins, bool fields,
                     const std::function<void(const engine::Walked& record, ExportUids& uids)>& visit) {
  if (!isam.IsOpen(data_channel)) return;
  {
    // The block ends the UidWalk inside uids, which gives the UID channel its index back, also
    // when `visit` throws.
    ExportUids uids(isam, file, uid_channel, data_channel);
    isam.Walk(data_channel, joins, fields, [&](const engine::Walked& record) { visit(record, uids); });
  }
  if (isam.HasIndex(data_channel, index)) isam.SetIndex(data_channel, index);
}

}  // namespace pelm::exchange

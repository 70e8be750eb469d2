// The two-way sync of one book with its folders (book_sync.h).
//
// A run goes in this order, so that what one side changed is never taken
// for a change of the other:
//   1. Each folder is listed, the passing files of a cut-off write are
//      removed, its account is found (kept_state.h), and a folder that
//      holds none of the files it lists stops the book (nothing changed).
//   2. Pelm's side is read in one walk (pelm_side.h): the digest of every
//      kept component's records, and the records no component holds.
//   3. The folders' side: each file the account lists whose stat moved is
//      read; one whose bytes changed is imported (the import's rules of
//      both sides decide record by record: formats/originals.h); each new
//      file is imported too, and so paired with what pelm holds of it.
//   4. Pelm's side: each item whose records changed since the last sync,
//      or that was just read, is written where the export's text of it is
//      not the file's; an item deleted in pelm has its file removed; a file
//      removed from a folder takes its records out of pelm. Conflicts are
//      told, or resolved by --prefer-file and --prefer-pelm.
//   5. What pelm holds that no folder holds yet gets a file of its own,
//      named from its UID.
//   6. The folders are flushed to the disk, and only then is the account
//      written, in the caller's transaction: a sync cut off before it
//      commits finds its files at the next run and pairs them.
#include "sync/book_sync.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "formats/content_lines.h"
#include "formats/report.h"
#include "formats/uid_map.h"
#include "formats/vcard.h"
#include "model/dates.h"
#include "model/text.h"
#include "platform/error.h"
#include "sync/item_format.h"
#include "sync/kept_state.h"
#include "sync/pelm_side.h"

namespace pelm::sync {
namespace {

using exchange::ImportedGroup;
using How = ImportedGroup::How;
using platform::FolderEntry;

// The most a file of a folder may hold: a card with its photo stays far
// below it.
constexpr std::size_t kMostBytes = std::size_t{64} << 20;
// The longest file name made from a UID, before its ending and suffix.
constexpr std::size_t kLongestStem = 200;

constexpr const char* kConflictWords =
    "conflict: changed in pelm and in the folder; pelm's version stays, the file's is kept beside it "
    "(--prefer-file takes it, --prefer-pelm keeps pelm's)";

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() > end.size() && Lower(s.substr(s.size() - end.size())) == end;
}

// A file name made of a UID: the characters that every file system and
// every program takes in a name (letters, digits, "@", "+", ".", "_",
// "-"), each other one as "_"; never hidden, never empty, never too long.
std::string SafeStem(std::string_view uid) {
  std::string stem;
  for (char c : uid) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' ||
                      c == '+' || c == '.' || c == '_' || c == '-';
    stem += safe ? c : '_';
  }
  if (stem.size() > kLongestStem) stem = stem.substr(0, kLongestStem - 33) + "-" + exchange::Hash128(uid);
  if (stem.empty() || stem[0] == '.') stem = "pelm-" + NewUid() + stem;
  return stem;
}

// The words of what an import said of a file, after its verdict: what was
// cut or did not fit.
std::string Notes(const std::vector<exchange::ImportReport::Told>& told) {
  std::string notes;
  for (const auto& t : told) {
    if (t.verdict.rfind("cut: ", 0) == 0 || t.verdict.find("does not fit") != std::string::npos) {
      notes += "; " + t.verdict;
    }
  }
  return notes;
}

// Why an import kept nothing of a file: its refusal or skip.
std::string WhyNothing(const std::vector<exchange::ImportReport::Told>& told) {
  for (const auto& t : told) {
    if (t.verdict.rfind("refused: ", 0) == 0 || t.verdict.rfind("skipped: ", 0) == 0) return t.verdict;
  }
  return "nothing in it is kept";
}

// One file of a folder as the listing found it, and whether an item of
// the account holds it.
struct Listed {
  FolderEntry entry;
  bool known = false;
};

// One folder in this run.
struct Place {
  Target target;
  FolderState state;
  std::unordered_map<std::string, Listed> entries;  // by name
  std::unordered_set<std::string> taken;  // the names in small letters, new ones among them; made when first needed
  std::unordered_map<engine::RecordId, std::size_t> by_original;  // the item that holds each kept component
  // Items just read whose base and digest are yet to be taken, with
  // whether the digest is wanted (Account).
  std::vector<std::pair<std::size_t, bool>> pending;
  bool written = false;     // a file was written or removed
  bool cannot_write = false;  // a write failed: the rest waits for the next sync
  std::string Path(const std::string& name) const { return state.path + "/" + name; }
};

class Syncer {
 public:
  Syncer(engine::Isam& isam, Book book, const store::GroupTable& groups, const platform::Clock& clock,
         const SyncRules& rules, SyncReport& report)
      : isam_(isam),
        book_(book),
        c_(ChannelsOf(book)),
        rules_(rules),
        report_(report),
        format_(ItemFormat::For(book, isam, groups, clock)),
        kept_(isam, book == Book::kCalendar ? store::kTimeSyncFolderChannel : store::kNamesSyncFolderChannel,
              book == Book::kCalendar ? store::kTimeSyncItemChannel : store::kNamesSyncItemChannel),
        uids_(isam, book == Book::kCalendar ? store::kCalendarFile : store::kNamesFile, c_.uids, c_.data) {
    const platform::DateTime now = clock.Now();
    today_ = SerialOf(now.year, now.month, now.day);
  }

  bool Run(const std::vector<Target>& targets) {
    for (const Target& t : targets) {
      places_.push_back(Place{t, kept_.Load(t.folder->path()), {}, {}, {}, {}});
    }
    for (Place& p : places_) {
      if (!Prepare(p)) return false;
    }
    // Pelm's file as the last sync left it, with pelm's side settled: its
    // records are as that sync left them, and are not read.
    const std::string stamp = isam_.ChangeStamp(c_.data);
    as_left_ = !stamp.empty() && std::all_of(places_.begin(), places_.end(), [&](const Place& p) {
      return p.state.row != 0 && !p.state.dirty && p.state.stamp == stamp;
    });
    if (!as_left_) pelm_ = ReadPelmSide(isam_, book_);
    for (Place& p : places_) {
      report_.Begin(p.state.path);
      FolderSide(p);
    }
    format_->EndImports();
    for (Place& p : places_) {
      report_.Begin(p.state.path);
      PelmChanges(p);
    }
    NewInPelm();
    bool sound = true;
    for (Place& p : places_) {
      report_.Begin(p.state.path);
      sound = Finish(p) && sound;
    }
    return sound;
  }

 private:
  // --- 1. The folders and their accounts -------------------------------------

  bool Prepare(Place& p) {
    platform::ItemFolder& dir = *p.target.folder;
    report_.Begin(dir.path());
    // A folder the account lists no file of needs no versions: each file
    // is new, and read.
    std::vector<FolderEntry> listed = dir.List(!p.state.items.empty());
    dir.RemoveLeftovers(listed);
    p.entries.reserve(listed.size());
    for (FolderEntry& e : listed) {
      if (platform::ItemFolder::IsPassingName(e.name)) continue;
      std::string name = e.name;
      p.entries.emplace(std::move(name), Listed{std::move(e)});
    }
    FolderState& s = p.state;
    const bool known = s.row != 0;
    const bool moved = known && (s.device != dir.device() || s.inode != dir.inode());
    if (known && !s.items.empty()) {
      const bool any = std::any_of(s.items.begin(), s.items.end(),
                                   [&](const Item& i) { return p.entries.count(i.name) != 0; });
      if (!any && !rules_.force_delete) {
        report_.Folder("holds none of the " + exchange::Counted(static_cast<std::int64_t>(s.items.size()), "file", "files") +
                       " the last sync left in it (emptied, another collection, or a disk that is not mounted?); "
                       "nothing was changed, in the folder or in pelm; --force-delete goes on, taking them "
                       "as removed");
        report_.Failed();
        return false;
      }
    }
    if (moved && !rules_.force_delete) {
      // Another folder in the place of the one synced before: a first sync,
      // which pairs what it holds.
      kept_.Forget(s);
    }
    if (!known || moved) {
      s.device = dir.device();
      s.inode = dir.inode();
      s.dirty = true;
    }
    if (s.role != p.target.role) {
      s.role = p.target.role;
      s.dirty = true;
    }
    for (std::size_t i = 0; i < s.items.size(); ++i) {
      if (!s.items[i].gone && s.items[i].original != 0) p.by_original.emplace(s.items[i].original, i);
    }
    return true;
  }

  // --- 3. The folders' side ----------------------------------------------------

  void FolderSide(Place& p) {
    std::vector<Item>& items = p.state.items;
    std::vector<std::size_t> missing;
    const std::size_t known_count = items.size();
    for (std::size_t i = 0; i < known_count; ++i) {
      if (items[i].gone) continue;
      auto listed = p.entries.find(items[i].name);
      if (listed == p.entries.end()) {
        missing.push_back(i);
        continue;
      }
      listed->second.known = true;
      const FolderEntry& e = listed->second.entry;
      if (e.kind == FolderEntry::Kind::kLink) {
        LeftAlone(p, items[i], "a symbolic link; left alone");
      } else if (e.kind == FolderEntry::Kind::kOther) {
        LeftAlone(p, items[i], "not a regular file; left alone");
      } else if (e.version == items[i].file) {
        if (items[i].state == kUnreadable) LeftAlone(p, items[i], "cannot be read; left alone");
      } else {
        Changed(p, i);
      }
    }
    std::vector<const FolderEntry*> news;
    for (const auto& [name, listed] : p.entries) {
      if (listed.known || name[0] == '.' || !EndsWith(name, format_->extension())) continue;
      news.push_back(&listed.entry);
    }
    std::sort(news.begin(), news.end(), [](const FolderEntry* a, const FolderEntry* b) { return a->name < b->name; });
    std::int64_t done = 0;
    for (const FolderEntry* e : news) {
      report_.Progress(done++, static_cast<std::int64_t>(news.size()));
      if (e->kind == FolderEntry::Kind::kLink) {
        report_.Line(e->name, "", "a symbolic link; left alone");
        report_.LeftAlone();
      } else if (e->kind == FolderEntry::Kind::kFile) {
        New(p, *e, missing);
      } else {
        report_.Line(e->name, "", "not a regular file; left alone");
        report_.LeftAlone();
      }
    }
    AccountPending(p);
    missing_[&p] = std::move(missing);
  }

  // A file the account lists whose stat moved.
  void Changed(Place& p, std::size_t i) {
    Item& item = p.state.items[i];
    std::string bytes;
    platform::FileVersion version;
    if (!Read(p, item.name, bytes, version)) {
      item.settled = true;
      return;
    }
    if (exchange::Hash128(bytes) == item.content) {
      // Written again as it was: no change.
      item.file = version;
      item.dirty = true;
      if (item.state == kUnreadable) LeftAlone(p, item, "cannot be read; left alone");
      return;
    }
    std::vector<std::string> uids;
    std::string error;
    if (!format_->Items(bytes, uids, error) || uids.size() != 1) {
      Unreadable(p, item, bytes, version, uids.size() > 1 ? Many(uids.size()) : error);
      return;
    }
    if (item.original != 0 && exchange::UidMap::KeyOf(uids.front()) != KeyOfOriginal(item.original)) {
      // Another item in the file: the one it held is gone from the folder.
      Removed(p, item);
      item.gone = false;
      item.original = 0;
      item.state = ' ';
      ImportInto(p, item, bytes, version, exchange::Newer::kIfDifferent, true);
      return;
    }
    ImportInto(p, item, bytes, version, exchange::Newer::kAlways, false);
  }

  // A file the account does not list.
  void New(Place& p, const FolderEntry& e, std::vector<std::size_t>& missing) {
    std::string bytes;
    platform::FileVersion version;
    Item fresh;
    fresh.name = e.name;
    if (!Read(p, e.name, bytes, version)) return;
    std::vector<std::string> uids;
    std::string error;
    if (!format_->Items(bytes, uids, error) || uids.size() != 1) {
      std::vector<Item>& items = p.state.items;
      items.push_back(std::move(fresh));
      Unreadable(p, items.back(), bytes, version, uids.size() > 1 ? Many(uids.size()) : error);
      return;
    }
    const engine::RecordId original =
        uids.front().empty() ? 0
                             : exchange::Originals<store::KeptEntryRecord>(isam_, book_).Find(
                                   format_->kind(), exchange::UidMap::KeyOf(uids.front()), nullptr);
    // A file whose UID no kept component has touches none of the records
    // of the items read before it: what those hold now may be taken later,
    // in one walk for many.
    const bool alone = !uids.front().empty() && original == 0;
    if (!alone) AccountPending(p);
    if (original != 0) {
      auto held = p.by_original.find(original);
      if (held != p.by_original.end()) {
        Item& item = p.state.items[held->second];
        auto gone = std::find(missing.begin(), missing.end(), held->second);
        if (gone == missing.end()) {
          report_.Line(e.name, "", "holds the UID of " + item.name + "; left alone");
          report_.LeftAlone();
          return;
        }
        // Renamed in the folder: the item goes on under its new name.
        missing.erase(gone);
        item.name = e.name;
        item.dirty = true;
        if (exchange::Hash128(bytes) == item.content) {
          item.file = version;
          return;
        }
        ImportInto(p, item, bytes, version, exchange::Newer::kAlways, false);
        return;
      }
    }
    p.state.items.push_back(std::move(fresh));
    ImportInto(p, p.state.items.back(), bytes, version, exchange::Newer::kIfDifferent, true, false, alone);
  }

  bool Read(Place& p, const std::string& name, std::string& bytes, platform::FileVersion& version) {
    try {
      bytes = p.target.folder->Read(name, version, kMostBytes);
      return true;
    } catch (const platform::ProgramError& e) {
      report_.Line(name, "", e.cause() + "; left alone");
      report_.LeftAlone();
      return false;
    }
  }

  static std::string Many(std::size_t n) {
    return "it holds " + std::to_string(n) + " items, where a file of the folder holds one";
  }

  void Unreadable(Place& p, Item& item, const std::string& bytes, const platform::FileVersion& version,
                  const std::string& why) {
    item.file = version;
    item.content = exchange::Hash128(bytes);
    item.state = kUnreadable;
    item.dirty = true;
    LeftAlone(p, item, "cannot be read (" + why + "); left alone");
  }

  void LeftAlone(Place&, Item& item, const std::string& why) {
    report_.Line(item.name, "", why);
    report_.LeftAlone();
    item.settled = true;
  }

  // Imports the file of `item` by `newer`; `fresh`: the item is new to
  // the account (or holds another component now); `later`: what its
  // records hold now may be taken later (AccountPending).
  void ImportInto(Place& p, Item& item, const std::string& bytes, const platform::FileVersion& version,
                  exchange::Newer newer, bool fresh, bool quiet = false, bool later = false) {
    std::vector<ImportedGroup> groups;
    std::string error;
    const bool read =
        format_->Import(p.Path(item.name), bytes, exchange::ImportRules{rules_.prefer, newer, true}, error, groups);
    const auto told = format_->Told();
    if (!read || groups.empty() || groups.front().unreadable) {
      Unreadable(p, item, bytes, version, !read ? error : "a component could not be read");
      return;
    }
    const ImportedGroup& g = groups.front();
    item.file = version;
    item.content = exchange::Hash128(bytes);
    item.state = ' ';
    item.dirty = true;
    if (g.how == How::kNothing) {
      // Nothing of it is kept (a cancelled event, a completed to-do): as
      // far as pelm goes the item has left the folder.
      if (item.original != 0) Removed(p, item);
      item.gone = false;
      item.original = 0;
      item.settled = true;
      if (fresh) report_.Line(item.name, g.what, WhyNothing(told));
      return;
    }
    const bool was_new = item.original == 0;
    item.original = g.original;
    if (item.original != 0) p.by_original[item.original] = static_cast<std::size_t>(&item - p.state.items.data());
    // What the file gave pelm leaves the two sides alike; a file found
    // present (paired, or changed in nothing pelm holds) is compared with
    // the records pelm may have changed meanwhile.
    item.settled = g.how != How::kPresent;
    item.check = g.how == How::kPresent;
    if (quiet && g.how != How::kConflict) {
      Account(p, item, true, false);
      return;
    }
    switch (g.how) {
      case How::kStored:
        report_.Line(item.name, g.what, "new in the folder: added to pelm" + Notes(told));
        report_.AddedToPelm();
        break;
      case How::kUpdated:
        report_.Line(item.name, g.what, std::string(was_new ? "paired" : "changed in the folder") +
                                            ": updated in pelm" + Notes(told));
        report_.UpdatedInPelm();
        break;
      case How::kBroughtBack:
        report_.Line(item.name, g.what, "deleted in pelm, but changed in the folder: brought back");
        report_.AddedToPelm();
        break;
      case How::kConflict:
        item.state = kConflict;
        item.settled = true;
        report_.Line(item.name, g.what, kConflictWords);
        report_.Conflict();
        break;
      case How::kPresent:
      case How::kNothing: break;
    }
    // A conflict keeps the digest of the records at the last sync, so
    // that pelm's side counts as changed once it is resolved.
    Account(p, item, !(item.state == kConflict && !fresh), later);
  }

  // The base of an item just read, and the digest of its records when
  // `digest`: now, or with the other pending ones (`later`).
  void Account(Place& p, Item& item, bool digest, bool later) {
    if (later) {
      p.pending.emplace_back(static_cast<std::size_t>(&item - p.state.items.data()), digest);
      return;
    }
    const Held held = HeldOf(isam_, book_, item.original);
    Remember(item, held);
    if (digest) item.digest = held.Digest();
  }

  // Takes the bases and digests of the folder's pending items: in one walk
  // of the book where they are many beside the kept rows it holds, or of
  // each by itself.
  void AccountPending(Place& p) {
    if (p.pending.empty()) return;
    std::unordered_set<engine::RecordId> originals;
    for (const auto& [i, digest] : p.pending) {
      if (p.state.items[i].original > 0) originals.insert(p.state.items[i].original);
    }
    const bool walk =
        isam_.IsOpen(c_.kept) && 4 * static_cast<std::int64_t>(originals.size()) >= isam_.RecordCount(c_.kept);
    if (!walk) {
      for (const auto& [i, digest] : p.pending) {
        Account(p, p.state.items[i], digest, false);
      }
      p.pending.clear();
      return;
    }
    const std::unordered_map<engine::RecordId, Held> held = HeldOfEach(isam_, book_, originals);
    const std::unordered_map<engine::RecordId, std::string> bases = BasesOf(originals);
    for (const auto& [i, digest] : p.pending) {
      Item& item = p.state.items[i];
      const auto h = held.find(item.original);
      const Held now = h != held.end() ? h->second : Held{};
      if (const auto base = bases.find(item.original); base != bases.end()) {
        item.base = base->second;
        item.series = now.series;
      }
      if (digest) item.digest = now.Digest();
    }
    p.pending.clear();
  }

  // The digests of the texts of the kept components `originals` (their
  // items' bases), in one walk of their table.
  std::unordered_map<engine::RecordId, std::string> BasesOf(const std::unordered_set<engine::RecordId>& originals) {
    constexpr std::size_t kDigest = 4;  // UID, KIND, SEQUENCE, MODIFIED, DIGEST, TEXT, THEIRS
    std::unordered_map<engine::RecordId, std::string> bases;
    const std::string index = isam_.GetIndex(c_.originals);
    isam_.SetIndex(c_.originals, "");
    engine::Record row;
    for (isam_.MoveFirst(c_.originals); !isam_.AtEnd(c_.originals); isam_.MoveNext(c_.originals)) {
      const engine::RecordId id = isam_.CurrentRecordId(c_.originals);
      if (originals.count(id) == 0) continue;
      isam_.RetrieveStored(c_.originals, row);
      bases.emplace(id, std::move(std::get<std::string>(row[kDigest])));
    }
    isam_.SetIndex(c_.originals, index);
    return bases;
  }

  // The base of an item from its kept component as it stands.
  void Remember(Item& item) { Remember(item, HeldOf(isam_, book_, item.original)); }
  void Remember(Item& item, const Held& held) {
    store::ExchangeOriginalRecord o;
    if (!Original(item.original, o)) return;
    item.base = RTrim(o.DIGEST);
    item.series = held.series;
  }

  // --- 4. Pelm's side -----------------------------------------------------------

  void PelmChanges(Place& p) {
    for (std::size_t i : missing_[&p]) FolderRemoved(p, i);
    const bool spread = book_ == Book::kCalendar && p.state.day != today_;
    std::vector<Item>& items = p.state.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      Item& item = items[i];
      if (item.gone || item.settled || item.original == 0) continue;
      if (item.state == kConflict && !Resolve(p, item)) continue;
      if (item.gone || item.settled) continue;
      if (spread && item.series && !item.check) Spread(p, item);
      const Held held = item.check ? HeldOf(isam_, book_, item.original) : HeldNow(item);
      if (!item.check && held.Digest() == item.digest) continue;
      PelmChanged(p, item, held);
    }
    if (spread) {
      spread_day_[&p] = true;
    }
  }

  // What pelm holds of the item now: as the walk found it, or as the last
  // sync left it where pelm's file is as it left it.
  Held HeldNow(const Item& item) {
    if (as_left_) return Held::Left(item.digest);
    return HeldNow(item.original);
  }

  Held HeldNow(engine::RecordId original) {
    auto it = pelm_.held.find(original);
    return it != pelm_.held.end() ? it->second : Held{};
  }

  // The records of an item whose digest moved (or that was just read):
  // the file written where the export's text is not the file's, removed
  // where pelm deleted its record.
  void PelmChanged(Place& p, Item& item, const Held& held) {
    if (!held.series && held.live == 0) {
      if (held.deleted > 0) {
        if (Remove(p, item.name)) {
          report_.Line(item.name, Words(item), "deleted in pelm: file removed");
          report_.FileRemoved();
          item.gone = true;
        }
        return;
      }
      // Removed from pelm by housekeeping: the file stays, for the other
      // programs.
      Settle(item, held);
      return;
    }
    store::ExchangeOriginalRecord o;
    if (!Original(item.original, o)) return;
    const std::string text = format_->Kept(item.original);
    if (text.empty() || (format_->VersionOf(text).digest == RTrim(o.DIGEST) && RTrim(o.DIGEST) == item.base)) {
      // Only the program's own moves, or nothing the file shows.
      Settle(item, held);
      return;
    }
    if (Write(p, item, text)) {
      report_.Line(item.name, Words(item), "changed in pelm: file written");
      report_.FileWritten();
    }
  }

  void Settle(Item& item, const Held& held) {
    if (item.digest == held.Digest()) return;
    item.digest = held.Digest();
    item.dirty = true;
  }

  // A file the account lists that is gone from the folder.
  void FolderRemoved(Place& p, std::size_t i) {
    Item& item = p.state.items[i];
    if (item.original == 0) {
      item.gone = true;
      return;
    }
    const Held held = HeldNow(item);
    if (held.live > 0 && held.Digest() != item.digest) {
      store::ExchangeOriginalRecord o;
      const std::string text = Original(item.original, o) ? format_->Kept(item.original) : std::string();
      if (!text.empty() && (format_->VersionOf(text).digest != RTrim(o.DIGEST) || RTrim(o.DIGEST) != item.base)) {
        if (Write(p, item, text)) {
          report_.Line(item.name, Words(item), "removed from the folder, but changed in pelm: written again");
          report_.FileWritten();
        }
        return;
      }
    }
    const std::string what = Words(item);
    if (Removed(p, item) > 0) {
      report_.Line(item.name, what, "removed from the folder: removed from pelm");
      report_.RemovedFromPelm();
    }
  }

  // Takes the records of the item out of pelm, with all pelm knew of them;
  // the number of records that were there.
  int Removed(Place& p, Item& item) {
    int removed = 0;
    std::vector<engine::RecordId> records;
    if (book_ == Book::kCalendar) {
      for (const auto& r : exchange::EntryOriginals(isam_, book_).KeptOf(item.original)) records.push_back(r.kept.RECORD);
    } else {
      for (const auto& r : exchange::CardOriginals(isam_, book_).KeptOf(item.original)) records.push_back(r.kept.RECORD);
    }
    for (engine::RecordId record : records) {
      isam_.MoveToRecord(c_.data, record);
      if (!isam_.AtEnd(c_.data)) {
        isam_.Delete(c_.data);
        ++removed;
      }
      ForgetIdentity(isam_, book_, record);
    }
    p.by_original.erase(item.original);
    item.gone = true;
    return removed;
  }

  // A conflict still open: told again, or resolved by the side the user
  // took. False while it stays.
  bool Resolve(Place& p, Item& item) {
    if (rules_.prefer == exchange::Prefer::kNeither) {
      report_.Line(item.name, Words(item), kConflictWords);
      report_.Conflict();
      return false;
    }
    std::string bytes;
    platform::FileVersion version;
    if (!Read(p, item.name, bytes, version)) return false;
    ImportInto(p, item, bytes, version, exchange::Newer::kNever, false, true);
    if (item.state == kConflict) return false;
    report_.Line(item.name, Words(item),
                 rules_.prefer == exchange::Prefer::kFile ? "conflict resolved: the folder's version taken"
                                                          : "conflict resolved: pelm's version kept");
    // Pelm's version, where it was kept, goes to the file now.
    item.settled = false;
    item.check = true;
    return true;
  }

  // A series whose window moved: the occurrences that entered it are
  // added, from the file as it stands.
  void Spread(Place& p, Item& item) {
    std::string bytes;
    platform::FileVersion version;
    try {
      bytes = p.target.folder->Read(item.name, version, kMostBytes);
    } catch (const platform::ProgramError&) {
      return;  // told at the next sync that reads it
    }
    std::vector<ImportedGroup> groups;
    std::string error;
    format_->Import(p.Path(item.name), bytes,
                    exchange::ImportRules{exchange::Prefer::kNeither, exchange::Newer::kNever, true}, error, groups);
    format_->Told();
    const Held held = HeldOf(isam_, book_, item.original);
    if (held.Digest() != item.digest) {
      // Only the new occurrences: what the file shows did not change.
      item.digest = held.Digest();
      item.dirty = true;
      pelm_.held[item.original] = held;
    }
  }

  // --- 5. What no folder holds yet ---------------------------------------------

  void NewInPelm() {
    std::unordered_set<engine::RecordId> placed;
    std::set<char> roles;
    for (Place& p : places_) {
      roles.insert(p.target.role);
      for (const Item& item : p.state.items) {
        if (!item.gone && item.original != 0) placed.insert(item.original);
      }
    }
    // What another folder of a role not synced now holds stays its own:
    // the calendar's events are not written to the to-dos' folder.
    for (Place& p : places_) {
      for (const auto& [role, original] : kept_.OthersHeld(p.state.row, p.state.path)) {
        if (roles.count(role) == 0) placed.insert(original);
      }
    }
    std::vector<engine::RecordId> originals;
    for (const auto& [original, held] : pelm_.held) {
      if (held.live > 0 && placed.count(original) == 0) originals.push_back(original);
    }
    std::sort(originals.begin(), originals.end());
    const std::int64_t total = static_cast<std::int64_t>(originals.size() + pelm_.unkept.size());
    std::int64_t done = 0;
    for (engine::RecordId original : originals) {
      const Held& held = pelm_.held[original];
      Place* p = Route(held.kind);
      report_.Progress(done++, total);
      if (p == nullptr || p->cannot_write) continue;
      report_.Begin(p->state.path);
      NewFromKept(*p, original);
    }
    for (std::size_t i = 0; i < pelm_.unkept.size(); ++i) {
      Place* p = Route(pelm_.unkept_kinds[i]);
      report_.Progress(done++, total);
      if (p == nullptr || p->cannot_write) continue;
      report_.Begin(p->state.path);
      NewFromRecord(*p, pelm_.unkept[i]);
    }
  }

  // The folder a new file of a record of that kind goes to: a to-do to the
  // to-dos' folder where one is synced, everything else to the calendar's.
  Place* Route(char kind) {
    Place* calendar = nullptr;
    for (Place& p : places_) {
      if (p.target.role == 'T' && kind == 'A') return &p;
      if (p.target.role != 'T') calendar = &p;
    }
    return calendar;
  }

  void NewFromKept(Place& p, engine::RecordId original) {
    store::ExchangeOriginalRecord o;
    if (!Original(original, o)) return;
    const std::string key = RTrim(o.UID);
    // A file of the folder holds the component already under another of
    // its kept copies (a card archived, removed by its group and retrieved):
    // the file goes on with this one.
    if (!key.empty()) {
      const engine::RecordId first = exchange::Originals<store::KeptEntryRecord>(isam_, book_).Find(format_->kind(), key, nullptr);
      auto held = first != 0 && first != original ? p.by_original.find(first) : p.by_original.end();
      if (held != p.by_original.end() && HeldNow(first).live == 0) {
        Item& item = p.state.items[held->second];
        p.by_original.erase(held);
        item.original = original;
        item.dirty = true;
        p.by_original[original] = static_cast<std::size_t>(&item - p.state.items.data());
        PelmChanged(p, item, HeldOf(isam_, book_, original));
        return;
      }
    }
    const std::string text = format_->Kept(original);
    if (text.empty()) return;
    Item item;
    item.name = NewName(p, key.empty() || key[0] == '#' ? "" : key);
    item.original = original;
    p.state.items.push_back(std::move(item));
    Item& added = p.state.items.back();
    p.by_original[original] = p.state.items.size() - 1;
    if (Write(p, added, text)) {
      report_.Line(added.name, Words(added), "new in pelm: file written");
      report_.FileWritten();
    } else {
      p.state.items.pop_back();
      p.by_original.erase(original);
    }
  }

  void NewFromRecord(Place& p, engine::RecordId record) {
    // Paired with a file of the folder in this run already?
    if (book_ == Book::kCalendar ? exchange::EntryOriginals(isam_, book_).KeptFor(record, entry_row_)
                                 : exchange::CardOriginals(isam_, book_).KeptFor(record, card_row_)) {
      return;
    }
    const std::string uid = UidOf(record);
    const std::string text = format_->Made(record, uid);
    if (text.empty()) return;  // not a record any other program can take
    // The record's text becomes its kept component, as if it had come
    // from the file: from now on it is written again from it.
    store::ExchangeOriginalRecord o;
    o.UID = Pad(exchange::UidMap::KeyOf(uid), store::kUidWidth);
    o.KIND = std::string(1, format_->kind());
    o.TEXT = text;
    exchange::SetVersion(o, format_->VersionOf(text));
    store::Insert(isam_, c_.originals, o);
    const engine::RecordId original = isam_.CurrentRecordId(c_.originals);
    isam_.MoveToRecord(c_.data, record);
    if (book_ == Book::kCalendar) {
      store::KeptEntryRecord k;
      k.RECORD = static_cast<std::int32_t>(record);
      k.ORIGINAL = static_cast<std::int32_t>(original);
      store::Retrieve(isam_, c_.data, k.entry);
      store::Insert(isam_, c_.kept, k);
    } else {
      store::KeptCardRecord k;
      k.RECORD = static_cast<std::int32_t>(record);
      k.ORIGINAL = static_cast<std::int32_t>(original);
      store::Retrieve(isam_, c_.data, k.card);
      store::Insert(isam_, c_.kept, k);
    }
    Item item;
    item.name = NewName(p, uid);
    item.original = original;
    p.state.items.push_back(std::move(item));
    Item& added = p.state.items.back();
    p.by_original[original] = p.state.items.size() - 1;
    if (!WriteFile(p, added, text)) {
      // The file waits for the next sync; so does the record, which keeps
      // the component it was given.
      p.state.items.pop_back();
      p.by_original.erase(original);
      return;
    }
    Remember(added);
    added.digest = HeldOf(isam_, book_, original).Digest();
    report_.Line(added.name, Words(added), "new in pelm: file written");
    report_.FileWritten();
  }

  // The UID of a record made in pelm: the one kept with it, or the one the
  // export has given it, which is kept from now on.
  std::string UidOf(engine::RecordId record) {
    isam_.SetIndex(c_.uids, "Record");
    isam_.SeekEqual(c_.uids, {static_cast<std::int32_t>(record)});
    std::optional<store::ExchangeUidRecord> row;
    if (!isam_.AtEnd(c_.uids)) {
      store::ExchangeUidRecord r;
      store::Retrieve(isam_, c_.uids, r);
      if (r.RECORD == record) row = r;
    }
    isam_.SetIndex(c_.uids, "Uid");
    const std::string uid = uids_.ExportUid(row ? &*row : nullptr, record);
    // A UID kept as its hash alone stays so, to find the component again.
    if (!row || IsBlank(row->UID)) uids_.Remember(uid, "", record);
    return uid;
  }

  // A name for a new file of `uid` that no file of the folder has, in any
  // letter case.
  std::string NewName(Place& p, const std::string& uid) {
    if (p.taken.empty()) {
      for (const auto& [name, listed] : p.entries) p.taken.insert(Lower(name));
      for (const Item& item : p.state.items) p.taken.insert(Lower(item.name));
    }
    const std::string stem = SafeStem(uid.empty() ? "pelm-" + NewUid() : uid);
    const std::string ext = format_->extension();
    std::string name = stem + ext;
    for (int n = 2; p.taken.count(Lower(name)) != 0; ++n) name = stem + "-" + std::to_string(n) + ext;
    p.taken.insert(Lower(name));
    return name;
  }

  // --- Writing ----------------------------------------------------------------

  // Writes the item's file from the export's text of its component and
  // makes that text the kept one, its records as they are now the kept
  // copies.
  bool Write(Place& p, Item& item, const std::string& text) {
    if (!WriteFile(p, item, text)) return false;
    store::ExchangeOriginalRecord o;
    if (!Original(item.original, o)) return true;
    o.TEXT = text;
    o.THEIRS.clear();
    exchange::SetVersion(o, format_->VersionOf(text));
    isam_.MoveToRecord(c_.originals, item.original);
    store::Update(isam_, c_.originals, o);
    if (book_ == Book::kCalendar) {
      KeepRecords<store::KeptEntryRecord>(item.original, [](store::KeptEntryRecord& k) { return &k.entry; });
    } else {
      KeepRecords<store::KeptCardRecord>(item.original, [](store::KeptCardRecord& k) { return &k.card; });
    }
    Remember(item);
    item.digest = HeldOf(isam_, book_, item.original).Digest();
    return true;
  }

  template <class Kept, class Fields>
  void KeepRecords(engine::RecordId original, Fields fields) {
    exchange::Originals<Kept> originals(isam_, book_);
    for (auto& row : originals.KeptOf(original)) {
      if (!IsBlank(row.kept.MARK)) continue;
      isam_.MoveToRecord(c_.data, row.kept.RECORD);
      if (isam_.AtEnd(c_.data)) continue;
      store::Retrieve(isam_, c_.data, *fields(row.kept));
      originals.UpdateKept(row.row, row.kept);
    }
  }

  bool WriteFile(Place& p, Item& item, const std::string& text) {
    if (p.cannot_write) return false;
    const std::string file = format_->File(text);
    try {
      item.file = p.target.folder->Write(item.name, file);
    } catch (const platform::ProgramError& e) {
      report_.Line(item.name, "", e.cause() + "; it and the rest wait for the next sync");
      report_.Failed();
      p.cannot_write = true;
      return false;
    }
    item.content = exchange::Hash128(file);
    item.state = ' ';
    item.dirty = true;
    p.written = true;
    return true;
  }

  bool Remove(Place& p, const std::string& name) {
    try {
      p.target.folder->Remove(name);
      p.written = true;
      return true;
    } catch (const platform::ProgramError& e) {
      report_.Line(name, "", e.cause());
      report_.Failed();
      return false;
    }
  }

  // --- 6. The end ----------------------------------------------------------------

  bool Finish(Place& p) {
    if (p.written) {
      try {
        p.target.folder->Flush();
      } catch (const platform::ProgramError& e) {
        // What is not on the disk must not be taken as written: the
        // account is not kept, and the next sync pairs what it finds.
        report_.Folder(e.cause());
        report_.Failed();
        report_.End();
        return false;
      }
    }
    const bool changed = p.state.row == 0 || p.state.dirty ||
                         std::any_of(p.state.items.begin(), p.state.items.end(),
                                     [](const Item& i) { return i.dirty || i.gone || i.row == 0; });
    // The day of the spread is kept along with other work only: it saves
    // reading the series again the same day, and is worth no write alone.
    if (spread_day_[&p] && (changed || p.state.day == 0)) {
      p.state.day = today_;
      p.state.dirty = true;
    }
    kept_.Save(p.state);
    report_.End();
    return !p.cannot_write;
  }

  // --- Reading -------------------------------------------------------------------

  bool Original(engine::RecordId id, store::ExchangeOriginalRecord& out) {
    if (id <= 0) return false;
    isam_.MoveToRecord(c_.originals, id);
    if (isam_.AtEnd(c_.originals)) return false;
    store::Retrieve(isam_, c_.originals, out);
    return true;
  }

  std::string KeyOfOriginal(engine::RecordId id) {
    store::ExchangeOriginalRecord o;
    return Original(id, o) ? RTrim(o.UID) : std::string();
  }

  // The item for the reader: its first component's kind and title.
  std::string Words(const Item& item) {
    store::ExchangeOriginalRecord o;
    if (!Original(item.original, o)) return "";
    std::string kind = book_ == Book::kCalendar ? "event" : "card", title;
    for (const exchange::ContentLine& l : exchange::ReadContentLines(o.TEXT)) {
      if (l.name == "BEGIN" && Upper(RTrim(l.value)) == "VTODO") kind = "to-do";
      if ((l.name == "SUMMARY" || l.name == "FN") && title.empty()) title = exchange::Unescape(l.value);
    }
    return exchange::Named(kind, title);
  }

  engine::Isam& isam_;
  Book book_;
  const BookChannels& c_;
  SyncRules rules_;
  SyncReport& report_;
  std::unique_ptr<ItemFormat> format_;
  KeptState kept_;
  exchange::UidMap uids_;
  std::int32_t today_ = 0;
  std::vector<Place> places_;
  PelmSide pelm_;
  bool as_left_ = false;  // pelm's records as the last sync left them: pelm_ not read
  std::map<const Place*, std::vector<std::size_t>> missing_;
  std::map<const Place*, bool> spread_day_;
  exchange::EntryOriginals::Row entry_row_;
  exchange::CardOriginals::Row card_row_;
};

}  // namespace

bool KeepSettled(engine::Isam& isam, Book book, const std::vector<Target>& targets) {
  const BookChannels& c = ChannelsOf(book);
  KeptState kept(isam, book == Book::kCalendar ? store::kTimeSyncFolderChannel : store::kNamesSyncFolderChannel,
                 book == Book::kCalendar ? store::kTimeSyncItemChannel : store::kNamesSyncItemChannel);
  std::vector<std::string> paths;
  for (const Target& t : targets) paths.push_back(t.folder->path());
  // The stamp the file has once this is committed, when nothing else of
  // it is; a quiet sync, whose stamps are the file's already, writes none.
  const std::string now = isam.ChangeStamp(c.data);
  if (now.empty()) return false;
  return kept.Stamp(paths, now, isam.ChangeStamp(c.data, 1));
}

bool SyncBook(engine::Isam& isam, Book book, const store::GroupTable& groups, const platform::Clock& clock,
              const std::vector<Target>& targets, const SyncRules& rules, SyncReport& report) {
  Syncer syncer(isam, book, groups, clock, rules, report);
  return syncer.Run(targets);
}

}  // namespace pelm::sync

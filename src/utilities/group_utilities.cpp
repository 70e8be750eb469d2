// Delete names by group, archive names, retrieve archived names.
#include "utilities/group_utilities.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/card_rules.h"
#include "model/record_identity.h"
#include "model/text.h"
#include "names/archived_copies.h"
#include "names/select_items.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "shell/format.h"
#include "shell/screen.h"
#include "store/schema.h"
#include "utilities/utility_box.h"

namespace pelm {
namespace {

constexpr int kNames = store::kNamesChannel;
constexpr int kArchive = store::kArchiveChannel;

// Looks at the keyboard without waiting: true when Esc was pressed.
bool EscPressed(Context& ctx) {
  const std::optional<platform::Key> key = ctx.console.PollKey();
  return key && *key == platform::keys::Esc;
}

// The card file as the retrieve walk asks it whether a copy's card is
// there. The walk goes in name order ("AssocName", which folds only the
// letter case), and only it writes to the card file while it runs. So when
// the card file held no card as the walk began, the only cards there are
// those the walk stored itself: a card of another NAME can match none of
// them, nor a card of a record id below the first it stored (ids are given
// in rising order). The cards it stored among the names equal but for
// letter case that it is going through are kept here, and the card file is
// not sought at all. (An optimization only: seeking the card file gives the
// same answers.)
class RetrieveTarget {
 public:
  RetrieveTarget(engine::Isam& isam, int channel) : isam_(isam), channel_(channel) {
    isam_.MoveFirst(channel_);
    began_empty_ = isam_.AtEnd(channel_);
  }

  // Whether a card has exactly the NAME `name`.
  bool HasName(const std::string& name) {
    if (!began_empty_) return SeekExactName(isam_, channel_, name);
    const std::string exact = RTrim(name);
    const std::string folded = Upper(exact);
    if (folded != run_folded_) {
      run_folded_ = folded;
      run_.clear();
    }
    for (const auto& [stored, id] : run_) {
      if (stored == exact) return true;
    }
    return false;
  }

  // Whether the card of record id `id` is there, under exactly `name`.
  bool HasCard(engine::RecordId id, const std::string& name) {
    if (began_empty_ && (first_stored_ == 0 || id < first_stored_)) return false;
    isam_.MoveToRecord(channel_, id);
    if (isam_.AtEnd(channel_)) return false;
    store::Retrieve(isam_, channel_, found_);
    return RTrim(found_.NAME) == RTrim(name);
  }

  // Notes the card just stored (its current record).
  void Stored(const std::string& name) {
    if (!began_empty_) return;
    const engine::RecordId id = isam_.CurrentRecordId(channel_);
    if (first_stored_ == 0) first_stored_ = id;
    run_.emplace_back(RTrim(name), id);
  }

 private:
  engine::Isam& isam_;
  int channel_;
  bool began_empty_ = false;
  engine::RecordId first_stored_ = 0;
  std::string run_folded_;
  std::vector<std::pair<std::string, engine::RecordId>> run_;
  store::NameRecord found_;
};

// Keeps the archive open for one walk. A walk that ends well closes it
// with Close, which reports a failure of the last commit; on any other way
// out the destructor closes it, while the failure that ended the walk is
// on its way to the caller.
class OpenedArchive {
 public:
  explicit OpenedArchive(engine::Isam& isam) : isam_(isam) {
    try {
      store::OpenArchive(isam_);
    } catch (const platform::ProgramError&) {
      CloseQuietly();  // a table may be open without its indexes
      throw;
    }
  }
  ~OpenedArchive() { CloseQuietly(); }
  OpenedArchive(const OpenedArchive&) = delete;
  OpenedArchive& operator=(const OpenedArchive&) = delete;

  void Close() { store::CloseArchive(isam_); }

 private:
  void CloseQuietly() {
    try {
      store::CloseArchive(isam_);
    } catch (const platform::ProgramError&) {
      // The failure already on its way says what went wrong.
    }
  }

  engine::Isam& isam_;
};

// The frame around a walk: the selection, the abort line, the count.
enum class Utility { kDelete, kArchive, kRetrieve };

struct UtilityText {
  const char* title;
  const char* count;
};

UtilityText TextOf(Utility u) {
  switch (u) {
    case Utility::kDelete: return {"Delete Names by Group", "Items Deleted ####,"};
    case Utility::kArchive: return {"Archive Names", "####, Items Archived"};
    case Utility::kRetrieve: break;
  }
  return {"Retrieve Names", "####, Items Retrieved"};
}

std::int64_t Walk(Context& ctx, Utility u, const std::string& first, const std::string& last) {
  switch (u) {
    case Utility::kDelete: return DeleteGroupRange(ctx, first, last);
    case Utility::kArchive: return ArchiveGroupRange(ctx, first, last);
    case Utility::kRetrieve: break;
  }
  return RetrieveGroupRange(ctx, first, last);
}

void RunGroupUtility(Context& ctx, Utility u) {
  const UtilityText text = TextOf(u);
  std::string first, last;
  SelectItems(ctx, first, last, text.title, kUtilityLayout);
  if (!SelectionCancelled(first, last)) {
    ShowAbortLine(ctx);
    try {
      const std::int64_t count = Walk(ctx, u, first, last);
      ShowResult(ctx, FormatNumber(text.count, count));
    } catch (const platform::ProgramError& e) {
      ShowUtilityFailure(ctx, e);
    }
  }
  ClearUtilityBox(ctx);
  if (u == Utility::kRetrieve) SetColour(ctx, 14, 1);
  ctx.isam.SetIndex(kNames, "AssocName");
}

}  // namespace

std::int64_t DeleteGroupRange(Context& ctx, const std::string& first, const std::string& last) {
  engine::Isam& isam = ctx.isam;
  store::NameRecord& card = ctx.CardBuffer;
  isam.SetIndex(kNames, "Grouping");
  isam.MoveFirst(kNames);
  std::int64_t read = 0, deleted = 0;
  while (!isam.AtEnd(kNames)) {
    store::Retrieve(isam, kNames, card);
    const bool esc = EscPressed(ctx);
    ShowProgress(ctx, ++read);
    if (esc) break;
    if (!InGroupRange(card.GROUP, first, last)) {
      isam.MoveNext(kNames);
    } else {
      NoteRemoval(isam, Book::kCards, isam.CurrentRecordId(kNames), Removal::kHousekeeping);
      isam.Delete(kNames);  // the following card is current now
      ++deleted;
    }
  }
  return deleted;
}

std::int64_t ArchiveGroupRange(Context& ctx, const std::string& first, const std::string& last) {
  engine::Isam& isam = ctx.isam;
  store::NameRecord& card = ctx.CardBuffer;
  OpenedArchive archive(isam);
  ArchivedCopies copies(isam);
  // An archive that held no card as the walk began holds no copy of a
  // card the walk has still to reach: each copy it stores is of a card it
  // has passed, and names that card. So it is not sought at all.
  isam.MoveFirst(kArchive);
  const bool began_empty = isam.AtEnd(kArchive);
  isam.SetIndex(kNames, "AssocName");
  isam.MoveFirst(kNames);
  std::int64_t read = 0, archived = 0;
  while (!isam.AtEnd(kNames)) {
    const bool esc = EscPressed(ctx);
    ShowProgress(ctx, ++read);
    store::Retrieve(isam, kNames, card);
    if (InGroupRange(card.GROUP, first, last)) {
      // The copy and its row of CopyOf go in one transaction: nothing
      // commits between them.
      const engine::RecordId id = isam.CurrentRecordId(kNames);
      if (!began_empty && copies.SeekCopyOf(id, card.NAME)) {
        copies.Replace(card, id);
      } else {
        copies.Add(card, id);
        ++archived;
      }
    }
    isam.MoveNext(kNames);
    if (esc) break;
  }
  archive.Close();
  return archived;
}

std::int64_t RetrieveGroupRange(Context& ctx, const std::string& first, const std::string& last) {
  if (!platform::FileExists(store::kArchiveFile)) return 0;
  engine::Isam& isam = ctx.isam;
  store::NameRecord& card = ctx.CardBuffer;
  OpenedArchive archive(isam);
  ArchivedCopies copies(isam);
  // The seeks by NAME need table "Names" in the name order, whatever view
  // the card session left.
  isam.SetIndex(kNames, "AssocName");
  RetrieveTarget target(isam, kNames);
  // The opening leaves the archive at its oldest card, which need not be
  // the first in name order: the walk starts at the first.
  isam.MoveFirst(kArchive);
  std::int64_t read = 0, retrieved = 0;
  while (!isam.AtEnd(kArchive)) {
    const bool esc = EscPressed(ctx);
    ShowProgress(ctx, ++read);
    if (esc) break;
    store::Retrieve(isam, kArchive, card);
    if (InGroupRange(card.GROUP, first, last)) {
      const engine::RecordId from = copies.CardOf();
      if (from != 0 ? !target.HasCard(from, card.NAME) : !target.HasName(card.NAME)) {
        store::Insert(isam, kNames, card);
        // The card is the one it was to other programs (its UID, its kept
        // component), or, archived before they were kept, a new card.
        const engine::RecordId copy = isam.CurrentRecordId(kArchive), stored = isam.CurrentRecordId(kNames);
        CarryIdentity(isam, Book::kArchive, copy, Book::kCards, stored);
        if (!HasIdentity(isam, Book::kCards, stored)) GiveUid(isam, Book::kCards, stored);
        target.Stored(card.NAME);
        // The copy is the new card's from now on. Should the commit of
        // Names.MDB be lost while the archive's is kept, the row names a
        // card that is not there, and the next retrieve brings the copy
        // back again.
        copies.Pair(isam.CurrentRecordId(kNames));
        ++retrieved;
      }
    }
    isam.MoveNext(kArchive);
  }
  archive.Close();
  return retrieved;
}

void DeleteNamesByGroup(Context& ctx) { RunGroupUtility(ctx, Utility::kDelete); }

void ArchiveNames(Context& ctx) { RunGroupUtility(ctx, Utility::kArchive); }

void RetrieveNames(Context& ctx) { RunGroupUtility(ctx, Utility::kRetrieve); }

}  // namespace pelm

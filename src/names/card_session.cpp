// The name card session driver, the search prompt, the card with its line
// prompt, browsing, deleting and the two views.
#include "names/card_session.h"

#include "appointments/session.h"
#include "model/card_rules.h"
#include "model/record_identity.h"
#include "model/text.h"
#include "names/add_card.h"
#include "names/archived_copies.h"
#include "names/card_fields.h"
#include "names/card_form.h"
#include "names/card_lines.h"
#include "names/groups.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "shell/field_editor.h"
#include "shell/help.h"
#include "shell/screen.h"
#include "store/schema.h"

namespace pelm {
namespace {

namespace keys = platform::keys;
constexpr int kNames = store::kNamesChannel;
constexpr int kArchive = store::kArchiveChannel;

bool OffTable(Context& ctx) { return ctx.isam.AtEnd(kNames) || ctx.isam.AtBeginning(kNames); }

// The session works in the two views only; another index left by an
// earlier screen gives way to the Full Name view.
void EnsureCardView(Context& ctx) {
  const std::string index = Upper(ctx.isam.GetIndex(kNames));
  if (index != "ASSOCNAME" && index != "ALPHA") ctx.isam.SetIndex(kNames, "AssocName");
}

// The whole edit screen over the card in the CardBuffer, without a
// retrieve: after F6 and after an appointment call.
void RedrawEditCard(Context& ctx) {
  CardEditTitle(ctx);
  CardKeyLines(ctx);
  DrawCardForm(ctx);
  ShowCardLines(ctx, 1, kCardLines);
}

// F5 and ALT+F5 at the line prompt: a new appointment for the card's name,
// documented at once for ALT+F5. A plain F5 always makes an ordinary entry,
// even when the add screen left DocumentFlag set.
void CardAppointment(Context& ctx, bool documented) {
  ctx.DocumentFlag = documented ? -1 : 0;
  std::string mode = "Y";
  AppointmentSession(ctx, mode);
  ctx.SessionMode = " Edit ";
  ctx.DocumentFlag = 0;
  ctx.LastKey = 0;
  SetColour(ctx, 14, 1);
  ClearScreen(ctx);
  RedrawEditCard(ctx);
}

// F8 / F9 from the present position, wrapping with a bell at either end.
void Browse(Context& ctx, bool forward) {
  engine::Isam& isam = ctx.isam;
  if (forward) {
    isam.MoveNext(kNames);
    if (isam.AtEnd(kNames)) {
      Beep(ctx);
      isam.MoveFirst(kNames);
    }
  } else {
    isam.MovePrevious(kNames);
    if (isam.AtBeginning(kNames)) {
      Beep(ctx);
      isam.MoveLast(kNames);
    }
  }
}

// F10 / ALT+F10. The position goes back to the card before the deleted
// one, so that F9 at the next prompt shows the card that followed it.
void DeleteShownCard(Context& ctx, CardSessionState& st, bool archived_copy_too) {
  if (!ReachShownCard(ctx, st)) {
    Beep(ctx);
    return;
  }
  const engine::RecordId id = ctx.isam.CurrentRecordId(kNames);
  NoteRemoval(ctx.isam, Book::kCards, id, Removal::kDeleted);
  ctx.isam.Delete(kNames);
  ctx.isam.MovePrevious(kNames);
  st.shown = 0;
  if (archived_copy_too) DeleteArchivedCopy(ctx, id);
}

// Closes the archive when its work ends on a failure, a failed opening
// included; the normal ways out close it themselves, so that a failure of
// the close is heard.
class ArchiveGuard {
 public:
  explicit ArchiveGuard(engine::Isam& isam) : isam_(isam) {}
  ~ArchiveGuard() {
    try {
      store::CloseArchive(isam_);
    } catch (const platform::ProgramError&) {
      // The failure that brought us here is the one to report.
    }
  }
  ArchiveGuard(const ArchiveGuard&) = delete;
  ArchiveGuard& operator=(const ArchiveGuard&) = delete;
  void Close() { store::CloseArchive(isam_); }

 private:
  engine::Isam& isam_;
};

}  // namespace

void FindCard(Context& ctx, CardSessionState& st) {
  if (ctx.LastKey >= 1 && ctx.LastKey <= 98) return;
  SearchKeyLine(ctx);
  ctx.LastKey = 0;
  CardEditTitle(ctx);
  std::string text;
  if (st.search_pending) {
    text = st.search;
    st.search_pending = false;
  } else {
    std::string typed;
    for (;;) {
      std::string entry = EditField(ctx, 2, 30, 35, typed);
      const int key = ctx.LastKey;
      if (key == 0) {
        text = entry;
        break;
      }
      if (key == 1 || key == 2 || key == 3 || key == 8 || key == 9) return;
      ctx.LastKey = 0;
      typed.clear();
      if (key == kKeyAltH) {
        ShowHelp(ctx, "ROLO9");
        typed = entry;  // the text typed so far is offered again
        continue;
      }
      if (key == 6) {
        ToggleCardView(ctx);
      } else {
        Beep(ctx);
      }
      BlankAt(ctx, 2, 30, 36);
    }
  }
  if (RTrim(text).empty()) {
    ctx.isam.MoveFirst(kNames);
  } else {
    ctx.isam.SeekGreaterOrEqual(kNames, {engine::Value(text)});
  }
  ctx.LastKey = 0;
}

void ShowCard(Context& ctx, CardSessionState& st) {
  CardKeyLines(ctx);
  ctx.CurrentName.clear();
  if (ctx.LastKey != 0) return;
  if (OffTable(ctx)) {
    Beep(ctx);
    return;
  }
  store::Retrieve(ctx.isam, kNames, ctx.CardBuffer);
  st.shown = ctx.isam.CurrentRecordId(kNames);
  ctx.CurrentName = RTrim(ctx.CardBuffer.NAME);
  ShowCardLines(ctx, 1, kCardLines);

  for (;;) {
    LinePrompt(ctx);
    const platform::Key key = ctx.console.WaitKey();
    if (const int n = key.extended ? 0 : CardLineNumber(key.code); n != 0) {
      BlankAt(ctx, 20, 10, 35);
      EditCardLine(ctx, st, n);
      if (ctx.LastKey == 4) ctx.LastKey = 0;
      if (ctx.LastKey != 0) return;
      continue;
    }
    if (key == keys::Enter) return;
    if (!key.extended) {
      Beep(ctx);
      continue;
    }
    switch (key.code) {
      case keys::kF1:
      case keys::kF1 + 1:
      case keys::kF1 + 2:
      case keys::kF1 + 7:
      case keys::kF1 + 8:
      case keys::kF1 + 9:
        ctx.LastKey = key.code - keys::kF1 + 1;
        return;
      case keys::kAltF10:
        ctx.LastKey = kKeyAltF10;
        return;
      case keys::kF1 + 5:
        ToggleCardView(ctx);
        RedrawEditCard(ctx);
        break;
      case keys::kF1 + 4:
        CardAppointment(ctx, false);
        break;
      case keys::kAltF5:
        CardAppointment(ctx, true);
        break;
      case keys::kAltF6:
        HighlightSurname(ctx);
        break;
      case keys::kAltG:
        ReviewGroups(ctx);
        ctx.LastKey = 0;
        break;
      default:
        Beep(ctx);
        break;
    }
  }
}

void ToggleCardView(Context& ctx) {
  engine::Isam& isam = ctx.isam;
  const std::string index = Upper(isam.GetIndex(kNames));
  if (index == "ASSOCNAME") {
    isam.SetIndex(kNames, "Alpha");
  } else if (index == "ALPHA") {
    isam.SetIndex(kNames, "AssocName");
  } else {
    return;
  }
  isam.MoveFirst(kNames);
  isam.MovePrevious(kNames);
  CardEditTitle(ctx);
}

void HighlightSurname(Context& ctx) {
  const std::string& name = ctx.CardBuffer.NAME;
  const std::size_t at = name.find(ctx.CardBuffer.EXT);
  if (at == std::string::npos) return;
  SetColour(ctx, 12, 1);
  PrintAt(ctx, 2, 30 + static_cast<int>(at), RTrim(name.substr(at)));
  SetColour(ctx, 14, 1);
}

void DeleteArchivedCopy(Context& ctx, engine::RecordId card) {
  engine::Isam& isam = ctx.isam;
  ArchiveGuard archive(isam);
  store::OpenArchive(isam);
  // Whether the archive holds a card at all: one step, where a count would
  // walk every archived card.
  isam.MoveFirst(kArchive);
  if (isam.AtEnd(kArchive)) {
    archive.Close();
    platform::RemoveFile(store::kArchiveFile);
    return;
  }
  ArchivedCopies copies(isam);
  if (copies.SeekCopyOf(card, ctx.CardBuffer.NAME)) {
    store::Retrieve(isam, kArchive, ctx.CardBuffer);
    copies.Delete();
  }
  // Closing commits the removal: a failure here must rise, not be passed
  // over by the guard as if the copy were gone.
  archive.Close();
}

void NameSession(Context& ctx, std::string search) {
  CardSessionState st;
  st.search = std::move(search);
  st.search_pending = !st.search.empty();
  EnsureCardView(ctx);
  bool add = ctx.LastKey == 3;
  ctx.LastKey = 0;
  for (bool leave = false; !leave;) {
    SetColour(ctx, 14, 1);
    if (add) {
      ctx.SessionMode = " Add ";
      ctx.isam.SetIndex(kNames, "AssocName");
      ClearScreen(ctx);
      CardKeyLines(ctx);
      DrawCardForm(ctx);
      AddCard(ctx);
      const int key = ctx.LastKey;
      ctx.LastKey = 0;
      if (key == 1) leave = true;
      if (key == 2 || key == 3) ClearCard(ctx);
      if (key == 3) add = false;
      continue;
    }

    ctx.SessionMode = " Edit ";
    ClearScreen(ctx);
    CardEditTitle(ctx);
    DrawCardForm(ctx);
    FindCard(ctx, st);
    if (ctx.LastKey == 0) ShowCard(ctx, st);
    for (;;) {
      const int key = ctx.LastKey;
      ctx.LastKey = 0;
      if (key == 8 || key == 9) {
        Browse(ctx, key == 9);
        ShowCard(ctx, st);
        continue;  // act on the key that ended that card too
      }
      if (key == 1) leave = true;
      if (key == 2 || key == 3 || key == 6) ClearCard(ctx);
      if (key == 3) add = true;
      if (key == 10 || key == kKeyAltF10) DeleteShownCard(ctx, st, key == kKeyAltF10);
      break;
    }
  }
  ctx.LastKey = 0;
  ctx.DocumentFlag = 0;
  ctx.CurrentName.clear();
}

}  // namespace pelm

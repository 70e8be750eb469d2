#include "formats/vcard_import.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "formats/uid_map.h"
#include "formats/vcard.h"
#include "formats/vcard_fields.h"
#include "model/card_rules.h"
#include "model/field_text.h"
#include "model/text.h"

namespace pelm::exchange {
namespace {

using store::NameRecord;

const std::string kPresent = "already present";
const std::string kReplaced = "characters code page 437 lacks given in Latin letters";
const std::string kPhoneMisfit = "a phone that does not fit kept in the comments";

// The phone fields, and the words that name them in the comments.
enum class Phone { kWork, kHome, kFax, kModem, kOther, kBeeper, kCell };

const char* PhoneLabel(Phone kind) {
  switch (kind) {
    case Phone::kWork: return "Work";
    case Phone::kHome: return "Home";
    case Phone::kFax: return "Fax";
    case Phone::kModem: return "Modem";
    case Phone::kOther: return "Other";
    case Phone::kBeeper: return "Beeper";
    case Phone::kCell: return "Cell";
  }
  return "";
}

Phone PhoneKind(const VcardProperty& p) {
  const std::vector<std::string> types = p.Types();
  auto has = [&](const char* type) { return std::find(types.begin(), types.end(), type) != types.end(); };
  if (has("fax")) return Phone::kFax;
  if (has("pager")) return Phone::kBeeper;
  if (has("x-modem") || has("modem")) return Phone::kModem;
  if (has("cell")) return Phone::kCell;
  if (has("work")) return Phone::kWork;
  if (has("home")) return Phone::kHome;
  return Phone::kOther;
}

std::string* PhoneField(NameRecord& card, Phone kind) {
  switch (kind) {
    case Phone::kWork: return &card.WORK;
    case Phone::kHome: return &card.HOME;
    case Phone::kFax: return &card.FAX;
    case Phone::kModem: return &card.MODEM;
    case Phone::kBeeper: return &card.BEEPER;
    default: return &card.TELECOPY;
  }
}

// The non-empty texts joined by `separator`, each as one line.
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& part : parts) {
    const std::string p = RTrim(LTrim(OneLine(part)));
    if (p.empty()) continue;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

// The letters a-z and A-Z of a text compared without regard to case.
bool SameText(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

// A label and a value as a comment item ("Birthday 1965-04-01").
std::string Labelled(const char* label, const std::string& value) {
  return label[0] == '\0' ? value : std::string(label) + " " + value;
}

class CardImporter {
 public:
  CardImporter(engine::Isam& isam, const store::GroupTable& groups, ImportReport& report)
      : isam_(isam),
        groups_(groups),
        report_(report),
        uids_(isam, store::kNamesFile, store::kNamesUidChannel, store::kNamesChannel),
        originals_(isam, Book::kCards) {
    isam_.SetIndex(store::kNamesChannel, "AssocName");
  }

  // Before the cards of a file: its rules, and where to tell what became
  // of each card.
  void StartFile(const ImportRules& rules, std::vector<ImportedGroup>* told) {
    rules_ = rules;
    told_ = told;
    seen_.clear();
  }

  void Take(const Vcard& v) {
    NameRecord card;
    std::vector<std::string> cuts;
    auto cut = [&](const std::string& reason) {
      if (std::find(cuts.begin(), cuts.end(), reason) == cuts.end()) cuts.push_back(reason);
    };
    if (v.unreadable > 0) cut("a line that could not be read was left out");

    std::string uid, fn, ext, group, note;
    bool have_ext = false;
    const VcardProperty* n = nullptr;
    const VcardProperty* org = nullptr;
    std::vector<const VcardProperty*> adrs, tels, categories;
    std::vector<std::string> emails, others;
    for (const VcardProperty& p : v.properties) {
      if (p.binary || p.name == "PHOTO" || p.name == "LOGO" || p.name == "SOUND" || p.name == "KEY") {
        cut("a picture, sound or key left out");
        continue;
      }
      const std::string& name = p.name;
      if (name == "UID") uid = RTrim(LTrim(Unescape(p.value)));
      else if (name == "FN" && fn.empty()) fn = RTrim(LTrim(OneLine(Unescape(p.value))));
      else if (name == "N" && n == nullptr) n = &p;
      else if (name == "ORG" && org == nullptr) org = &p;
      else if (name == "ADR") adrs.push_back(&p);
      else if (name == "TEL") tels.push_back(&p);
      else if (name == "EMAIL") emails.push_back(RTrim(LTrim(OneLine(Unescape(p.value)))));
      else if (name == "NOTE") note += (note.empty() ? "" : "\n") + Unescape(p.value);
      else if (name == "CATEGORIES") categories.push_back(&p);
      else if (name == "X-PELM-EXT") {
        ext = OneLine(Unescape(p.value));
        have_ext = true;
      } else if (name == "X-PELM-GROUP") group = RTrim(LTrim(p.value));
      else if (const char* label = OtherLabel(name)) others.push_back(Labelled(label, OneLine(Unescape(p.value))));
    }

    // The name.
    std::vector<std::string> n_parts = n ? SplitValue(n->value, ';') : std::vector<std::string>{};
    n_parts.resize(5);
    const std::vector<std::string> org_parts = org ? SplitValue(org->value, ';') : std::vector<std::string>{};
    std::string name = fn;
    if (name.empty()) name = Joined({n_parts[3], n_parts[1], n_parts[2], n_parts[0], n_parts[4]}, " ");
    if (name.empty()) name = Joined(org_parts, ", ");
    if (name.empty() && !emails.empty()) name = emails.front();
    const std::string what = Named("card", name);
    if (IsBlank(CleanNameText(name))) {
      report_.Refused(v.line, what, "no name");
      Tell(ImportedGroup::How::kNothing, uid, what, 0);
      return;
    }
    bool over = false, replaced = false;
    TakeName(card, name, have_ext ? &ext : nullptr, Joined(SplitValue(n_parts[0], ','), " "), over, replaced, cut);
    over = false;
    card.BUSINESS = FieldText(Joined(org_parts, ", "), 45, &over, &replaced);
    if (over) cut("line 2 cut to 45 characters");

    CommentLines comments(3, 50);
    for (const std::string& e : emails) comments.AddItem(e);
    std::vector<std::string> misfits;
    TakePhones(card, tels, comments, misfits);
    if (!misfits.empty()) cut(kPhoneMisfit);
    TakeAddresses(card, adrs, comments, replaced, cut);
    for (const std::string& o : others) comments.AddItem(o);
    TakeGroup(card, group, categories, comments);
    comments.SetText(note);
    over = false;
    std::string sources;
    const std::vector<std::string> lines = comments.Lines(false, &over, &replaced, &sources);
    if (over) cut("comments cut to three lines of 50 characters");
    if (replaced) cut(kReplaced);
    card.COMMENT1 = lines[0];
    card.COMMENT2 = lines[1];
    card.COMMENT3 = lines[2];
    // A card without a UID is known by its own texts, not by the fields
    // they became.
    const std::string identity = uid.empty() ? CardIdentity(v) : uid;
    Store(v, uid, identity, what, cuts, card, sources, misfits);
  }

 private:
  // The comment label of a property that goes to the comments, nullptr for
  // one that is not taken.
  static const char* OtherLabel(const std::string& name) {
    if (name == "TITLE" || name == "ROLE" || name == "URL" || name == "IMPP" || name == "RELATED") return "";
    if (name == "NICKNAME") return "Nickname";
    if (name == "BDAY") return "Birthday";
    if (name == "ANNIVERSARY") return "Anniversary";
    return nullptr;
  }

  // NAME and EXT. NAME is the name as the card screen stores a typed one,
  // without "*" and control characters. EXT is X-PELM-EXT (`ext`), else
  // the family name of N ("Doe" of "N:Doe;John;;Mr.;Sr."), else what follows
  // a "*" in the name.
  template <class Cut>
  static void TakeName(NameRecord& card, const std::string& name, const std::string* ext,
                       const std::string& family, bool& over, bool& replaced, Cut& cut) {
    card.NAME = FieldText(CleanNameText(name), 35, &over, &replaced);
    if (over) cut("name cut to 35 characters");
    over = false;
    if (ext != nullptr) {
      card.EXT = FieldText(*ext, 10, &over, &replaced);
      if (over) cut("surname key cut to 10 characters");
    } else if (!IsBlank(CleanNameText(family))) {
      card.EXT = FieldText(LTrim(CleanNameText(family)), 10, nullptr, &replaced);
    } else {
      card.EXT = SurnameKey(FieldText(name, 80));
    }
  }

  // The phones into their fields by the card's digit rules; a number that
  // does not fit them goes to the comments as written and into `misfits`,
  // one that finds its field taken only to the comments.
  void TakePhones(NameRecord& card, const std::vector<const VcardProperty*>& tels, CommentLines& comments,
                  std::vector<std::string>& misfits) {
    for (const VcardProperty* p : tels) {
      std::string number = RTrim(LTrim(OneLine(Unescape(p->value))));
      if (Upper(number.substr(0, 4)) == "TEL:") number.erase(0, 4);
      if (number.empty()) continue;
      const Phone kind = PhoneKind(*p);
      std::string* field = PhoneField(card, kind);
      const std::optional<std::string> digits = WrittenPhoneDigits(number);
      if (digits && IsBlank(*field)) {
        *field = Pad(*digits, 10);
      } else {
        if (!digits) misfits.push_back(number);
        comments.AddItem(Labelled(PhoneLabel(kind), number));
      }
    }
  }

  // The first ADR into the address fields (vcard_fields.h): a region that
  // gives no state code, a postal code that is no zip and the country go
  // to the comments as written; every further ADR goes there whole.
  template <class Cut>
  void TakeAddresses(NameRecord& card, const std::vector<const VcardProperty*>& adrs, CommentLines& comments,
                     bool& replaced, Cut& cut) {
    for (std::size_t i = 0; i < adrs.size(); ++i) {
      std::vector<std::string> parts = SplitValue(adrs[i]->value, ';');
      if (i > 0) {
        for (std::string& part : parts) part = RTrim(LTrim(OneLine(part)));
        comments.AddItem(Joined(parts, ", "));
        continue;
      }
      const AddressParts a = AddressOf(parts);
      bool over = false;
      card.SUITE = FieldText(a.suite, 30, &over, &replaced);
      card.STREET = FieldText(a.street, 30, &over, &replaced);
      card.CITY = FieldText(a.city, 20, &over, &replaced);
      if (over) cut("address cut to its fields");
      if (const std::optional<std::string> state = StateCodeOf(a.region)) {
        card.STATE = *state;
      } else {
        comments.AddItem(a.region);
      }
      if (!a.postal.empty()) {
        if (const std::optional<std::string> zip = ZipDigits(a.postal)) {
          card.ZIP = Pad(*zip, 9);
        } else {
          comments.AddItem("Zip " + a.postal);
        }
      }
      if (!a.country.empty()) comments.AddItem(a.country);
    }
  }

  // The group letter of X-PELM-GROUP, or of the first category that
  // describes a group; the categories that name no group (or not the one
  // taken) go to the comments.
  void TakeGroup(NameRecord& card, const std::string& letter, const std::vector<const VcardProperty*>& categories,
                 CommentLines& comments) {
    if (letter.size() == 1 && GroupNumberOf(letter[0]) != 0) card.GROUP = letter;
    std::vector<std::string> left;
    for (const VcardProperty* p : categories) {
      for (const std::string& item : SplitValue(p->value, ',')) {
        const std::string category = RTrim(LTrim(OneLine(item)));
        if (category.empty()) continue;
        const std::string cp437 = RTrim(FieldText(category, 50));
        const int number = GroupNumberOf(card.GROUP[0]);
        if (number != 0 && SameText(RTrim(groups_[number].DESC), cp437)) continue;
        if (number == 0) {
          const int found = GroupOfDescription(cp437);
          if (found != 0) {
            card.GROUP = groups_[found].TAG;
            continue;
          }
        }
        left.push_back(category);
      }
    }
    if (!left.empty()) comments.AddItem(Joined(left, ", "));
  }

  int GroupOfDescription(const std::string& description) const {
    for (int n = 1; n <= 52; ++n) {
      const std::string desc = RTrim(groups_[n].DESC);
      if (!desc.empty() && SameText(desc, description)) return n;
    }
    return 0;
  }

  // Stores the card with its kept component, or, for a card kept from an
  // earlier import, by the rules of formats/originals.h.
  void Store(const Vcard& v, const std::string& uid, const std::string& identity, const std::string& what,
             const std::vector<std::string>& cuts, const NameRecord& card, const std::string& sources,
             const std::vector<std::string>& misfits) {
    const std::string key = UidMap::KeyOf(uid);
    const Version version = CardVersion(v.text);
    store::ExchangeOriginalRecord original;
    // A UID met twice in one file names two cards that cannot both be it.
    const bool again = !key.empty() && !seen_.insert(key).second;
    engine::RecordId id = key.empty() || again ? 0 : originals_.Find('C', key, &original);
    // A card without a UID that an earlier import kept is known by its
    // text alone.
    if (key.empty() && rules_.pair) id = originals_.FindDigest('C', version.digest, &original);
    CardOriginals::Row row;
    if (id != 0) {
      std::vector<CardOriginals::Row> rows = originals_.KeptOf(id);
      if (!rows.empty()) {
        Update(v, id, original, rows.front(), uid, what, card, sources, version);
        return;
      }
    }
    using How = ImportedGroup::How;
    engine::RecordId record = 0;
    bool conflict = false;
    if (rules_.pair) {
      // Paired with the card that carries its UID or, without one, with the
      // equal card no import keeps; a card that is gone holds nothing to
      // pair with, and the card is stored anew.
      const engine::RecordId owner = uid.empty() ? EqualCard(card) : uids_.Owner(identity, "");
      NameRecord now;
      if (owner > 0 && Live(owner, now)) {
        if (Imported(owner)) {
          report_.Skipped(v.line, what, kPresent);
          Tell(How::kPresent, uid, what, 0);
          return;
        }
        record = owner;
        conflict = CardChanged(now, card);
      }
    } else if (uids_.Present(identity, "") || (uid.empty() && StoredEqual(card))) {
      report_.Skipped(v.line, what, kPresent);
      Tell(How::kPresent, uid, what, 0);
      return;
    }
    const bool paired = record != 0;
    if (!paired) record = Insert(identity, card);
    engine::RecordId kept = 0;
    if (originals_.open()) {
      original = store::ExchangeOriginalRecord{};
      original.UID = Pad(key, store::kUidWidth);
      original.KIND = "C";
      original.TEXT = v.text;
      SetVersion(original, version);
      // Paired with a card whose fields it does not give: the card stays
      // as it is and the file's is kept beside it.
      if (conflict) original.THEIRS = v.text;
      kept = originals_.Add(original);
      originals_.AddKept(KeptOf(record, kept, card, sources));
    }
    if (conflict) {
      report_.Conflict(v.line, what);
      Tell(How::kConflict, uid, what, kept);
      return;
    }
    if (paired) {
      Tell(How::kPresent, uid, what, kept);
      return;
    }
    for (const std::string& number : misfits) {
      report_.Note(v.line, what, "TEL " + number + " does not fit; kept in the comments");
    }
    report_.Taken(v.line, what, cuts, 1);
    Tell(How::kStored, uid, what, kept);
  }

  void Tell(ImportedGroup::How how, const std::string& uid, const std::string& what, engine::RecordId original) {
    if (told_ != nullptr) told_->push_back(ImportedGroup{how, uid, what, original, false});
  }

  void Update(const Vcard& v, engine::RecordId id, store::ExchangeOriginalRecord& original,
              CardOriginals::Row& row, const std::string& uid, const std::string& what, const NameRecord& card,
              const std::string& sources, const Version& version) {
    const bool newer = IsNewer(rules_.newer, version, KeptVersion(original), true);
    const bool pending = !original.THEIRS.empty();
    store::KeptCardRecord& k = row.kept;
    NameRecord now;
    Sides sides;
    sides.mark = k.MARK[0];
    sides.live = IsBlank(k.MARK) && Live(k.RECORD, now);
    sides.changed = sides.live && CardChanged(now, k.card);
    sides.same_now = sides.live && SameCard(now, card);
    // A file known to have changed brings back a card deleted in pelm even
    // where the fields it maps to are the kept ones.
    sides.same_kept = rules_.newer != Newer::kAlways && SameCard(k.card, card);
    const Outcome outcome = Decide(sides, newer, pending, rules_.prefer);
    switch (outcome) {
      case Outcome::kNone:
      case Outcome::kConflict: break;
      case Outcome::kBringBack:
        k.RECORD = static_cast<std::int32_t>(Insert(uid, card));
        k.MARK = " ";
        break;
      case Outcome::kTake:
        isam_.MoveToRecord(store::kNamesChannel, k.RECORD);
        store::Update(isam_, store::kNamesChannel, card);
        break;
      case Outcome::kKeep: break;
    }
    if (outcome != Outcome::kNone && outcome != Outcome::kConflict) {
      k.card = card;
      k.LINES = Pad(sources, 3);
      originals_.UpdateKept(row.row, k);
    }
    if (newer) {
      original.TEXT = v.text;
      SetVersion(original, version);
    }
    const std::string theirs = outcome == Outcome::kConflict ? original.TEXT : std::string();
    if (newer || original.THEIRS != theirs) {
      original.THEIRS = theirs;
      originals_.Replace(id, original);
    }
    using How = ImportedGroup::How;
    switch (outcome) {
      case Outcome::kConflict:
        report_.Conflict(v.line, what);
        Tell(How::kConflict, uid, what, id);
        break;
      case Outcome::kBringBack:
        report_.Updated(v.line, what, "deleted in pelm, brought back by the newer version in the file", 1);
        Tell(How::kBroughtBack, uid, what, id);
        break;
      case Outcome::kTake:
      case Outcome::kKeep:
        report_.Updated(v.line, what, "", 0);
        Tell(How::kUpdated, uid, what, id);
        break;
      case Outcome::kNone:
        report_.Skipped(v.line, what, kPresent);
        Tell(How::kPresent, uid, what, id);
        break;
    }
  }

  // Whether an import kept an identity for the card (a card made in pelm
  // has a UID of pelm's own, and no kept component).
  bool Imported(engine::RecordId record) {
    CardOriginals::Row row;
    return originals_.open() ? originals_.KeptFor(record, row) : uids_.Keeps(record);
  }

  engine::RecordId Insert(const std::string& uid, const NameRecord& card) {
    store::Insert(isam_, store::kNamesChannel, card);
    const engine::RecordId record = isam_.CurrentRecordId(store::kNamesChannel);
    if (!uid.empty()) uids_.Remember(uid, "", record);
    return record;
  }

  static store::KeptCardRecord KeptOf(engine::RecordId record, engine::RecordId original, const NameRecord& card,
                                      const std::string& sources) {
    store::KeptCardRecord k;
    k.RECORD = static_cast<std::int32_t>(record);
    k.ORIGINAL = static_cast<std::int32_t>(original);
    k.LINES = Pad(sources, 3);
    k.card = card;
    return k;
  }

  bool Live(engine::RecordId record, NameRecord& out) {
    isam_.MoveToRecord(store::kNamesChannel, record);
    if (isam_.AtEnd(store::kNamesChannel)) return false;
    store::Retrieve(isam_, store::kNamesChannel, out);
    return true;
  }

  // A card equal in every field is stored already (for cards without a
  // UID) unless an import keeps its identity: it was typed, or imported by
  // an earlier version, which kept none for cards without a UID.
  bool StoredEqual(const NameRecord& card) { return EqualCard(card) != 0; }
  // The record id of that card; 0 for none.
  engine::RecordId EqualCard(const NameRecord& card) {
    isam_.SeekEqual(store::kNamesChannel, {card.NAME});
    for (; !isam_.AtEnd(store::kNamesChannel); isam_.MoveNext(store::kNamesChannel)) {
      NameRecord s;
      store::Retrieve(isam_, store::kNamesChannel, s);
      if (!SameText(s.NAME, card.NAME)) return 0;
      const engine::RecordId id = isam_.CurrentRecordId(store::kNamesChannel);
      if (SameCard(s, card) && !Imported(id)) return id;
    }
    return 0;
  }

  engine::Isam& isam_;
  const store::GroupTable& groups_;
  ImportReport& report_;
  ImportRules rules_;
  std::vector<ImportedGroup>* told_ = nullptr;
  UidMap uids_;
  CardOriginals originals_;
  std::set<std::string> seen_;  // the UIDs met so far
};

}  // namespace

std::string NameRecord::*PhoneFieldOf(const VcardProperty& tel) {
  NameRecord card;
  std::string* field = PhoneField(card, PhoneKind(tel));
  for (std::string NameRecord::*f : {&NameRecord::WORK, &NameRecord::HOME, &NameRecord::FAX, &NameRecord::MODEM,
                                      &NameRecord::BEEPER, &NameRecord::TELECOPY}) {
    if (&(card.*f) == field) return f;
  }
  return &NameRecord::TELECOPY;
}

class CardImport::Importer : public CardImporter {
 public:
  using CardImporter::CardImporter;
};

CardImport::CardImport(engine::Isam& isam, const store::GroupTable& groups, ImportReport& report)
    : isam_(isam), groups_(groups), report_(report) {}

CardImport::~CardImport() = default;

bool CardImport::Read(const InputFile& file, const ImportRules& rules, std::string& error,
                      std::vector<ImportedGroup>* groups, const DatabaseOpener& open) {
  // The first pass only checks the structure, so that a broken file
  // stores nothing.
  for (int pass = 1; pass <= 2; ++pass) {
    std::unique_ptr<std::istream> in = file.Open();
    VcardReader reader(*in, pass == 2);
    if (pass == 2) {
      if (open) open();
      // Made once the database is open: it reads the tables as it starts.
      if (!importer_) importer_ = std::make_unique<Importer>(isam_, groups_, report_);
      importer_->StartFile(rules, groups);
    }
    Vcard card;
    while (reader.Next(card)) {
      if (pass == 2) importer_->Take(card);
    }
    error = reader.error();
    if (!error.empty()) return false;
  }
  return true;
}

bool ImportCards(engine::Isam& isam, const store::GroupTable& groups, const InputFile& file, ImportReport& report,
                 std::string& error, const DatabaseOpener& open, Prefer prefer) {
  CardImport import(isam, groups, report);
  return import.Read(file, ImportRules{prefer}, error, nullptr, open);
}

}  // namespace pelm::exchange

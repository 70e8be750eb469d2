/*
 * Turns records of the names table into vCard text, for a whole file or one card at a time. A card
 * kept from an import goes out with its imported text when it is unchanged. When it was changed,
 * CardEdit compares the record with the copy saved at import and rewrites the properties whose
 * fields differ. A card with no kept text is built afresh by CardText. Both ways of writing form
 * names and phone numbers with NameValue and TelText, so a change to either function affects new
 * and edited cards alike.
 */
#include "formats/vcard_export.h"

#include <string>
#include <vector>

#include <ctime>
#include <sstream>

#include "formats/comment_sources.h"
#include "formats/content_lines.h"
#include "formats/originals.h"
#include "formats/uid_map.h"
#include "formats/vcard.h"
#include "formats/vcard_import.h"
#include "model/card_rules.h"
#include "model/field_text.h"
#include "model/text.h"

namespace pelm::exchange {
namespace {

using store::NameRecord;

// A phone as the card shows it: (312) 555-1234, 555-1234, or the stored
// digits when there are neither 7 nor 10 of them.
std::string TelText(const std::string& phone) {
  const std::string digits = RTrim(LTrim(phone));
  const std::string shown = PhoneText(digits, '-');
  return shown.empty() ? digits : shown;
}

// The import pads a stored zip with blanks to nine characters, so they are trimmed before the
// digits are formatted: "606071234" becomes "60607-1234".
std::string AdrZip(const std::string& zip) { return ZipText(RTrim(LTrim(zip))); }

// The name may carry parameters ("TEL;TYPE=fax"). The value is put in as given, so the caller must
// have escaped it: a raw line break in it would end the property early.
std::string Line(std::string_view name, std::string_view value) {
  return Folded(std::string(name) + ":" + std::string(value));
}

// N: the surname is NAME from the last place where the surname key stands
// in it, the given names what comes before.
std::string NameValue(const NameRecord& card) {
  const std::string name = RTrim(card.NAME);
  const std::string key = RTrim(card.EXT);
  std::string family, given = name;
  // An empty key is kept out of the search because rfind would "find" it at the end of the name.
  // With NAME "John Doe" and EXT "Doe" the match is at 5, which gives "Doe;John;;;". The surname
  // runs to the end of NAME, so a key that holds just its first letters still yields all of it. A
  // key that does not occur leaves the whole name as given names.
  const std::size_t at = key.empty() ? std::string::npos : name.rfind(LTrim(key));
  if (at != std::string::npos) {
    family = name.substr(at);
    given = RTrim(name.substr(0, at));
  }
  return Escape(ExportText(family), true) + ";" + Escape(ExportText(given), true) + ";;;";
}

std::string CardText(const NameRecord& card, const std::string& uid, const store::GroupTable& groups) {
  std::string out = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
  out += Line("UID", Escape(uid));
  const std::string fn = ExportText(card.NAME);
  // vCard 4.0 requires an FN, so a blank name gets a placeholder rather than no line.
  out += Line("FN", Escape(fn.empty() ? "(no name)" : fn));
  out += Line("N", NameValue(card));
  if (!IsBlank(card.BUSINESS)) out += Line("ORG", Escape(ExportText(card.BUSINESS), true));
  if (!IsBlank(card.SUITE) || !IsBlank(card.STREET) || !IsBlank(card.CITY) || !IsBlank(card.STATE) ||
      !IsBlank(card.ZIP)) {
    out += Line("ADR", ";" + Escape(ExportText(card.SUITE), true) + ";" + Escape(ExportText(card.STREET), true) +
                           ";" + Escape(ExportText(card.CITY), true) + ";" + Escape(ExportText(card.STATE), true) +
                           ";" + Escape(ExportText(AdrZip(card.ZIP)), true) + ";");
  }
  // Pairs each phone field with the TYPE it is exported under. CardEdit::Phones has the same
  // pairs, and the import maps the types back to these fields, so the three must agree.
  const std::pair<const std::string*, const char*> phones[] = {
      {&card.WORK, "work,voice"}, {&card.HOME, "home,voice"}, {&card.FAX, "fax"},
      {&card.MODEM, "x-modem"},   {&card.TELECOPY, "cell"},   {&card.BEEPER, "pager"},
  };
  for (const auto& [phone, type] : phones) {
    if (!IsBlank(*phone)) out += Line(std::string("TEL;TYPE=") + type, Escape(ExportText(TelText(*phone))));
  }
  std::vector<std::string> comments = {ExportText(card.COMMENT1), ExportText(card.COMMENT2),
                                       ExportText(card.COMMENT3)};
  while (!comments.empty() && comments.back().empty()) comments.pop_back();
  // Blank lines at the end are gone by now, but one between two others stays: "a", "", "b" becomes
  // "a\n\nb", and the import sees the gap again.
  if (!comments.empty()) {
    std::string note;
    for (std::size_t i = 0; i < comments.size(); ++i) note += (i > 0 ? "\n" : "") + comments[i];
    out += Line("NOTE", Escape(note));
  }
  // Group number 0 means that the card has no group. A group without a description still gets its
  // letter written, which is what the import looks at first.
  const int group = GroupNumberOf(card.GROUP[0]);
  if (group != 0) {
    const std::string description = ExportText(groups[group].DESC);
    if (!description.empty()) out += Line("CATEGORIES", Escape(description));
    out += Line("X-PELM-GROUP", Escape(card.GROUP));
  }
  // On import this key takes precedence over the family name of N, so a key that differs from the
  // surname survives the round trip.
  if (!IsBlank(card.EXT)) out += Line("X-PELM-EXT", Escape(ExportText(card.EXT)));
  out += "END:VCARD\r\n";
  return out;
}

// --- A kept card with pelm's changes put in ---------------------------------------

// The moment of the export as the card's version writes REV.
std::string RevText(const std::string& version) {
  // The time is taken in UTC, as the closing "Z" says. Version 4.0 gets the form without
  // separators, other versions the one with hyphens and colons.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, version == "4.0" ? "%Y%m%dT%H%M%SZ" : "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// `sources` is the record made at import of where the comment lines came from. With `items` false
// the result is used as the text of the note, with true as the items that other properties put
// among the comments.
std::vector<std::string> Comments(const NameRecord& r, const std::string& sources, bool items) {
  return LinesFrom({&r.COMMENT1, &r.COMMENT2, &r.COMMENT3}, sources, items);
}

// Edits one kept component in place: lines_ holds its content lines, span_ the range that belongs
// to the card, and card_ the same text parsed into properties. Lines whose fields did not change
// are left alone, so properties pelm has no field for stay in the card.
class CardEdit {
 public:
  CardEdit(const std::string& text, const store::GroupTable& groups) : lines_(ReadContentLines(text)), groups_(groups) {
    const std::vector<Span> spans = OuterSpans(lines_);
    if (!spans.empty()) span_ = spans.front();
    std::istringstream in(text);
    VcardReader reader(in);
    reader.Next(card_);
    if (const ContentLine* v = Find("VERSION")) version_ = RTrim(LTrim(v->value));
  }
  // False when the text holds no component to edit. Ask before calling Edited, whose searches and
  // insertions rely on span_.
  bool sound() const { return span_.end > span_.begin; }

  // `kept.card` is the card as the import stored it, so a difference from `now` means a change
  // made in pelm. N is replaced as a whole, also when the surname key alone changed, since the key
  // decides where the name is split. REV is set last and whatever changed.
  std::string Edited(const NameRecord& now, const store::KeptCardRecord& kept) {
    const NameRecord& was = kept.card;
    if (now.NAME != was.NAME || now.EXT != was.EXT) {
      Set("FN", Escape(ExportText(now.NAME)));
      Set("N", NameValue(now));
    }
    if (now.BUSINESS != was.BUSINESS) SetOrDrop("ORG", Escape(ExportText(now.BUSINESS), true));
    Address(now, was);
    Phones(now, was);
    Note(now, was, kept.LINES);
    if (now.GROUP != was.GROUP) Group(now, was);
    Set("REV", RevText(version_));
    return WriteContentLines(lines_);
  }

 private:
  // The pointer goes into lines_, so an Add or Erase makes it invalid; look the property up again
  // after either.
  ContentLine* Find(std::string_view name) {
    const std::optional<std::size_t> at = FindProperty(lines_, span_, name);
    return at ? &lines_[*at] : nullptr;
  }
  void Set(std::string_view name, std::string value) {
    if (ContentLine* l = Find(name)) {
      l->SetValue(std::move(value));
    } else {
      Add(NewLine(std::string(name), "", std::move(value)));
    }
  }
  void SetOrDrop(std::string_view name, std::string value) {
    if (value.empty()) {
      Drop(name);
    } else {
      Set(name, std::move(value));
    }
  }
  // The end of the span moves with the insertion, so a later Find sees the new line.
  void Add(ContentLine line) {
    lines_.insert(lines_.begin() + static_cast<long>(span_.end), std::move(line));
    ++span_.end;
  }
  void Drop(std::string_view name) {
    if (const std::optional<std::size_t> at = FindProperty(lines_, span_, name)) Erase(*at);
  }
  void Erase(std::size_t at) {
    lines_.erase(lines_.begin() + static_cast<long>(at));
    --span_.end;
  }
  // The content line of a property the reader gave (the same line of the
  // text).
  std::optional<std::size_t> LineOf(const VcardProperty& p) {
    int physical = 1;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (physical == p.line) return i;
      for (char c : lines_[i].raw) physical += c == '\n';
    }
    return std::nullopt;
  }

  // The numbers are positions in ADR: box 0, suite 1, street 2, city 3, state 4, zip 5, country 6.
  // Parts whose fields did not change, and the country, go back as written.
  void Address(const NameRecord& now, const NameRecord& was) {
    const std::pair<std::string NameRecord::*, std::size_t> fields[] = {
        {&NameRecord::SUITE, 1}, {&NameRecord::STREET, 2}, {&NameRecord::CITY, 3},
        {&NameRecord::STATE, 4}, {&NameRecord::ZIP, 5}};
    bool changed = false;
    for (const auto& [field, part] : fields) changed = changed || now.*field != was.*field;
    if (!changed) return;
    ContentLine* adr = Find("ADR");
    if (adr == nullptr) {
      Add(NewLine("ADR", "", ";;;;;;"));
      adr = Find("ADR");
    }
    std::vector<std::string> parts;
    std::size_t at = 0;
    const std::string& value = adr->value;
    for (std::size_t i = 0; i <= value.size(); ++i) {
      // A backslash and the character after it are passed over, so "\;" does not split a part. The
      // escapes stay in the parts, which is why unchanged ones are joined again without Escape.
      if (i < value.size() && value[i] == '\\') {
        ++i;
        continue;
      }
      if (i == value.size() || value[i] == ';') {
        parts.push_back(value.substr(at, i - at));
        at = i + 1;
      }
    }
    // A short ADR is filled up to seven parts so that the indexes below exist; surplus parts are
    // kept.
    parts.resize(std::max<std::size_t>(parts.size(), 7));
    for (const auto& [field, part] : fields) {
      if (now.*field == was.*field) continue;
      const std::string text = field == &NameRecord::ZIP ? ZipText(RTrim(LTrim(now.ZIP))) : ExportText(now.*field);
      parts[part] = Escape(text, true);
      // The import makes SUITE from the extended address and the box, "Suite 4" and "Box 12"
      // giving "Suite 4, Box 12". Left in place, the box would be added a second time by the next
      // import.
      if (part == 1) parts[0].clear();  // the post office box went into the suite
    }
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? ";" : "") + parts[i];
    adr->SetValue(joined);
  }

  void Phones(const NameRecord& now, const NameRecord& was) {
    const std::pair<std::string NameRecord::*, const char*> fields[] = {
        {&NameRecord::WORK, "work,voice"}, {&NameRecord::HOME, "home,voice"}, {&NameRecord::FAX, "fax"},
        {&NameRecord::MODEM, "x-modem"},   {&NameRecord::TELECOPY, "cell"},  {&NameRecord::BEEPER, "pager"}};
    for (const auto& [field, type] : fields) {
      if (now.*field == was.*field) continue;
      // The TEL the field was filled from: of its kind, with its digits.
      std::optional<std::size_t> source;
      for (const VcardProperty& p : card_.properties) {
        // The kind alone is not enough: a cell phone and a number of no known type both belong to
        // TELECOPY, and the digits tell them apart. A field that was blank had no source, so its
        // new number becomes a new TEL.
        if (p.name != "TEL" || PhoneFieldOf(p) != field || IsBlank(was.*field)) continue;
        std::string number = RTrim(LTrim(OneLine(Unescape(p.value))));
        if (Upper(number.substr(0, 4)) == "TEL:") number.erase(0, 4);
        const std::optional<std::string> digits = WrittenPhoneDigits(number);
        if (digits && *digits == RTrim(LTrim(was.*field))) {
          source = LineOf(p);
          break;
        }
      }
      const std::string shown = TelText(now.*field);
      // A cleared field removes the TEL it came from. A changed one gets a new value in the same
      // line, which keeps its parameters and a "tel:" prefix. Without a source a TEL is added, its
      // type in capitals for versions other than 4.0.
      if (IsBlank(now.*field)) {
        if (source) Erase(*source);
      } else if (source) {
        ContentLine& l = lines_[*source];
        l.SetValue(Upper(l.value.substr(0, 4)) == "TEL:" ? "tel:" + shown : Escape(shown));
      } else {
        Add(NewLine("TEL", std::string(";TYPE=") + (version_ == "4.0" ? type : Upper(type)), Escape(shown)));
      }
    }
  }

  // Compares the note text and the items separately, so NOTE stays as it came unless one of them
  // gained or changed something. If the text is "call late" and the items go from "Jane" to "Jane"
  // and "ask Bob", NOTE becomes "call late\nask Bob". An item that was merely removed changes
  // nothing here.
  void Note(const NameRecord& now, const NameRecord& was, const std::string& sources) {
    const std::string text_now = JoinedText(Comments(now, sources, false));
    const std::string text_was = JoinedText(Comments(was, sources, false));
    const std::vector<std::string> items_now = ItemsOf(Comments(now, sources, true));
    const std::vector<std::string> items_was = ItemsOf(Comments(was, sources, true));
    std::string note = text_now;
    bool changed = text_now != text_was;
    for (const std::string& item : items_now) {
      // What was typed among the e-mail addresses and the rest goes to the note.
      if (std::find(items_was.begin(), items_was.end(), item) != items_was.end()) continue;
      note += (note.empty() ? "" : "\n") + item;
      changed = true;
    }
    if (changed) SetOrDrop("NOTE", Escape(note));
  }

  // Swaps the old group's description for the new one and keeps the other categories: "Work,Chess"
  // moved from group "Work" to "Friends" becomes "Chess,Friends". When no category is left, the
  // property is dropped.
  void Group(const NameRecord& now, const NameRecord& was) {
    const int old_group = GroupNumberOf(was.GROUP[0]), new_group = GroupNumberOf(now.GROUP[0]);
    const std::string old_desc = old_group != 0 ? ExportText(groups_[old_group].DESC) : "";
    const std::string new_desc = new_group != 0 ? ExportText(groups_[new_group].DESC) : "";
    ContentLine* categories = Find("CATEGORIES");
    std::vector<std::string> items;
    if (categories != nullptr) {
      for (const std::string& item : SplitValue(categories->value, ',')) {
        if (!item.empty() && item != old_desc) items.push_back(item);
      }
    }
    if (!new_desc.empty()) items.push_back(new_desc);
    std::string value;
    for (std::size_t i = 0; i < items.size(); ++i) value += (i ? "," : "") + Escape(items[i]);
    SetOrDrop("CATEGORIES", value);
  }

  std::vector<ContentLine> lines_;
  const store::GroupTable& groups_;
  Span span_;
  Vcard card_;
  // Stands when the component has no VERSION; it decides the form of REV and of new TEL types.
  std::string version_ = "4.0";
};

// A card made from a kept component, as the export writes it: the
// component as it came where pelm did not change the card, else with
// pelm's changes put in.
std::string KeptCardText(const NameRecord& now, const store::KeptCardRecord& k, const std::string& text,
                         const store::GroupTable& groups) {
  if (!CardChanged(now, k.card)) return text;
  CardEdit edit(text, groups);
  // A text without a component to edit goes out as it is, without pelm's changes.
  return edit.sound() ? edit.Edited(now, k) : text;
}

}  // namespace

ExportCounts WriteCards(engine::Isam& isam, const store::GroupTable& groups, std::ostream& out) {
  ExportCounts counts;
  CardOriginals originals(isam, Book::kCards);
  const KeptJoins kept(isam, Book::kCards);
  // These records are declared outside the lambda and reused from card to card.
  store::ExchangeOriginalRecord original;
  CardOriginals::Row row;
  NameRecord r;
  engine::Record fields;
  const auto card = [&](const engine::Walked& walked, ExportUids& uids) {
    ++counts.written;
    // A card as it was imported goes out as it came, told by comparing the
    // texts as the file holds them.
    const bool from_kept = kept.Original(walked) != 0;
    // Tested before the record is retrieved, so an unchanged card costs no field conversion.
    if (from_kept && kept.Unchanged(walked)) {
      out << kept.Text(walked);
      return;
    }
    walked.Retrieve(fields);
    store::MoveFromRecord(fields, r);
    // If the kept row or its original cannot be read, the card falls through to CardText and is
    // written from its fields.
    if (from_kept && originals.KeptFor(walked.Id(), row) &&
        originals.Read(row.kept.ORIGINAL, original)) {
      out << KeptCardText(r, row.kept, original.TEXT, groups);
      return;
    }
    out << CardText(r, uids.For(walked.Id()), groups);
  };
  ForEachExported(isam, store::kNamesFile, store::kNamesChannel, store::kNamesUidChannel, "AssocName", kept.joins(),
                  kept.fields(), card);
  return counts;
}

}  // namespace pelm::exchange

namespace pelm::exchange {

// Both arguments are held by reference and must outlive the writer.
CardItemWriter::CardItemWriter(engine::Isam& isam, const store::GroupTable& groups) : isam_(isam), groups_(groups) {}

std::string CardItemWriter::Kept(engine::RecordId original) {
  CardOriginals originals(isam_, Book::kCards);
  store::ExchangeOriginalRecord o;
  if (!originals.Read(original, o)) return "";
  for (const CardOriginals::Row& row : originals.KeptOf(original)) {
    // A row with a mark no longer stands for a live card: the import blanks the mark when it
    // brings a card back. The first unmarked row whose record still exists supplies the card.
    if (!IsBlank(row.kept.MARK)) continue;
    // Moves the current position of the names channel, so a caller walking that channel loses its
    // place. Made does the same.
    isam_.MoveToRecord(store::kNamesChannel, row.kept.RECORD);
    if (isam_.AtEnd(store::kNamesChannel)) continue;
    NameRecord now;
    store::Retrieve(isam_, store::kNamesChannel, now);
    return KeptCardText(now, row.kept, o.TEXT, groups_);
  }
  return "";
}

std::string CardItemWriter::Made(engine::RecordId record, const std::string& uid) {
  isam_.MoveToRecord(store::kNamesChannel, record);
  if (isam_.AtEnd(store::kNamesChannel)) return "";
  NameRecord now;
  store::Retrieve(isam_, store::kNamesChannel, now);
  return CardText(now, uid, groups_);
}

}  // namespace pelm::exchange

#include "formats/vcard_export.h"

#include <string>
#include <vector>

#include "formats/uid_map.h"
#include "formats/vcard.h"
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

std::string AdrZip(const std::string& zip) { return ZipText(RTrim(LTrim(zip))); }

std::string Line(std::string_view name, std::string_view value) {
  return Folded(std::string(name) + ":" + std::string(value));
}

// N: the surname is NAME from the last place where the surname key stands
// in it, the given names what comes before.
std::string NameValue(const NameRecord& card) {
  const std::string name = RTrim(card.NAME);
  const std::string key = RTrim(card.EXT);
  std::string family, given = name;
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
  out += Line("FN", Escape(fn.empty() ? "(no name)" : fn));
  out += Line("N", NameValue(card));
  if (!IsBlank(card.BUSINESS)) out += Line("ORG", Escape(ExportText(card.BUSINESS), true));
  if (!IsBlank(card.SUITE) || !IsBlank(card.STREET) || !IsBlank(card.CITY) || !IsBlank(card.STATE) ||
      !IsBlank(card.ZIP)) {
    out += Line("ADR", ";" + Escape(ExportText(card.SUITE), true) + ";" + Escape(ExportText(card.STREET), true) +
                           ";" + Escape(ExportText(card.CITY), true) + ";" + Escape(ExportText(card.STATE), true) +
                           ";" + Escape(ExportText(AdrZip(card.ZIP)), true) + ";");
  }
  const std::pair<const std::string*, const char*> phones[] = {
      {&card.WORK, "work,voice"}, {&card.HOME, "home,voice"}, {&card.FAX, "fax"},
      {&card.MODEM, "x-modem"},   {&card.TELECOPY, "voice"},  {&card.BEEPER, "pager"},
  };
  for (const auto& [phone, type] : phones) {
    if (!IsBlank(*phone)) out += Line(std::string("TEL;TYPE=") + type, Escape(ExportText(TelText(*phone))));
  }
  std::vector<std::string> comments = {ExportText(card.COMMENT1), ExportText(card.COMMENT2),
                                       ExportText(card.COMMENT3)};
  while (!comments.empty() && comments.back().empty()) comments.pop_back();
  if (!comments.empty()) {
    std::string note;
    for (std::size_t i = 0; i < comments.size(); ++i) note += (i > 0 ? "\n" : "") + comments[i];
    out += Line("NOTE", Escape(note));
  }
  const int group = GroupNumberOf(card.GROUP[0]);
  if (group != 0) {
    const std::string description = ExportText(groups[group].DESC);
    if (!description.empty()) out += Line("CATEGORIES", Escape(description));
    out += Line("X-PELM-GROUP", Escape(card.GROUP));
  }
  if (!IsBlank(card.EXT)) out += Line("X-PELM-EXT", Escape(ExportText(card.EXT)));
  out += "END:VCARD\r\n";
  return out;
}

}  // namespace

ExportCounts WriteCards(engine::Isam& isam, const store::GroupTable& groups, std::ostream& out) {
  ExportCounts counts;
  const auto card = [&](const std::string& uid) {
    NameRecord r;
    store::Retrieve(isam, store::kNamesChannel, r);
    out << CardText(r, uid, groups);
    ++counts.written;
  };
  ForEachExported(isam, store::kNamesFile, store::kNamesChannel, store::kNamesUidChannel, "AssocName", card);
  return counts;
}

}  // namespace pelm::exchange

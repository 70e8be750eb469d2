#include "commands/search.h"

#include <algorithm>
#include <utility>

#include "commands/mail_addresses.h"
#include "model/card_rules.h"
#include "model/entry_rules.h"
#include "model/field_text.h"
#include "model/text.h"
#include "store/schema.h"

namespace pelm::commands {
namespace {

// The positions of the fields named in the layout.
std::vector<int> Positions(const engine::Layout& layout, std::initializer_list<const char*> names) {
  std::vector<int> positions;
  for (const char* name : names) {
    for (std::size_t i = 0; i < layout.size(); ++i) {
      if (layout[i].name == name) positions.push_back(static_cast<int>(i));
    }
  }
  return positions;
}

// Every record of the table open on `channel` whose `fields` the matcher
// finds the text in, with its record id, in the order the records are
// stored.
template <class R>
std::vector<std::pair<R, engine::RecordId>> Matching(engine::Isam& isam, int channel, const engine::Layout& layout,
                                                     std::initializer_list<const char*> fields, Matcher& matcher) {
  std::vector<std::pair<R, engine::RecordId>> found;
  isam.Search(
      channel, Positions(layout, fields), [&](const std::vector<std::string_view>& texts) { return matcher.Holds(texts); },
      [&](engine::RecordId id, const engine::Record& record) {
        R r;
        store::FromRecord(record, r);
        found.emplace_back(std::move(r), id);
      });
  return found;
}

template <class R>
std::vector<R> Records(std::vector<std::pair<R, engine::RecordId>>& found) {
  std::vector<R> records;
  records.reserve(found.size());
  for (auto& f : found) records.push_back(std::move(f.first));
  return records;
}

// The number a card shows first: the first of its phones, in the order of
// the card, whose display form is not blank; nullptr for none.
const std::string* FirstNumber(const store::NameRecord& c) {
  for (const std::string* phone : {&c.WORK, &c.HOME, &c.FAX, &c.MODEM, &c.TELECOPY, &c.BEEPER}) {
    if (!IsBlank(PhoneDisplay(*phone))) return phone;
  }
  return nullptr;
}

std::string PlainCard(const store::NameRecord& c) {
  const std::string* number = FirstNumber(c);
  return Pad(RTrim(c.NAME), kNameWidth) + "  " + (number ? PhoneDisplay(*number) : Blanks(kPhoneDisplayWidth)) +
         "  " + c.CITY;
}

std::string PlainEntry(const store::AppointmentRecord& e, const platform::Conventions& conventions) {
  return FormatListDate(e.DATE, conventions) + "  " + Pad(FormatListTime(e.TIME, conventions), 11) + "  " + e.EVENT;
}

}  // namespace

Matcher::Matcher(const Folding& folding, std::string_view utf8)
    : folding_(folding), sought_(folding.FoldText(utf8)) {}

// The folded texts run together, each ended by a zero byte, which no
// folded record text holds and no text of the command line can: what is
// sought is found within a text, never across two.
bool Matcher::Holds(const std::vector<std::string_view>& texts) {
  folded_.clear();
  for (std::string_view text : texts) {
    folding_.AppendFolded(folded_, text);
    folded_ += '\0';
  }
  return folded_.find(sought_) != std::string::npos;
}

std::vector<store::NameRecord> ReadMatchingCards(engine::Isam& isam, Matcher& matcher) {
  auto found = Matching<store::NameRecord>(
      isam, store::kNamesChannel, store::NameLayout(),
      {"NAME", "BUSINESS", "STREET", "SUITE", "CITY", "COMMENT1", "COMMENT2", "COMMENT3"}, matcher);
  // As index "AssocName" gives them: by NAME, cards of one name in the
  // order of their record ids.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    const int order = engine::CompareKeyTexts(a.first.NAME, b.first.NAME);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  return Records(found);
}

std::vector<store::AppointmentRecord> ReadMatchingEntries(engine::Isam& isam, Matcher& matcher) {
  auto found = Matching<store::AppointmentRecord>(isam, store::kTimeChannel, store::AppointmentLayout(),
                                                  {"EVENT", "COMMENT1", "COMMENT2"}, matcher);
  // As index "CalDate" gives them: by DATE, TIME and EVENT, then record id.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    const store::AppointmentRecord &x = a.first, &y = b.first;
    if (x.DATE != y.DATE) return x.DATE < y.DATE;
    if (x.TIME != y.TIME) return x.TIME < y.TIME;
    const int order = engine::CompareKeyTexts(x.EVENT, y.EVENT);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  return Records(found);
}

void WriteFound(std::ostream& out, Form form, const std::vector<store::NameRecord>& cards,
                const std::vector<store::AppointmentRecord>& entries, const platform::Conventions& conventions) {
  if (form == Form::kTsv) {
    WriteTsvRow(out, {"type", "name", "phone", "city", "date", "time", "event"});
    for (const store::NameRecord& c : cards) {
      const std::string* number = FirstNumber(c);
      WriteTsvRow(out, {"card", ExportText(c.NAME), number ? PhoneText(DigitsOf(*number), '-') : "",
                        ExportText(c.CITY), "", "", ""});
    }
    for (const store::AppointmentRecord& e : entries) {
      WriteTsvRow(out, {"entry", "", "", "", IsoDate(e.DATE), ClockText(e.TIME), ExportText(e.EVENT)});
    }
    return;
  }
  for (const store::NameRecord& c : cards) out << ExportText(PlainCard(c)) << '\n';
  for (const store::AppointmentRecord& e : entries) out << ExportText(PlainEntry(e, conventions)) << '\n';
}

int WriteMutt(std::ostream& out, const std::vector<store::NameRecord>& cards) {
  std::vector<std::vector<std::string>> lines;
  for (const store::NameRecord& c : cards) {
    const std::string note = ExportText(IsBlank(c.CITY) ? c.BUSINESS : c.CITY);
    // The comments as one text, a blank between lines, so that an address
    // written in two of them is listed once.
    const std::string comments = c.COMMENT1 + ' ' + c.COMMENT2 + ' ' + c.COMMENT3;
    for (const std::string& address : MailAddresses(comments)) lines.push_back({address, ExportText(c.NAME), note});
  }
  const std::size_t n = lines.size();
  out << "pelm: " << (n == 0 ? "no matches" : std::to_string(n) + (n == 1 ? " match" : " matches")) << '\n';
  for (const auto& line : lines) WriteTsvRow(out, line);
  return static_cast<int>(n);
}

}  // namespace pelm::commands

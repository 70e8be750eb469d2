// The calendar's and the cards' files for the sync (item_format.h).
#include "sync/item_format.h"

#include <set>
#include <sstream>

#include "formats/ical_export.h"
#include "formats/ical_import.h"
#include "formats/ical_reader.h"
#include "formats/vcard.h"
#include "formats/vcard_export.h"
#include "formats/vcard_import.h"
#include "model/text.h"

namespace pelm::sync {
namespace {

// Items parses a file and keeps its components, so that an Import of the same bytes right after
// needs no second parse. Kept, Made and File share one writer, made at the first call for it and
// dropped by EndImports, so text asked for after the imports comes from a new one.
class CalendarFormat : public ItemFormat {
 public:
  CalendarFormat(engine::Isam& isam, const platform::Clock& clock)
      : ItemFormat(Book::kCalendar), isam_(isam), clock_(clock), import_(isam, clock, report_) {}
  ~CalendarFormat() override {
    // Members are destroyed only after this body has run, so the writer is dropped by hand to be
    // gone before the zones are released.
    writer_.reset();
    // The zones of the system that libical loaded go with the last user.
    exchange::ReleaseTimeZones();
  }

  char kind() const override { return 'E'; }
  const char* extension() const override { return ".ics"; }

  // Appends to `uids` one entry per distinct item and does not clear it first. An event with UID
  // "a" and two overrides of the same UID gives one "a"; an event and a to-do that both carry "a"
  // give two entries. Entries found before a read error stay in `uids` though the result is false.
  bool Items(const std::string& text, std::vector<std::string>& uids, std::string& error) override {
    std::istringstream in(text);
    exchange::CalendarReader reader(in);
    exchange::CalendarComponent c;
    std::set<std::string> seen;
    read_.clear();
    read_text_.clear();
    int components = 0;
    while (reader.Next(c)) {
      if (c.name != "VTIMEZONE") {
        ++components;
        // A to-do and an event never are one item, whatever their UIDs.
        const std::string key = (c.name == "VTODO" ? "T" : "E") + c.uid;
        // A component without a UID can't be matched with another, so two of them give two empty
        // entries and count as two items.
        if (c.uid.empty() || seen.insert(key).second) uids.push_back(c.uid);
      }
      read_.push_back(std::move(c));
    }
    error = reader.error();
    // Time zones are not counted, so a file of VTIMEZONEs alone ends here too.
    if (error.empty() && components == 0) error = "it holds no event or to-do";
    if (error.empty()) {
      read_text_ = text;
    } else {
      // A partial read must not be kept: with `read_` empty, Import parses the bytes itself and
      // gives its own error.
      read_.clear();
    }
    return error.empty();
  }

  bool Import(const std::string& path, const std::string& bytes, const exchange::ImportRules& rules,
              std::string& error, std::vector<exchange::ImportedGroup>& groups) override {
    if (!read_.empty() && bytes == read_text_) {
      // Its components, as Items read them: the same text reads the same.
      import_.Read(read_, rules, &groups);
      error.clear();
      return true;
    }
    return import_.Read(exchange::InputFile(path, bytes), rules, error, &groups);
  }
  void EndImports() override {
    import_.Finish();
    writer_.reset();  // made again with the zones kept
  }

  std::string Kept(engine::RecordId original) override { return Writer().Kept(original); }
  std::string Made(engine::RecordId record, const std::string& uid) override { return Writer().Made(record, uid); }
  std::string File(const std::string& components) override { return Writer().File(components); }
  exchange::Version VersionOf(const std::string& text) const override { return exchange::CalendarVersion(text); }

 private:
  exchange::CalendarItemWriter& Writer() {
    // Made on demand, as EndImports may have dropped the last one.
    if (!writer_) writer_ = std::make_unique<exchange::CalendarItemWriter>(isam_, clock_);
    return *writer_;
  }

  // Held by reference for writers made later, so the database and the clock must outlive this
  // object.
  engine::Isam& isam_;
  const platform::Clock& clock_;
  exchange::CalendarImport import_;
  std::unique_ptr<exchange::CalendarItemWriter> writer_;
  // The components of the text Items read last, when it read them whole.
  std::vector<exchange::CalendarComponent> read_;
  std::string read_text_;
};

class CardFormat : public ItemFormat {
 public:
  CardFormat(engine::Isam& isam, const store::GroupTable& groups)
      : ItemFormat(Book::kCards), import_(isam, groups, report_), writer_(isam, groups) {}

  char kind() const override { return 'C'; }
  const char* extension() const override { return ".vcf"; }

  // Gives one entry per card, repeated UIDs included, unlike the calendar's.
  bool Items(const std::string& text, std::vector<std::string>& uids, std::string& error) override {
    std::istringstream in(text);
    exchange::VcardReader reader(in);
    exchange::Vcard card;
    while (reader.Next(card)) {
      std::string uid;
      for (const exchange::VcardProperty& p : card.properties) {
        // No break here: of several UID properties in a card the last one counts.
        if (p.name == "UID") uid = RTrim(LTrim(exchange::Unescape(p.value)));
      }
      // Pushed even when empty, so `uids` stays empty only when no card was read, which the check
      // below relies on.
      uids.push_back(uid);
    }
    error = reader.error();
    if (error.empty() && uids.empty()) error = "it holds no card";
    return error.empty();
  }

  bool Import(const std::string& path, const std::string& bytes, const exchange::ImportRules& rules,
              std::string& error, std::vector<exchange::ImportedGroup>& groups) override {
    return import_.Read(exchange::InputFile(path, bytes), rules, error, &groups);
  }
  void EndImports() override {}

  std::string Kept(engine::RecordId original) override { return writer_.Kept(original); }
  std::string Made(engine::RecordId record, const std::string& uid) override { return writer_.Made(record, uid); }
  // Cards need no wrapper around them, so the text is the file as it stands.
  std::string File(const std::string& components) override { return components; }
  exchange::Version VersionOf(const std::string& text) const override { return exchange::CardVersion(text); }

 private:
  exchange::CardImport import_;
  exchange::CardItemWriter writer_;
};

}  // namespace

std::unique_ptr<ItemFormat> ItemFormat::For(Book book, engine::Isam& isam, const store::GroupTable& groups,
                                            const platform::Clock& clock) {
  if (book == Book::kCalendar) return std::make_unique<CalendarFormat>(isam, clock);
  return std::make_unique<CardFormat>(isam, groups);
}

}  // namespace pelm::sync

// What the sync does differently with the calendar's files and with the
// cards': how a file tells its items, how it is imported and written. The
// work itself is the exchange's (formats/): its import of a file, and its
// export of one kept component or one record made in pelm.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/isam.h"
#include "formats/input.h"
#include "formats/originals.h"
#include "formats/report.h"
#include "model/record_identity.h"
#include "platform/clock.h"
#include "store/schema.h"

namespace pelm::sync {

class ItemFormat {
 public:
  virtual ~ItemFormat() = default;

  Book book() const { return book_; }
  // The kind of its kept components (formats/originals.h), and the ending
  // of its files' names.
  virtual char kind() const = 0;
  virtual const char* extension() const = 0;

  // The items a file's text holds, as the UID of each ("" for one without
  // a UID): the components of one UID are one item (a repeating event and
  // the occurrences it changes), each other component one of its own.
  // False, with the fault in `error`, for a text that is not of the format.
  // What it read of the text may be kept for an import of the same text
  // next, which then reads it no more.
  virtual bool Items(const std::string& text, std::vector<std::string>& uids, std::string& error) = 0;

  // Imports one file, `bytes` read from `path` (CalendarImport,
  // CardImport); the report's lines of it are in Told afterwards.
  virtual bool Import(const std::string& path, const std::string& bytes, const exchange::ImportRules& rules,
                      std::string& error, std::vector<exchange::ImportedGroup>& groups) = 0;
  std::vector<exchange::ImportReport::Told> Told() { return report_.TakeTold(); }
  // Ends the imports: what they share is kept (the time zones), and the
  // export reads it from then on.
  virtual void EndImports() = 0;

  // The export's text of a kept component or of a record made in pelm
  // (CalendarItemWriter, CardItemWriter); "" for nothing to write.
  virtual std::string Kept(engine::RecordId original) = 0;
  virtual std::string Made(engine::RecordId record, const std::string& uid) = 0;
  // The whole file of an item's text.
  virtual std::string File(const std::string& components) = 0;
  virtual exchange::Version VersionOf(const std::string& text) const = 0;

  static std::unique_ptr<ItemFormat> For(Book book, engine::Isam& isam, const store::GroupTable& groups,
                                         const platform::Clock& clock);

 protected:
  explicit ItemFormat(Book book) : book_(book), report_(book == Book::kCalendar ? "entry" : "card",
                                                       book == Book::kCalendar ? "entries" : "cards") {}
  Book book_;
  exchange::ImportReport report_;  // writes nothing; keeps its lines
};

}  // namespace pelm::sync

// The cards written as a vCard 4.0 file (RFC 6350), in record order:
//   FN        NAME
//   N         the surname (NAME from where its surname key stands) and the
//             given names before it; all of NAME as given names when the
//             card has no key
//   ORG       line 2
//   ADR       suite, street, city, state and zip (5-4 for nine digits)
//   TEL       work: TYPE=work,voice; home: TYPE=home,voice; fax: TYPE=fax;
//             modem: TYPE=x-modem; "Other": TYPE=voice; beeper: TYPE=pager;
//             each as the card shows it ("(312) 555-1234")
//   NOTE      the comment lines
//   CATEGORIES the description of the card's group
//   UID       stable from export to export (uid_map.h)
//   X-PELM-EXT, X-PELM-GROUP  the surname key and the group letter, exactly,
//             so that they come back on import
#pragma once

#include <ostream>
#include <string>

#include "engine/isam.h"
#include "formats/ical_export.h"
#include "store/schema.h"

namespace pelm::exchange {

// Table "Names" (channel 2, its UIDs on channel 8) to `out`. A table that is
// not open (its file does not exist) is written as one without records.
// Writes nothing to the database.
ExportCounts WriteCards(engine::Isam& isam, const store::GroupTable& groups, std::ostream& out);

// The export one card at a time, for the sync, which writes a file for
// each: the same text WriteCards writes for it. Writes nothing to the
// database.
class CardItemWriter {
 public:
  CardItemWriter(engine::Isam& isam, const store::GroupTable& groups);
  // The card made from the kept component `original`: as it came where
  // pelm did not change it, else with pelm's changes put in; "" when the
  // card is gone.
  std::string Kept(engine::RecordId original);
  // The card `record`, made in pelm, under `uid`; "" when it is gone.
  std::string Made(engine::RecordId record, const std::string& uid);

 private:
  engine::Isam& isam_;
  const store::GroupTable& groups_;
};

}  // namespace pelm::exchange

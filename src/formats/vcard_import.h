// The import of a vCard file (2.1, 3.0 or 4.0) into table "Names".
//
// Each card becomes one name card:
//   NAME      FN; without it N (prefix, given, additional, family,
//             suffix), then ORG, then the first e-mail address; a card
//             with none of them is refused
//   EXT       X-PELM-EXT; without it the family name of N as it stands in
//             NAME, up to 10 characters
//   BUSINESS  ORG (line 2), its units after ", "
//   address   the first ADR: its extended address (and post office box)
//             the suite, the street, the city, the region the state, the
//             postal code the zip; its country goes to the comments
//   phones    the first TEL of each kind fills its field: work, home, fax,
//             pager the beeper, modem (x-modem), a cell phone or a phone
//             of no kind "Other" while it is free. A TEL of several types
//             is of the first of fax, pager, modem, cell, work and home
//             among them: TYPE=WORK;TYPE=FAX is a fax, a work cell phone
//             "Other"
//   GROUP     X-PELM-GROUP; without it the first CATEGORIES item that is
//             the description of a group
//   comments  the e-mail addresses, the phones and addresses that found no
//             field, the country, TITLE, ROLE, NICKNAME, BDAY,
//             ANNIVERSARY, URL, IMPP, RELATED and the other CATEGORIES
//             items, several to a line where they fit, then NOTE in the
//             lines that are left
// Phones and zips keep their digits by the card rules: a phone of 7 or 10
// digits (an 11-digit number that begins with 1 loses the 1), a zip of 5
// or 9; a number that does not fit goes to the comments instead, as it was
// written. Texts are cut to their fields, and the card counted as cut, as
// it is when a picture, a sound or a key is left out or the comments do
// not hold everything.
//
// Already present: a card whose UID an earlier import kept, or, without a
// UID, one equal in every field to a stored card.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/isam.h"
#include "formats/input.h"
#include "formats/originals.h"
#include "formats/report.h"
#include "store/schema.h"

namespace pelm::exchange {

// Imports `file` into table "Names" (channel 2, its UIDs on channel 8).
// Returns false, with the fault in `error`, when the structure of the file
// is broken; nothing is stored then. `open` (when given) is called once the
// structure is known to be sound, before the database is first touched
// (input.h). The caller commits.
struct VcardProperty;

// The phone field of a card that a TEL of this kind fills (the first TEL
// of each kind whose number fits; see above).
std::string store::NameRecord::*PhoneFieldOf(const VcardProperty& tel);

bool ImportCards(engine::Isam& isam, const store::GroupTable& groups, const InputFile& file,
                 ImportReport& report, std::string& error, const DatabaseOpener& open = {},
                 Prefer prefer = Prefer::kNeither);

// The import of several files one after another, in the caller's
// transaction, each read as ImportCards reads one but by rules of its own
// (originals.h): for the sync, which reads a folder of one file for each
// card. `report` hears of every file.
class CardImport {
 public:
  CardImport(engine::Isam& isam, const store::GroupTable& groups, ImportReport& report);
  ~CardImport();
  CardImport(const CardImport&) = delete;
  CardImport& operator=(const CardImport&) = delete;

  // Imports `file`; false, with the fault in `error`, when its structure
  // is broken (nothing of it is stored then). What became of each card
  // goes into `groups` when given. `open` as for ImportCards.
  bool Read(const InputFile& file, const ImportRules& rules, std::string& error,
            std::vector<ImportedGroup>* groups = nullptr, const DatabaseOpener& open = {});

 private:
  class Importer;
  engine::Isam& isam_;
  const store::GroupTable& groups_;
  ImportReport& report_;
  std::unique_ptr<Importer> importer_;  // once the database is open
};

}  // namespace pelm::exchange

// pelm --search TEXT: the cards and the entries that hold TEXT anywhere in
// one of their text fields - a card's name, business, street, suite, city
// and comments; an entry's event and comments - whatever the letter case
// and the accents (folding.h). TEXT is taken as it is: no character of it
// is a pattern, so "%", "_", "*" and quotes are sought as themselves.
//
// The cards come first, in the card file's name order (index "AssocName"),
// then the entries, in date order (index "CalDate": day, time, event).
// Each file is read in one pass in the order its records are stored, which
// reads only the fields searched of the records that do not match
// (engine::Isam::Search), and only what matched is put in order.
//
//   plain  a card: its name, its first number in the order Work, Home,
//          Fax, Modem, Other, Beeper that is not blank, as the card shows
//          it ("(312) 555-1234", "     555─1234"), and its city; an entry:
//          its date and time in the list styles ("Dec  21,  2026",
//          " 9:30 A. M.") and its event. Columns line up.
//   tsv    type, name, phone, city, date, time, event; the type is "card"
//          (the last three empty) or "entry" (the middle three empty); the
//          phone as "(312) 555-1234" or "555-1234".
//   mutt   mutt's query_command form (query_command in muttrc(5)): a first
//          line, "pelm: N matches", then one line a match, the e-mail
//          address, a tab, the card's name, a tab and its city (its
//          business where the city is blank), for every address found in
//          the comments of the cards found (mail_addresses.h). With no
//          address the first line, "pelm: no matches", stands alone and
//          the status is 1, as mutt expects of a query that found nothing.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "commands/folding.h"
#include "commands/output.h"
#include "engine/isam.h"
#include "platform/settings.h"
#include "store/records.h"

namespace pelm::commands {

// Whether a record's texts hold what is sought, both folded as the search
// folds.
class Matcher {
 public:
  // What is sought: a UTF-8 text.
  Matcher(const Folding& folding, std::string_view utf8);
  // Whether one of `texts` (record text, code page 437) holds it.
  bool Holds(const std::vector<std::string_view>& texts);

 private:
  const Folding& folding_;
  std::string sought_;
  std::string folded_;  // the fields of the record at hand, folded
};

// The cards (entries) that match, in the order given above.
// REQUIRES: table "Names" open on store::kNamesChannel (table "Time" on
// store::kTimeChannel).
std::vector<store::NameRecord> ReadMatchingCards(engine::Isam& isam, Matcher& matcher);
std::vector<store::AppointmentRecord> ReadMatchingEntries(engine::Isam& isam, Matcher& matcher);

// The plain or the tsv form.
void WriteFound(std::ostream& out, Form form, const std::vector<store::NameRecord>& cards,
                const std::vector<store::AppointmentRecord>& entries, const platform::Conventions& conventions = {});
// The mutt form; returns how many addresses it listed.
int WriteMutt(std::ostream& out, const std::vector<store::NameRecord>& cards);

}  // namespace pelm::commands

// The fields of a name card read from what other programs write into a
// vCard: the state of an address by its postal code, an address that
// Google writes into one field spread over the card's lines, and the texts
// that tell a card without a UID from every other.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/vcard.h"

namespace pelm::exchange {

// A region as the card's STATE: its two letters in capitals ("ny" ->
// "NY"), or the postal code of a state of the United States (with the
// District of Columbia and the territories) or of a province or territory
// of Canada by its name, in any case and with the usual shortenings: "New
// York" -> "NY", "british columbia" -> "BC", "N. Carolina" -> "NC",
// "Québec" -> "QC". nullopt for any other value.
std::optional<std::string> StateCodeOf(std::string_view region);

// An address as the card takes it, each part as written (UTF-8), "" where
// there is none.
struct AddressParts {
  std::string suite, street, city, region, postal, country;
};

// The address of an ADR's parts (post office box, extended address,
// street, locality, region, postal code, country; escapes resolved, fewer
// parts count as empty). The extended address and the box are the suite.
//
// Google writes the whole address into one field, a line each: an ADR
// whose locality and region are empty and whose street or extended
// address (the other of them empty) holds several lines has them spread:
// the first is the street; the last is the city line, unless the line
// before it is one ("Chicago, IL 60607", "Vancouver BC V6E 1B5": a city, a
// state or province known to StateCodeOf, a US zip or Canadian postal
// code) and the last the country; the lines between are the suite. A city
// line gives the city, the region and the postal code; a last line that
// is none is the city as it stands. The ADR's own postal code and country
// are kept where the lines give none.
AddressParts AddressOf(const std::vector<std::string>& adr);

// What tells a card without a UID from every other, for the duplicate
// check of an import: its properties as the file has them (the name and
// value of each, in the file's order; VERSION, PRODID and REV aside, which
// a program may change when it exports the same card again), so that two
// cards whose names become the same Latin letters ("张伟" and "章伟" are
// both "Zhang Wei"), or the same fields, stay two cards. It holds control
// characters: the UID table keeps it as a hash (uid_map.h), which no
// export gives out.
std::string CardIdentity(const Vcard& card);

}  // namespace pelm::exchange

// The fields of a name card from what other programs write.
#include "formats/vcard_fields.h"

#include <algorithm>
#include <array>

#include "model/card_rules.h"
#include "model/text.h"

namespace pelm::exchange {
namespace {

struct Region {
  const char* name;  // in capitals, as Key() makes it
  const char* code;
};

// The states, the District of Columbia and the territories of the United
// States, and the provinces and territories of Canada, with the other names
// they go by.
constexpr std::array kRegions = {
    Region{"ALABAMA", "AL"}, Region{"ALASKA", "AK"}, Region{"ARIZONA", "AZ"}, Region{"ARKANSAS", "AR"},
    Region{"CALIFORNIA", "CA"}, Region{"COLORADO", "CO"}, Region{"CONNECTICUT", "CT"}, Region{"DELAWARE", "DE"},
    Region{"DISTRICT OF COLUMBIA", "DC"}, Region{"D C", "DC"}, Region{"WASHINGTON D C", "DC"},
    Region{"WASHINGTON DC", "DC"}, Region{"FLORIDA", "FL"},
    Region{"GEORGIA", "GA"}, Region{"HAWAII", "HI"}, Region{"IDAHO", "ID"}, Region{"ILLINOIS", "IL"},
    Region{"INDIANA", "IN"}, Region{"IOWA", "IA"}, Region{"KANSAS", "KS"}, Region{"KENTUCKY", "KY"},
    Region{"LOUISIANA", "LA"}, Region{"MAINE", "ME"}, Region{"MARYLAND", "MD"}, Region{"MASSACHUSETTS", "MA"},
    Region{"MICHIGAN", "MI"}, Region{"MINNESOTA", "MN"}, Region{"MISSISSIPPI", "MS"}, Region{"MISSOURI", "MO"},
    Region{"MONTANA", "MT"}, Region{"NEBRASKA", "NE"}, Region{"NEVADA", "NV"}, Region{"NEW HAMPSHIRE", "NH"},
    Region{"NEW JERSEY", "NJ"}, Region{"NEW MEXICO", "NM"}, Region{"NEW YORK", "NY"},
    Region{"NORTH CAROLINA", "NC"}, Region{"NORTH DAKOTA", "ND"}, Region{"OHIO", "OH"}, Region{"OKLAHOMA", "OK"},
    Region{"OREGON", "OR"}, Region{"PENNSYLVANIA", "PA"}, Region{"RHODE ISLAND", "RI"},
    Region{"SOUTH CAROLINA", "SC"}, Region{"SOUTH DAKOTA", "SD"}, Region{"TENNESSEE", "TN"}, Region{"TEXAS", "TX"},
    Region{"UTAH", "UT"}, Region{"VERMONT", "VT"}, Region{"VIRGINIA", "VA"}, Region{"WASHINGTON", "WA"},
    Region{"WEST VIRGINIA", "WV"}, Region{"WISCONSIN", "WI"}, Region{"WYOMING", "WY"},
    Region{"AMERICAN SAMOA", "AS"}, Region{"GUAM", "GU"}, Region{"NORTHERN MARIANA ISLANDS", "MP"},
    Region{"PUERTO RICO", "PR"}, Region{"VIRGIN ISLANDS", "VI"}, Region{"US VIRGIN ISLANDS", "VI"},
    Region{"ALBERTA", "AB"}, Region{"BRITISH COLUMBIA", "BC"}, Region{"MANITOBA", "MB"},
    Region{"NEW BRUNSWICK", "NB"}, Region{"NEWFOUNDLAND AND LABRADOR", "NL"}, Region{"NEWFOUNDLAND", "NL"},
    Region{"NOVA SCOTIA", "NS"}, Region{"ONTARIO", "ON"}, Region{"PRINCE EDWARD ISLAND", "PE"},
    Region{"QUEBEC", "QC"}, Region{"QU\xC3\x89" "BEC", "QC"}, Region{"SASKATCHEWAN", "SK"},
    Region{"NORTHWEST TERRITORIES", "NT"}, Region{"NUNAVUT", "NU"}, Region{"YUKON", "YT"},
    Region{"YUKON TERRITORY", "YT"},
};

// A region's name compared: in capitals (é too), without dots, its words
// one blank apart, "&" as "AND", and the compass words that addresses
// shorten ("N. Carolina", "W Virginia") written out.
std::string Key(std::string_view name) {
  std::string words;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '.') {
      words += ' ';
    } else if (c == '\xC3' && i + 1 < name.size() && name[i + 1] == '\xA9') {
      words += "\xC3\x89";  // é
      ++i;
    } else {
      words += c;
    }
  }
  std::string key;
  for (std::string_view rest = words; !rest.empty();) {
    const std::size_t start = rest.find_first_not_of(" -\t");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const std::size_t end = rest.find_first_of(" -\t");
    std::string word = Upper(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    if (word == "&") word = "AND";
    if (key.empty() && !rest.empty()) {
      if (word == "N") word = "NORTH";
      if (word == "S") word = "SOUTH";
      if (word == "W") word = "WEST";
    }
    if (!key.empty()) key += ' ';
    key += word;
  }
  return key;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A Canadian postal code, "V6E1B5" (a blank in it removed).
bool IsCanadianPostal(std::string_view code) {
  if (code.size() != 6) return false;
  for (std::size_t i = 0; i < 6; ++i) {
    if (i % 2 == 0 ? !IsAsciiLetter(code[i]) : !IsAsciiDigit(code[i])) return false;
  }
  return true;
}

// A US zip as written: "60607", "60607-1234".
bool IsUsZip(std::string_view word) {
  return word.find_first_not_of("0123456789-") == std::string_view::npos && ZipDigits(word).has_value();
}

std::string Trimmed(std::string_view s) { return RTrim(LTrim(s)); }

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  for (;;) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return words;
    line.remove_prefix(start);
    const std::size_t end = line.find(' ');
    words.emplace_back(line.substr(0, end));
    if (end == std::string_view::npos) return words;
    line.remove_prefix(end);
  }
}

std::string Joined(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += (out.empty() ? "" : " ") + words[i];
  return out;
}

// A city line ("Chicago, IL 60607", "San Francisco CA 94107-1234",
// "Vancouver, British Columbia V6E 1B5"): true, with its parts set, when
// it ends in a postal code after a region StateCodeOf knows and has a city
// before them.
bool ReadCityLine(const std::string& line, AddressParts& a) {
  std::vector<std::string> words = Words(line);
  // The postal code: one word, or the two of a Canadian one.
  const std::size_t n = words.size();
  std::size_t postal;
  if (n >= 1 && (IsUsZip(words[n - 1]) || IsCanadianPostal(words[n - 1]))) {
    postal = n - 1;
  } else if (n >= 2 && IsCanadianPostal(words[n - 2] + words[n - 1])) {
    postal = n - 2;
  } else {
    return false;
  }
  // The region: the most words before it that make one, up to the comma
  // that ends the city.
  for (std::size_t from = postal > 3 ? postal - 3 : 0; from < postal; ++from) {
    const std::string region = Joined(words, from, postal);
    std::string city = Joined(words, 0, from);
    if (!city.empty() && city.back() == ',') city.pop_back();
    if (Trimmed(city).empty() || city.find(',') != std::string::npos || region.find(',') != std::string::npos) {
      continue;
    }
    if (!StateCodeOf(region)) continue;
    a.city = Trimmed(city);
    a.region = Trimmed(region);
    a.postal = Joined(words, postal, words.size());
    return true;
  }
  return false;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      std::string line = Trimmed(text.substr(start, i - start));
      if (!line.empty()) lines.push_back(std::move(line));
      start = i + 1;
    }
  }
  return lines;
}

// Google's address in one field, spread over the card's lines.
AddressParts Spread(const std::vector<std::string>& lines) {
  AddressParts a;
  a.street = lines[0];
  std::size_t city_at = lines.size() - 1;
  if (lines.size() >= 3 && ReadCityLine(lines[lines.size() - 2], a)) {
    a.country = lines.back();
    city_at = lines.size() - 2;
  } else if (!ReadCityLine(lines.back(), a)) {
    a.city = lines.back();
  }
  for (std::size_t i = 1; i < city_at; ++i) a.suite += (a.suite.empty() ? "" : ", ") + lines[i];
  return a;
}

}  // namespace

std::optional<std::string> StateCodeOf(std::string_view region) {
  const std::string r = Trimmed(region);
  if (r.size() == 2 && IsAsciiLetter(r[0]) && IsAsciiLetter(r[1])) return Upper(r);
  const std::string key = Key(r);
  for (const Region& known : kRegions) {
    if (key == known.name) return std::string(known.code);
  }
  return std::nullopt;
}

AddressParts AddressOf(const std::vector<std::string>& adr) {
  std::vector<std::string> a(adr.begin(), adr.end());
  a.resize(7);
  const std::vector<std::string> extended = LinesOf(a[1]), street = LinesOf(a[2]);
  AddressParts parts;
  if (Trimmed(a[3]).empty() && Trimmed(a[4]).empty() &&
      ((extended.size() > 1 && street.empty()) || (street.size() > 1 && extended.empty()))) {
    parts = Spread(street.empty() ? extended : street);
    parts.suite = Trimmed(a[0]) + (Trimmed(a[0]).empty() || parts.suite.empty() ? "" : ", ") + parts.suite;
  } else {
    auto one_line = [](const std::string& s) {
      std::string out;
      for (const std::string& line : LinesOf(s)) out += (out.empty() ? "" : " ") + line;
      return out;
    };
    const std::string box = one_line(a[0]), ext = one_line(a[1]);
    parts.suite = ext + (ext.empty() || box.empty() ? "" : ", ") + box;
    parts.street = one_line(a[2]);
    parts.city = one_line(a[3]);
    parts.region = one_line(a[4]);
  }
  if (parts.postal.empty()) parts.postal = Trimmed(a[5]);
  if (parts.country.empty()) parts.country = Trimmed(a[6]);
  return parts;
}

std::string CardIdentity(const Vcard& card) {
  std::string identity;
  for (const VcardProperty& p : card.properties) {
    if (p.name == "VERSION" || p.name == "PRODID" || p.name == "REV") continue;
    identity += '\x1F' + p.name + ':' + p.value;
  }
  return identity;
}

}  // namespace pelm::exchange

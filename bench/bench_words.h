// The words the benchmarks make their generated cards and entries of:
// first names, common surnames and events, picked at random; and the card
// they generate of them.
#pragma once

#include <cstddef>
#include <random>
#include <string>

#include "store/records.h"

namespace pelm::bench {

inline const char* const kFirst[] = {"John", "Mary",   "Anne",  "Peter", "Susan", "David", "Linda", "Paul", "Karen",
                                     "Mark", "Nancy",  "James", "Lisa",  "Robert", "Helen", "Frank", "Joan", "Carl"};
inline const char* const kLast[] = {"Smith",  "Jones",   "Brown",    "Miller",   "Davis",   "Wilson", "Moore",
                                    "Taylor", "Anderson", "Thomas",  "Jackson",  "White",   "Harris", "Martin",
                                    "Thompson", "Garcia", "Martinez", "Robinson", "Clark",  "Lewis",  "Lee",
                                    "Walker", "Hall",     "Allen",   "Young",    "King",    "Wright", "Scott",
                                    "Green",  "Baker",    "Adams"};
inline const char* const kWords[] = {"Meeting", "Dentist", "Lunch",  "Call",   "Review",  "Budget",  "Board",
                                     "Doctor",  "Flight",  "Dinner", "Report", "Visit",   "Project", "Interview"};

// One of `pool`, at random.
template <class T, std::size_t N>
const T& Any(std::mt19937& rng, const T (&pool)[N]) {
  return pool[rng() % N];
}

// `s` blank-padded or cut to `width`, as a record holds its texts.
inline std::string Fit(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// A card as the benchmarks make them: a first name, an initial and a
// surname (a fifth without the surname key), a company, a street in
// Springfield, a work phone and a comment.
inline store::NameRecord SampleCard(std::mt19937& rng) {
  store::NameRecord r;
  const std::string last = Any(rng, kLast);
  r.NAME = Fit(std::string(Any(rng, kFirst)) + " " + static_cast<char>('A' + rng() % 26) + ". " + last, 35);
  r.EXT = Fit(rng() % 5 == 0 ? "" : last, 10);
  r.BUSINESS = Fit("Company " + std::to_string(rng() % 5000), 45);
  r.STREET = Fit(std::to_string(rng() % 9999) + " Main Street", 30);
  r.CITY = Fit("Springfield", 20);
  r.STATE = "IL";
  r.ZIP = Fit(std::to_string(10000 + rng() % 89999), 9);
  r.GROUP = std::string(1, static_cast<char>(rng() % 2 ? 'A' + rng() % 26 : 'a' + rng() % 26));
  r.WORK = Fit(std::to_string(3125550000ULL + rng() % 10000), 10);
  r.COMMENT1 = Fit("Met at the conference", 50);
  return r;
}

}  // namespace pelm::bench

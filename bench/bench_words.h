// The words the benchmarks make their generated cards and entries of:
// first names, common surnames and events, picked at random.
#pragma once

#include <cstddef>
#include <random>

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

}  // namespace pelm::bench

// The records of the files in this folder: the test that opens them expects
// them back, and make_files.cpp (built once against the engine of the
// earlier text format) wrote them. Texts are code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/records.h"

namespace pelm::earlier_format {

// Holds the sample cards and calendar entries as short literals and turns them into full store
// records. Cards() and Entries() hand out the fixed lists; CardRecord() and EntryRecord() pad each
// text to its field width. Writer and tests both go through these functions, so what is stored and
// what is expected come from one source. The position in a list decides the record id, so moving
// or inserting a row shifts the ids and the order of equal keys.
struct Card {
  const char* name;
  const char* ext;
  const char* group;
  const char* business;
  const char* street;
  const char* city;
  const char* zip;
  const char* work;
  const char* comment1;
};

// In the order they were inserted (record ids 1, 2, ...).
inline const std::vector<Card>& Cards() {
  // Names that differ only in case, and the three "Equal Key" rows, test that ties fall back to
  // record id. Literals such as "\xA5" "and" are split because a hex escape swallows every hex
  // digit after it, and the "a" would become part of the code.
  static const std::vector<Card> cards = {
      {"Jos\x82 M\x81ller", "M\x81ller", "A", "Acme, \"Widgets\" Inc.", "12 Elm St", "K\x94ln", "506670000",
       "5551234", "He said \"hi\", twice"},
      {"Smith, John", "Smith", "B", "", "1 Main St", "Springfield", "60601", "3125551234", ""},
      {"SMITH, JOHN", "Smith", "B", "", "", "", "", "", "the same key in capitals"},
      {"smith, john", "", "b", "", "", "", "", "", "and in small letters"},
      {"\x90mile Zola", "Zola", "C", "", "", "Paris", "", "", "\xC4\xC4 a line \xCD\xCD"},
      {"\x82mile Roux", "Roux", "C", "", "", "", "", "", ""},
      {"\x8Erger \x84rger", "\x8Erger", "D", "", "", "", "", "", ""},
      {"Zebra Stripes", "Stripes", "Z", "", "", "", "", "", ""},
      {"\xA5" "and\xA3 Ortiz", "Ortiz", "N", "", "", "", "", "", ""},
      {"Zo\x89 Adams", "Adams", "z", "", "", "", "", "", ""},
      {"A\x01" "control", "", " ", "", "", "", "", "", "code 1 in a name"},
      {"Equal Key", "", " ", "", "", "", "", "", "first"},
      {"Equal Key", "", " ", "", "", "", "", "", "second"},
      {"Equal Key", "", " ", "", "", "", "", "", "third"},
  };
  return cards;
}

struct Entry {
  std::int32_t date, time;
  const char* event;
  const char* comment1;
};

inline const std::vector<Entry>& Entries() {
  // The first two rows share date, time and, apart from case, the event, so they tie in the date
  // index. The 8 * 3600 row comes after them on purpose of order: inserted third, it sorts before
  // both.
  static const std::vector<Entry> entries = {
      {17000, 9 * 3600, "Caf\x82 with Ana", "\xDA\xC4\xBF a box"},
      {17000, 9 * 3600, "CAF\x82 WITH ANA", "the same key in capitals"},
      {17000, 8 * 3600, "Breakfast", ""},
      {17001, 0, "\x90t\x82 plans", "no time"},
  };
  return entries;
}

// resize() also cuts, so a text longer than its width loses its end without notice. Widths count
// bytes, which equal characters in code page 437.
inline std::string Padded(const char* text, std::size_t width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

// The widths must match those of the fields as read back, since the tests compare whole records,
// blanks included. Fields not set here keep what a newly made NameRecord holds.
inline store::NameRecord CardRecord(const Card& c) {
  store::NameRecord r;
  r.NAME = Padded(c.name, 35);
  r.EXT = Padded(c.ext, 10);
  r.GROUP = Padded(c.group, 1);
  r.BUSINESS = Padded(c.business, 45);
  r.STREET = Padded(c.street, 30);
  r.CITY = Padded(c.city, 20);
  r.ZIP = Padded(c.zip, 9);
  r.WORK = Padded(c.work, 10);
  r.COMMENT1 = Padded(c.comment1, 50);
  return r;
}

// LEAD repeats the entry's date and DURATION is the same 3600 for each, so entries differ only
// through what Entry lists.
inline store::AppointmentRecord EntryRecord(const Entry& e) {
  store::AppointmentRecord r;
  r.DATE = e.date;
  r.TIME = e.time;
  r.DURATION = 3600;
  r.LEAD = e.date;
  r.EVENT = Padded(e.event, 50);
  r.COMMENT1 = Padded(e.comment1, 50);
  return r;
}

}  // namespace pelm::earlier_format

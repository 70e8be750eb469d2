// The calendar and the cards the round trips and the real readers work
// on: entries of every kind and shape pelm holds, all on or after
// 22 December 2026 (a permanent entry comes back on its next occurrence),
// and cards that fill every field.
#pragma once

#include <string>
#include <vector>

#include "model/dates.h"
#include "model/text.h"
#include "store/records.h"

namespace pelm::testing {

using store::AppointmentRecord;
using store::NameRecord;

// A time or duration counts each hour as 3600 and each minute as 1, so 9:30 is 9 * 3600 + 30 =
// 32430. `kind` becomes the one character of MERIDIAN, a blank for an ordinary entry. The texts go
// through Pad to the 50 characters of their fields.
inline AppointmentRecord Entry(DaySerial date, std::int32_t time, std::int32_t duration, char kind, int lead,
                               const std::string& event, const std::string& c1 = "", const std::string& c2 = "") {
  AppointmentRecord r;
  r.DATE = date;
  r.TIME = time;
  r.DURATION = duration;
  r.MERIDIAN = std::string(1, kind);
  // LEAD holds a day, not a count: a lead of 3 on 22 December 2026 is stored as 19 December, and a
  // lead of 0 as the date itself.
  r.LEAD = date - lead;
  r.EVENT = Pad(event, 50);
  r.COMMENT1 = Pad(c1, 50);
  r.COMMENT2 = Pad(c2, 50);
  return r;
}

// TIME 0 stands for no time, so one minute past midnight, 1, is the earliest time an entry can
// show. The list is not in date order, so whoever compares it with records read back by date must
// order it first.
inline std::vector<AppointmentRecord> Calendar() {
  return {
      Entry(SerialOf(2026, 12, 22), 9 * 3600 + 30, 1 * 3600 + 15, ' ', 3, "Dentist, Dr. Wu; bring card",
            "Second floor", "Ask about the bill"),
      Entry(SerialOf(2026, 12, 23), 0, 0, ' ', 0, "All day, no time"),
      Entry(SerialOf(2026, 12, 24), 0, 45, ' ', 0, "No time but a duration"),
      Entry(SerialOf(2026, 12, 24), 1, 0, ' ', 0, "One minute past midnight"),
      Entry(SerialOf(2026, 12, 24), 23 * 3600 + 30, 29, ' ', 0, "Late"),
      Entry(SerialOf(2026, 12, 30), 0, 0, 'A', 2, "To do", "", "only the second comment"),
      Entry(SerialOf(2027, 4, 1), 0, 0, 'P', 7, "Anna's birthday"),
      Entry(SerialOf(2027, 6, 1), 10 * 3600, 12 * 3600 + 59, 'P', 365, "Yearly, with a time"),
      Entry(SerialOf(2027, 1, 5), 8 * 3600, 30, 'T', 0, "Temporary"),
      Entry(SerialOf(2026, 12, 22), 10 * 3600 + 5, 0, 'D', 0, "Called Smith", "Documented contact"),
      Entry(SerialOf(2100, 12, 31), 12 * 3600, 0, ' ', 1, "The last day"),
      Entry(SerialOf(2028, 2, 29), 0, 0, ' ', 0, "Leap day \x82\x81\x9C \xB3\xC4", "\x01\x7F text"),
      Entry(SerialOf(2027, 1, 6), 0, 0, ' ', 0, std::string(50, 'e'), std::string(50, 'c'), "\\ back, comma; semi"),
  };
}

// GROUP is taken as given, without Pad; the fields not named here keep the record's own defaults
// until the caller sets them.
inline NameRecord Card(const std::string& name, const std::string& ext, const std::string& group) {
  NameRecord r;
  r.NAME = Pad(name, 35);
  r.EXT = Pad(ext, 10);
  r.GROUP = group;
  return r;
}

// The keys cover the edges of EXT: "O'Brien-Sm" is a surname cut to exactly ten characters, and
// others are empty, hold an asterisk or begin with a blank. The groups include both cases of a
// letter and the blank.
inline std::vector<NameRecord> Cards() {
  NameRecord full = Card("John Smith", "Smith", "A");
  full.BUSINESS = Pad("Acme; Sales, East", 45);
  full.STREET = Pad("233 S. Wacker Dr.", 30);
  full.SUITE = Pad("Suite 400", 30);
  full.CITY = Pad("Chicago", 20);
  full.STATE = "IL";
  full.ZIP = Pad("606066306", 9);
  full.WORK = Pad("3125550142", 10);
  full.HOME = Pad("5550123", 10);
  full.FAX = Pad("3125550143", 10);
  full.MODEM = Pad("3125550144", 10);
  full.TELECOPY = Pad("7735550177", 10);
  full.BEEPER = Pad("5550199", 10);
  full.COMMENT1 = Pad("Met at the fair", 50);
  full.COMMENT2 = Pad(std::string(50, 'x'), 50);
  full.COMMENT3 = Pad("a, b; c \\ d", 50);
  NameRecord small = Card("Mary Van Dyke", "Van Dyke", "a");
  small.ZIP = Pad("62704", 9);
  small.COMMENT2 = Pad("only the second comment", 50);
  NameRecord accents = Card("Ren\x82 M\x81ller", "M\x81ller", "z");
  accents.CITY = Pad("Z\x81rich", 20);
  return {
      full,
      small,
      accents,
      Card("Anne O'Brien-Smythe", "O'Brien-Sm", " "),
      Card("No key at all", "", " "),
      Card("Lee Kim", "Lee *Kim", "Z"),
      Card("Key with a blank", " Blank", "B"),
  };
}

}  // namespace pelm::testing

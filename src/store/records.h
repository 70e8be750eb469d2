// The record layouts of the four tables, as the program holds them in
// memory. Text fields are kept blank padded to their width (the engine
// returns them so and pads or cuts what is written); integers are signed.
#pragma once

#include <cstdint>
#include <string>

namespace pelm::store {

// Table "Time" of Calendar.MDB.
struct AppointmentRecord {
  std::int32_t DATE = 0;       // DaySerial of the entry
  std::int32_t TIME = 0;       // hours * 3600 + minutes; 0 = no time
  std::int32_t DURATION = 0;   // hours * 3600 + minutes; 0 = no duration
  std::string MERIDIAN = " ";  // entry kind: blank, A, P, T or D
  // DaySerial of the first day the entry is announced. Held in 32 bits (the
  // stored layout is ours): day numbers pass 32767 in September 2069, and a
  // 16-bit lead could not hold an entry after that day.
  std::int32_t LEAD = 0;
  std::string PERMANENT = " ";  // always a blank
  std::string EVENT = std::string(50, ' ');
  std::string COMMENT1 = std::string(50, ' ');
  std::string COMMENT2 = std::string(50, ' ');
};

// Table "Names" of Names.MDB and of Archive.MDB.
struct NameRecord {
  std::string NAME = std::string(35, ' ');
  std::string BUSINESS = std::string(45, ' ');
  std::string STREET = std::string(30, ' ');
  std::string SUITE = std::string(30, ' ');
  std::string CITY = std::string(20, ' ');
  std::string STATE = std::string(2, ' ');
  std::string ZIP = std::string(9, ' ');
  std::string GROUP = std::string(1, ' ');
  std::string WORK = std::string(10, ' ');
  std::string EXT = std::string(10, ' ');  // surname key
  std::string HOME = std::string(10, ' ');
  std::string FAX = std::string(10, ' ');
  std::string MODEM = std::string(10, ' ');
  std::string TELECOPY = std::string(10, ' ');
  std::string BEEPER = std::string(10, ' ');
  std::string COMMENT1 = std::string(50, ' ');
  std::string COMMENT2 = std::string(50, ' ');
  std::string COMMENT3 = std::string(50, ' ');
};

// Table "Messages" of Manager.MDB: one help text.
struct MessageRecord {
  static constexpr int kLines = 7;
  static constexpr int kLineWidth = 65;
  std::string KEY = std::string(5, ' ');
  std::string TXT = std::string(kLines * kLineWidth, ' ');  // line n at 65(n-1)
  std::int16_t HGT = 1;                                     // lines in use, 1-7
};

// Table "Group" of Manager.MDB: one of the 52 name groups.
struct GroupRecord {
  std::int16_t NUM = 0;  // 1-26 for A-Z, 27-52 for a-z
  std::string TAG = " ";
  std::string DESC = std::string(25, ' ');
};

// Table "ExchangeUid" of Calendar.MDB and of Names.MDB (schema.h).
struct ExchangeUidRecord {
  std::string UID = std::string(255, ' ');
  std::string RID = std::string(16, ' ');
  std::int32_t RECORD = 0;
};

// Table "CopyOf" of Archive.MDB (schema.h): the card an archived card is a
// copy of.
struct CopyOfRecord {
  std::int32_t COPY = 0;  // the isam_id of the copy in Archive.MDB "Names"
  std::int32_t CARD = 0;  // the isam_id of its card in Names.MDB "Names"
};

}  // namespace pelm::store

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

// Table "ExchangeOriginal" of Calendar.MDB, Names.MDB and Archive.MDB
// (schema.h): one component another program gave, kept whole.
struct ExchangeOriginalRecord {
  std::string UID = std::string(255, ' ');  // its UID as the UID table keeps it; blank without one
  std::string KIND = " ";                   // E events or to-dos of one UID, C a card, Z a time zone
  std::int32_t SEQUENCE = 0;                // the highest SEQUENCE of its components
  std::string MODIFIED = std::string(16, ' ');  // its latest LAST-MODIFIED, or REV, in UTC
  std::string DIGEST = std::string(32, ' ');    // of its text, lines unfolded and DTSTAMP/REV left out
  std::string TEXT;    // the component(s) as the file had them, lines ended by CR LF
  std::string THEIRS;  // a newer version that conflicts with a change made in pelm; "" for none
};

// Table "ExchangeKept" of Calendar.MDB (schema.h): an entry as it was
// stored at the last import, and what became of it.
struct KeptEntryRecord {
  std::int32_t RECORD = 0;    // the isam_id of the entry in "Time"
  std::int32_t ORIGINAL = 0;  // the isam_id of its component in "ExchangeOriginal"
  std::string RID = std::string(16, ' ');  // the occurrence of a repeating event; blank for none
  std::string MARK = " ";     // blank while it exists; D deleted (F10), H removed by housekeeping
  std::string LINES = std::string(3, ' ');  // per comment line: T from the text, I from items, blank
  AppointmentRecord entry;
};

// Table "ExchangeKept" of Names.MDB and of Archive.MDB (schema.h): a card as
// it was stored at the last import, and what became of it.
struct KeptCardRecord {
  std::int32_t RECORD = 0;
  std::int32_t ORIGINAL = 0;
  std::string RID = std::string(16, ' ');  // always blank
  std::string MARK = " ";
  std::string LINES = std::string(3, ' ');
  NameRecord card;
};

// Table "SyncFolder" of Calendar.MDB and of Names.MDB (schema.h): a folder
// of item files that a sync keeps in step with the file.
struct SyncFolderRecord {
  std::string PATH;                         // its absolute path, as the system names it
  std::string DEVICE = std::string(20, ' ');  // the device and inode it had at its last sync, in decimal
  std::string INODE = std::string(20, ' ');
  std::string ROLE = " ";  // E the calendar's folder, T the to-dos', C the cards'
  std::int32_t DAY = 0;    // the day its series were last spread (a day number)
  std::string STAMP = std::string(64, ' ');  // the data file's change stamp when the sync left pelm's side settled
};

// Table "SyncItem" of Calendar.MDB and of Names.MDB (schema.h): one file of
// a synced folder, as it was at the last sync.
struct SyncItemRecord {
  std::int32_t FOLDER = 0;    // the isam_id of its folder in "SyncFolder"
  std::string NAME;           // its file name, as the folder holds it
  std::int32_t ORIGINAL = 0;  // the isam_id of its kept component in "ExchangeOriginal"; 0 for none
  std::string FILE = std::string(64, ' ');     // its size, modification time (ns) and inode
  std::string CONTENT = std::string(32, ' ');  // the hash of its bytes
  std::string BASE = std::string(32, ' ');     // the digest of the kept component's text then
  std::string DIGEST = std::string(32, ' ');   // the digest of the records made from it then
  std::string STATE = std::string(2, ' ');     // C in conflict, U unreadable; S a spread series
};

// Table "CopyOf" of Archive.MDB (schema.h): the card an archived card is a
// copy of.
struct CopyOfRecord {
  std::int32_t COPY = 0;  // the isam_id of the copy in Archive.MDB "Names"
  std::int32_t CARD = 0;  // the isam_id of its card in Names.MDB "Names"
};

}  // namespace pelm::store

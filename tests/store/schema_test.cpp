// The record layouts, the opening of the database and the archive, and the
// generated help database.
#include "store/schema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/scratch_dir.h"
#include "platform/error.h"

namespace pelm::store {
namespace {

using engine::Isam;
namespace fs = std::filesystem;

// For an all-blank string find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
// empty.
std::string Trim(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// Reads in binary, so that two readings can be compared byte for byte.
std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs SQL on a file from outside the engine, as a repair tool would.
void RunSql(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  // The message is null when the statement ran, and sqlite3_free accepts null.
  sqlite3_free(error);
  sqlite3_close(db);
}

// The engine's indexes in a file, read from outside.
std::set<std::string> IndexesIn(const std::string& file) {
  sqlite3* db = nullptr;
  std::set<std::string> out;
  // Opening read-only keeps this look from creating a file that does not exist; the set is then
  // empty.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    // The query takes any index in the file, those SQLite makes by itself included, so comparing
    // whole sets also shows that nothing extra was created.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type='index'", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      out.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
  }
  // SQLite hands out a handle even when opening fails, so it is closed on both paths.
  sqlite3_close(db);
  return out;
}

// The names in the file join table and index with a dot, while GetIndex gives the part after the
// dot alone: "Time.CalDate" here is "CalDate" on its channel.
const std::set<std::string> kCalendarIndexes = {"Time.Permanent", "Time.CalDate"};
const std::set<std::string> kNamesIndexes = {"Names.Grouping", "Names.Alpha", "Names.ZipCode",
                                             "Names.AssocName"};

TEST(Layouts, HaveTheirByteTotals) {
  EXPECT_EQ(LayoutBytes(NameLayout()), 392);
  EXPECT_EQ(LayoutBytes(MessageLayout()), 462);
  EXPECT_EQ(LayoutBytes(GroupLayout()), 28);
  // 166 with a 16-bit LEAD; LEAD is held in 32 bits so that entries after
  // day 32767 (September 2069) can carry one.
  EXPECT_EQ(LayoutBytes(AppointmentLayout()), 168);
}

// The scratch directory is a member, so it exists before SetUp copies the generated help file into
// it. The tests then name the database files without a path. Calendar.MDB and Names.MDB are left
// for OpenDatabase to create.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy_file(PELM_MANAGER_MDB, fs::path(dir.path()) / "Manager.MDB"); }
  testing::ScratchDir dir;
  GroupTable groups;
};

// Each Isam lives in a block of its own, so it is gone before the files are read from outside or
// opened again. The second opening is judged by the bytes of all three files, which would show
// even a rewrite that left the same tables and indexes.
TEST_F(StoreTest, FirstRunCreatesTheFilesAndAllSixIndexesTheSecondChangesNothing) {
  {
    Isam isam;
    ASSERT_TRUE(OpenDatabase(isam, groups));
    EXPECT_EQ(isam.GetIndex(kTimeChannel), "CalDate");
    EXPECT_EQ(isam.GetIndex(kNamesChannel), "AssocName");
    EXPECT_EQ(isam.GetIndex(kGroupChannel), "Grouper");
    EXPECT_EQ(isam.GetIndex(kMessagesChannel), "Mess");
    EXPECT_EQ(isam.RecordCount(kTimeChannel), 0);
    EXPECT_EQ(isam.RecordCount(kNamesChannel), 0);
  }
  EXPECT_EQ(IndexesIn("Calendar.MDB"), kCalendarIndexes);
  EXPECT_EQ(IndexesIn("Names.MDB"), kNamesIndexes);
  EXPECT_FALSE(fs::exists("Archive.MDB"));

  std::string calendar = ReadBytes("Calendar.MDB"), names = ReadBytes("Names.MDB"),
              manager = ReadBytes("Manager.MDB");
  {
    Isam isam;
    std::string failure;
    ASSERT_TRUE(OpenDatabase(isam, groups, &failure));
    EXPECT_EQ(failure, "");
  }
  EXPECT_EQ(ReadBytes("Calendar.MDB"), calendar);
  EXPECT_EQ(ReadBytes("Names.MDB"), names);
  EXPECT_EQ(ReadBytes("Manager.MDB"), manager);
}

TEST_F(StoreTest, TheExchangesTablesComeOnlyWithTheExchangeAndOnce) {
  {
    Isam isam;
    ASSERT_TRUE(OpenDatabase(isam, groups));
  }
  EXPECT_EQ(IndexesIn("Calendar.MDB"), kCalendarIndexes) << "start-up makes no table of the exchange";
  for (int run = 1; run <= 2; ++run) {
    Isam isam;
    ASSERT_TRUE(OpenDatabase(isam, groups));
    OpenExchangeTables(isam);
    EXPECT_EQ(isam.GetIndex(kTimeUidChannel), "Uid");
    EXPECT_EQ(isam.GetIndex(kNamesUidChannel), "Uid");
    EXPECT_EQ(isam.GetIndex(kNamesOriginalChannel), "Uid");
    EXPECT_EQ(isam.GetIndex(kTimeKeptChannel), "Record");
    // A whole component, with its line ends and letters beyond code page
    // 437, and the entry as it was stored from it.
    const std::string text = "BEGIN:VEVENT\r\nSUMMARY:\xE5\xBC\xA0\xE4\xBC\x9F \r\nEND:VEVENT\r\n";
    if (run == 1) {
      ExchangeUidRecord r;
      r.UID = std::string(kUidWidth, 'u');
      r.RID = "20261222T090000Z";
      r.RECORD = 7;
      Insert(isam, kTimeUidChannel, r);
      ExchangeOriginalRecord o;
      o.KIND = "E";
      o.SEQUENCE = 3;
      o.TEXT = text;
      Insert(isam, kTimeOriginalChannel, o);
      KeptEntryRecord k;
      k.RECORD = 7;
      k.ORIGINAL = static_cast<std::int32_t>(isam.CurrentRecordId(kTimeOriginalChannel));
      k.MARK = "D";
      k.entry.DATE = 17000;
      k.entry.EVENT = std::string("??") + std::string(48, ' ');
      Insert(isam, kTimeKeptChannel, k);
    } else {
      ExchangeOriginalRecord o;
      isam.MoveFirst(kTimeOriginalChannel);
      Retrieve(isam, kTimeOriginalChannel, o);
      EXPECT_EQ(o.TEXT, text);
      EXPECT_EQ(o.SEQUENCE, 3);
      EXPECT_EQ(o.THEIRS, "");
      KeptEntryRecord k;
      isam.MoveFirst(kTimeKeptChannel);
      Retrieve(isam, kTimeKeptChannel, k);
      EXPECT_EQ(k.RECORD, 7);
      EXPECT_EQ(k.MARK, "D");
      EXPECT_EQ(k.entry.DATE, 17000);
      EXPECT_EQ(Trim(k.entry.EVENT), "??");
      ExchangeUidRecord r;
      isam.MoveFirst(kTimeUidChannel);
      Retrieve(isam, kTimeUidChannel, r);
      EXPECT_EQ(r.UID, std::string(kUidWidth, 'u'));
      EXPECT_EQ(r.RID, "20261222T090000Z");
      EXPECT_EQ(r.RECORD, 7);
      EXPECT_EQ(isam.RecordCount(kNamesUidChannel), 0);
    }
  }
  std::set<std::string> calendar = kCalendarIndexes, names = kNamesIndexes;
  for (auto* s : {&calendar, &names}) {
    s->insert({"ExchangeUid.Uid", "ExchangeUid.Record", "ExchangeOriginal.Uid", "ExchangeOriginal.Digest",
               "ExchangeKept.Record", "ExchangeKept.Original"});
  }
  EXPECT_EQ(IndexesIn("Calendar.MDB"), calendar);
  EXPECT_EQ(IndexesIn("Names.MDB"), names);
}

TEST_F(StoreTest, MissingIndexesAreCreatedEachOnItsOwn) {
  {
    Isam isam;
    ASSERT_TRUE(OpenDatabase(isam, groups));
  }
  fs::remove("Names.MDB");  // a new Names.MDB beside an old Calendar.MDB
  // One index goes from Calendar.MDB while Time.CalDate stays, so start-up has to look for each
  // index by itself. Taking one index, or one file, as a sign that the rest exist would leave a
  // gap.
  RunSql("Calendar.MDB", "DROP INDEX \"Time.Permanent\"");
  {
    Isam isam;
    ASSERT_TRUE(OpenDatabase(isam, groups));
  }
  EXPECT_EQ(IndexesIn("Calendar.MDB"), kCalendarIndexes);
  EXPECT_EQ(IndexesIn("Names.MDB"), kNamesIndexes);
}

// A card in Names.MDB is found through each of the four name orders, by
// the leading columns of the order, in any letter case.
TEST_F(StoreTest, ACardIsFoundByEachNameIndex) {
  Isam isam;
  ASSERT_TRUE(OpenDatabase(isam, groups));
  // The values are given without padding; the names are trimmed after reading, so the blanks of
  // the column do not matter to the comparison.
  auto card = [](const char* name, const char* ext, const char* zip, const char* group) {
    NameRecord r;
    r.NAME = name;
    r.EXT = ext;
    r.ZIP = zip;
    r.GROUP = group;
    return r;
  };
  Insert(isam, kNamesChannel, card("Adam Brown", "Brown", "10001", "F"));
  Insert(isam, kNamesChannel, card("John Smith", "Smith", "606011234", "B"));
  Insert(isam, kNamesChannel, card("Zoe Adams", "", "90210", "b"));
  struct Case {
    const char* index;
    std::vector<engine::Value> key;
  };
  // The keys give one or two leading columns of the order and differ from the card in letter case
  // in places. For Grouping the second column matters: Zoe Adams is in group b, and "Smith" tells
  // John's card from hers when case is ignored.
  const Case cases[] = {
      {"AssocName", {std::string("JOHN SMITH")}},
      {"Alpha", {std::string("SMITH")}},
      {"Alpha", {std::string("smith"), std::string("john smith")}},
      {"ZipCode", {std::string("606011234")}},
      {"ZipCode", {std::string("606011234"), std::string("John Smith")}},
      {"Grouping", {std::string("B"), std::string("Smith")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.index) + " " + std::get<std::string>(c.key[0]));
    // The order is set before the seek, because the key's columns are those of the index in use: a
    // zip is a key for ZipCode, not for Alpha.
    isam.SetIndex(kNamesChannel, c.index);
    isam.SeekEqual(kNamesChannel, c.key);
    // A seek that finds nothing leaves the channel at its end, so this is asserted before a record
    // is read.
    ASSERT_FALSE(isam.AtEnd(kNamesChannel));
    NameRecord found;
    Retrieve(isam, kNamesChannel, found);
    EXPECT_EQ(Trim(found.NAME), "John Smith");
  }
}

TEST_F(StoreTest, TheArchiveExistsOnlyFromItsFirstUse) {
  Isam isam;
  ASSERT_TRUE(OpenDatabase(isam, groups));
  EXPECT_FALSE(fs::exists("Archive.MDB"));
  OpenArchive(isam);
  EXPECT_EQ(isam.GetIndex(kArchiveChannel), "AssocName");
  EXPECT_EQ(isam.GetIndex(kCopyOfChannel), "Copy");
  CloseArchive(isam);
  for (int channel : {kCopyOfChannel, kArchiveUidChannel, kArchiveOriginalChannel, kArchiveKeptChannel}) {
    EXPECT_FALSE(isam.IsOpen(channel)) << channel;
  }
  std::set<std::string> archive = kNamesIndexes;
  archive.insert({"CopyOf.Copy", "CopyOf.Card", "ExchangeUid.Uid", "ExchangeUid.Record", "ExchangeOriginal.Uid",
                  "ExchangeOriginal.Digest", "ExchangeKept.Record", "ExchangeKept.Original"});
  EXPECT_EQ(IndexesIn("Archive.MDB"), archive);
  // Removed when found empty, while the other files stay open.
  fs::remove("Archive.MDB");
  EXPECT_EQ(isam.RecordCount(kNamesChannel), 0);
  OpenArchive(isam);
  EXPECT_EQ(isam.RecordCount(kArchiveChannel), 0);
}

// Every field of every layout comes back from the file as it went in: the
// conversions keep the layout's field order.
TEST_F(StoreTest, RecordsKeepEveryFieldThroughTheFile) {
  Isam isam;
  ASSERT_TRUE(OpenDatabase(isam, groups));

  AppointmentRecord a;
  a.DATE = 44195;
  // The time comes to 46815 and the date is 44195; both are above 32767, so a signed 16-bit column
  // would not bring them back.
  a.TIME = 13 * 3600 + 15;
  a.DURATION = 3600 + 30;
  a.MERIDIAN = "P";
  a.LEAD = 44190;
  // The texts are filled up to 50 characters, as in 7 + 43 here, so that the records can be
  // compared whole, blanks included.
  a.EVENT = Trim("Dentist") + std::string(43, ' ');
  a.COMMENT1 = "first" + std::string(45, ' ');
  a.COMMENT2 = "second" + std::string(44, ' ');
  Insert(isam, kTimeChannel, a);
  AppointmentRecord a2;
  // Retrieve reads the channel's current record without a seek, so the test counts on Insert
  // leaving the channel at the new one.
  Retrieve(isam, kTimeChannel, a2);
  EXPECT_EQ(ToRecord(a2), ToRecord(a));
  // Checked by itself because LEAD was widened: held in signed 16 bits, 44190 would come back as
  // -21346.
  EXPECT_EQ(a2.LEAD, 44190);

  NameRecord n;
  std::string* fields[] = {&n.NAME, &n.BUSINESS, &n.STREET, &n.SUITE,   &n.CITY,     &n.STATE,
                           &n.ZIP,  &n.GROUP,    &n.WORK,   &n.EXT,     &n.HOME,     &n.FAX,
                           &n.MODEM, &n.TELECOPY, &n.BEEPER, &n.COMMENT1, &n.COMMENT2, &n.COMMENT3};
  char tag = 'a';
  for (std::string* f : fields) {
    // The length is taken from the new record's own string, which must not be empty, since its
    // first character is then set. The 18 fields get the letters a to r, so two fields that
    // changed places would show in the comparison.
    std::string value(f->size(), ' ');
    value[0] = tag++;  // each field its own letter
    *f = value;
  }
  Insert(isam, kNamesChannel, n);
  NameRecord n2;
  Retrieve(isam, kNamesChannel, n2);
  EXPECT_EQ(ToRecord(n2), ToRecord(n));
}

// Values in Manager.MDB outside what the program expects are held within
// bounds: a help height outside 1-7, a group number outside 1-52, a stored
// group letter that is not its letter.
TEST_F(StoreTest, OutOfRangeValuesInTheHelpFileAreHeldWithinBounds) {
  // The file is spoiled before OpenDatabase, because that call fills the group table from it.
  RunSql("Manager.MDB",
         "UPDATE Messages SET HGT = 12 WHERE KEY = 'APPT1';"
         "UPDATE Messages SET HGT = 0 WHERE KEY = 'APPT2';"
         "UPDATE \"Group\" SET NUM = 99 WHERE NUM = 5;"
         "UPDATE \"Group\" SET TAG = '?' WHERE NUM = 6;");
  Isam isam;
  ASSERT_TRUE(OpenDatabase(isam, groups));
  // The row of group 5 now carries the number 99, so no row is left for 5. The entry still has its
  // number and letter from its place in the table, with a blank description.
  EXPECT_EQ(groups[5].NUM, 5);
  EXPECT_EQ(groups[5].TAG, "E");
  EXPECT_EQ(Trim(groups[5].DESC), "");
  // Row 6 is still there, but its stored '?' gives way to the letter that belongs to 6.
  EXPECT_EQ(groups[6].TAG, "F");
  // The two heights are brought to the nearer bound: 12 becomes 7 and 0 becomes 1.
  for (auto [key, height] : {std::pair{"APPT1", 7}, std::pair{"APPT2", 1}}) {
    isam.SeekEqual(kMessagesChannel, {std::string(key)});
    MessageRecord m;
    Retrieve(isam, kMessagesChannel, m);
    EXPECT_EQ(m.HGT, height) << key;
  }
}

TEST_F(StoreTest, AnUnusableHelpFileIsReportedNotThrown) {
  struct Case {
    const char* what;
    void (*spoil)();
    const char* failure;
  };
  // The spoilers capture nothing, so they convert to plain function pointers. Each leaves a
  // different fault, and the failure text must match in full, the file's name included.
  const Case cases[] = {
      {"missing", [] { fs::remove("Manager.MDB"); }, "Manager.MDB: the file does not exist"},
      {"a text file", [] { std::ofstream("Manager.MDB") << "Help texts go here.\n"; },
       "Manager.MDB: the file is not a database"},
      {"without its group table", [] { RunSql("Manager.MDB", "DROP TABLE \"Group\""); },
       "Manager.MDB: the file holds no table \"Group\""},
      {"without its help index", [] { RunSql("Manager.MDB", "DROP INDEX \"Messages.Mess\""); },
       "Manager.MDB: table \"Messages\" has no index \"Mess\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a fresh copy. After the "missing" case there is nothing to remove,
    // which fs::remove takes without an error.
    fs::remove("Manager.MDB");
    fs::copy_file(PELM_MANAGER_MDB, "Manager.MDB");
    c.spoil();
    // Declared inside the loop, so that no connection from one case is still open when the next
    // replaces the file.
    Isam isam;
    std::string failure;
    EXPECT_FALSE(OpenDatabase(isam, groups, &failure));
    EXPECT_EQ(failure, c.failure);
    // The help file is opened first: no data file is made without it.
    EXPECT_FALSE(fs::exists("Calendar.MDB"));
    EXPECT_FALSE(fs::exists("Names.MDB"));
  }
  EXPECT_FALSE(fs::exists("Manager.MDB-journal"));
}

TEST_F(StoreTest, CalendarAndNamesFailuresAreThrown) {
  // The help file is sound here, so opening gets past it and fails at Names.MDB. That failure
  // arrives as an exception, not as a false result.
  std::ofstream("Names.MDB") << "Smith, John\n";
  Isam isam;
  EXPECT_THROW(OpenDatabase(isam, groups), platform::ProgramError);
}

// An index of a name the program gives one over other fields would give
// the records in another order than the program asks for: the file is
// refused as holding what is not PELM's, and left as it was. An index the
// program does not name, made as the engine makes one, is still taken.
TEST_F(StoreTest, AnIndexOfTheProgramsNameOverOtherFieldsIsRefused) {
  {
    Isam isam;
    ASSERT_TRUE(OpenDatabase(isam, groups));
  }
  struct Case {
    const char* file;
    const char* sql;
    bool refused;
  };
  const Case cases[] = {
      {"Names.MDB", "DROP INDEX \"Names.Alpha\"; CREATE INDEX \"Names.Alpha\" ON \"Names\"(\"ZIP\", isam_seq)", true},
      {"Calendar.MDB", "DROP INDEX \"Time.CalDate\"; CREATE INDEX \"Time.CalDate\" ON \"Time\"(\"DATE\", isam_seq)", true},
      {"Manager.MDB",
       "DROP INDEX \"Messages.Mess\"; CREATE INDEX \"Messages.Mess\" ON \"Messages\"(\"TXT\", isam_seq)", true},
      {"Names.MDB", "CREATE INDEX \"Names.ByCity\" ON \"Names\"(\"CITY\", isam_seq)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::string saved = ReadBytes(c.file);
    RunSql(c.file, c.sql);
    const std::string changed = ReadBytes(c.file);
    Isam isam;
    std::string failure;
    try {
      EXPECT_EQ(OpenDatabase(isam, groups, &failure), !c.refused);
    } catch (const platform::ProgramError& e) {
      failure = e.what();
    }
    EXPECT_EQ(failure, c.refused ? std::string(c.file) + ": the file holds objects that are not PELM's; run pelmutl" : "");
    isam.CloseAll();
    if (c.refused) {
      EXPECT_EQ(ReadBytes(c.file), changed);
    }
    std::ofstream(c.file, std::ios::binary | std::ios::trunc) << saved;
  }
}

// A file that holds another of the program's files' tables instead of its
// own (a copy put in the wrong place) is refused as not PELM's and left as
// it was - the program would otherwise add its own table to it. An empty
// file is a new file, as a missing one is.
TEST_F(StoreTest, AFileOfTheWrongKindIsRefusedAndAnEmptyOneIsNew) {
  {
    Isam isam;
    ASSERT_TRUE(OpenDatabase(isam, groups));
  }
  const std::string calendar = ReadBytes("Calendar.MDB"), names = ReadBytes("Names.MDB");
  auto put = [](const char* file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    bool archive;  // opened by OpenArchive, else by OpenDatabase
    bool refused;
  };
  const Case cases[] = {
      {"Names.MDB as Calendar.MDB", "Calendar.MDB", names, false, true},
      {"Calendar.MDB as Names.MDB", "Names.MDB", calendar, false, true},
      {"Calendar.MDB as Archive.MDB", "Archive.MDB", calendar, true, true},
      {"Names.MDB as Archive.MDB", "Archive.MDB", names, true, false},
      {"an empty Calendar.MDB", "Calendar.MDB", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("Calendar.MDB", calendar);
    put("Names.MDB", names);
    fs::remove("Archive.MDB");
    put(c.file, c.bytes);
    std::string failure;
    {
      Isam isam;
      try {
        ASSERT_TRUE(OpenDatabase(isam, groups));
        if (c.archive) OpenArchive(isam);
      } catch (const platform::ProgramError& e) {
        failure = e.what();
        isam.Abandon();
      }
    }
    if (c.refused) {
      EXPECT_EQ(failure, std::string(c.file) + ": the file holds objects that are not PELM's; run pelmutl");
      EXPECT_EQ(ReadBytes(c.file), c.bytes);
    } else {
      EXPECT_EQ(failure, "");
      EXPECT_FALSE(IndexesIn(c.file).empty()) << "the program's tables and indexes are made";
    }
  }
}

// The shipped Manager.MDB: every help key of the program with its heading
// on line 1 and HGT counting its lines, and the 52 groups in order.
TEST_F(StoreTest, TheGeneratedHelpFileHoldsEveryKeyAndGroup) {
  Isam isam;
  ASSERT_TRUE(OpenDatabase(isam, groups));
  const char* keys[] = {"APPT1", "APPT2", "APPT3", "APPT4", "APPT5", "APPT6", "APPT7", "APPT8",
                        "ROLO1", "ROLO2", "ROLO3", "ROLO4", "ROLO5", "ROLO6", "ROLO7", "ROLO8",
                        "ROLO9", "CALC1", "CALD1", "CALM1", "RPTA1", "RPTA2"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    isam.SeekEqual(kMessagesChannel, {std::string(key)});
    ASSERT_FALSE(isam.AtEnd(kMessagesChannel));
    MessageRecord m;
    Retrieve(isam, kMessagesChannel, m);
    EXPECT_EQ(Trim(m.KEY), key);
    int last_used = 0;
    for (int line = 1; line <= MessageRecord::kLines; ++line) {
      std::string text = m.TXT.substr(static_cast<std::size_t>((line - 1) * MessageRecord::kLineWidth),
                                      MessageRecord::kLineWidth);
      if (!Trim(text).empty()) last_used = line;
    }
    EXPECT_FALSE(Trim(m.TXT.substr(0, MessageRecord::kLineWidth)).empty()) << "no heading";
    EXPECT_GE(m.HGT, 2) << "a heading alone helps nobody";
    EXPECT_EQ(m.HGT, last_used);
  }
  EXPECT_EQ(isam.RecordCount(kGroupChannel), 52);
  for (int n = 1; n <= 52; ++n) {
    EXPECT_EQ(groups[n].NUM, n);
    // Capitals come first: 26 is 'Z', 27 is 'a' and 52 is 'z'.
    EXPECT_EQ(groups[n].TAG, std::string(1, static_cast<char>(n <= 26 ? 'A' + n - 1 : 'a' + n - 27)));
  }
  EXPECT_EQ(Trim(groups[1].DESC), "Family");
}

}  // namespace
}  // namespace pelm::store

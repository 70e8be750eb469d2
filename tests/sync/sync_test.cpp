// The two-way sync, case by case of its table: what each side changed
// since the last sync, and what the other side then holds (sync/book_sync.h).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <iterator>

#include "exchange/exchange.h"
#include "sync/pelm_side.h"
#include "sync/sync_world.h"

namespace pelm {
namespace {

using testing::CardFile;
using testing::EventFile;
using testing::SyncWorld;
using testing::WrittenBytes;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A record made in pelm gets a file named from its UID, in both books; a
// second sync with nothing changed writes nothing at all, neither a file
// nor a page of the database.
TEST(Sync, RecordsMadeInPelmGetAFileEachAndASecondSyncWritesNothing) {
  SyncWorld w;
  w.AddEntry(12, 23, 9, 30, "Dentist");
  w.AddCard("Anna Berger", "Chicago");
  ASSERT_EQ(w.Sync(), 0) << w.err();
  const auto events = SyncWorld::Files(w.calendar());
  const auto cards = SyncWorld::Files(w.contacts());
  ASSERT_EQ(events.size(), 1u) << w.err();
  ASSERT_EQ(cards.size(), 1u) << w.err();
  const std::string uid = *SyncWorld::Uids(w.calendar()).begin();
  EXPECT_EQ(events.begin()->first, uid + ".ics");
  EXPECT_TRUE(Has(events.begin()->second, "SUMMARY:Dentist")) << events.begin()->second;
  EXPECT_TRUE(Has(cards.begin()->second, "FN:Anna Berger"));
  EXPECT_TRUE(Has(w.err(), "calendar/" + uid + ".ics: event \"Dentist\": new in pelm: file written")) << w.err();

  const auto calendar_before = std::filesystem::last_write_time(w.dir() / "Calendar.MDB");
  const long long before = WrittenBytes();
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(WrittenBytes(), before) << w.err();
  EXPECT_EQ(std::filesystem::last_write_time(w.dir() / "Calendar.MDB"), calendar_before);
  EXPECT_TRUE(Has(w.err(), "calendar: nothing changed")) << w.err();
  EXPECT_TRUE(Has(w.err(), "contacts: nothing changed")) << w.err();
  EXPECT_EQ(SyncWorld::Files(w.calendar()), events);
}

// A file new, changed or removed in the folder does the same to pelm's
// records - whatever its SEQUENCE or REV say, which an edit need not raise.
// (Each folder keeps a second file: one that holds none of the files of
// the last sync stops the sync, a case of its own below.)
TEST(Sync, WhatTheFolderChangedPelmChangesToo) {
  SyncWorld w;
  SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch", "20261223T120000"));
  SyncWorld::Put(w.calendar(), "other.ics", EventFile("other-1", "Other", "20261224T080000"));
  SyncWorld::Put(w.contacts(), "tom.vcf", CardFile("tom-1", "Tom Becker", "ADR:;;1 Main St;Springfield;IL;62701;\r\n"));
  SyncWorld::Put(w.contacts(), "ann.vcf", CardFile("ann-1", "Ann Other"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(w.Events(), (std::vector<std::string>{"Lunch", "Other"}));
  ASSERT_EQ(w.Cards().size(), 2u);
  EXPECT_TRUE(Has(w.err(), "lunch.ics: event \"Lunch\": new in the folder: added to pelm")) << w.err();

  SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch with Tom", "20261223T123000"));
  SyncWorld::Put(w.contacts(), "tom.vcf", CardFile("tom-1", "Tom Becker", "ADR:;;9 Oak Ave;Springfield;IL;62701;\r\n"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  ASSERT_EQ(w.Entries().size(), 2u);
  EXPECT_EQ(RTrim(w.Entries()[0].EVENT), "Lunch with Tom");
  EXPECT_EQ(w.Entries()[0].TIME, 12 * 3600 + 30);
  EXPECT_EQ(RTrim(w.Cards()[1].STREET), "9 Oak Ave");  // tom.vcf was read after ann.vcf
  EXPECT_TRUE(Has(w.err(), "lunch.ics: event \"Lunch with Tom\": changed in the folder: updated in pelm")) << w.err();
  // pelm writes nothing back of what it just took.
  EXPECT_EQ(SyncWorld::Files(w.calendar()).size(), 2u);
  EXPECT_TRUE(Has(SyncWorld::Files(w.calendar())["lunch.ics"], "DTSTAMP:20261201T100000Z"));

  std::filesystem::remove(w.calendar() / "lunch.ics");
  std::filesystem::remove(w.contacts() / "tom.vcf");
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(w.Events(), std::vector<std::string>{"Other"});
  ASSERT_EQ(w.Cards().size(), 1u);
  EXPECT_EQ(RTrim(w.Cards()[0].NAME), "Ann Other");
  EXPECT_TRUE(Has(w.err(), "lunch.ics: event \"Lunch with Tom\": removed from the folder: removed from pelm")) << w.err();
  // Nothing pelm knew of it is left: the same file again is new.
  SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch", "20261223T120000"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(w.Entries().size(), 2u) << w.err();
}

// What pelm changed goes to the folder: an edit rewrites the file from its
// own text (SEQUENCE raised, everything else kept), an F10 deletion removes
// it, and housekeeping leaves it where it is, never to come back.
TEST(Sync, WhatPelmChangedTheFolderGets) {
  SyncWorld w;
  SyncWorld::Put(w.calendar(), "lunch.ics",
                 EventFile("lunch-1", "Lunch", "20261223T120000", "ATTENDEE:mailto:tom@example.org\r\n"));
  SyncWorld::Put(w.calendar(), "trip.ics", EventFile("trip-1", "Trip", "20261228T080000"));
  SyncWorld::Put(w.calendar(), "old.ics", EventFile("old-1", "Old", "20261227T080000"));
  SyncWorld::Put(w.contacts(), "tom.vcf", CardFile("tom-1", "Tom Becker", "EMAIL:tom@example.org\r\n"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  ASSERT_EQ(w.Entries().size(), 3u);
  const auto ids = [&] {
    std::map<std::string, engine::RecordId> by;
    w.isam.SetIndex(store::kTimeChannel, "");
    for (w.isam.MoveFirst(store::kTimeChannel); !w.isam.AtEnd(store::kTimeChannel); w.isam.MoveNext(store::kTimeChannel)) {
      store::AppointmentRecord r;
      store::Retrieve(w.isam, store::kTimeChannel, r);
      by[RTrim(r.EVENT)] = w.isam.CurrentRecordId(store::kTimeChannel);
    }
    w.isam.SetIndex(store::kTimeChannel, "CalDate");
    return by;
  }();
  // A sync with nothing changed between: the changes below come after a
  // sync that took pelm's records as the last one left them.
  ASSERT_EQ(w.Sync(), 0) << w.err();
  ASSERT_TRUE(Has(w.err(), "calendar: nothing changed")) << w.err();
  w.ChangeEvent(ids.at("Lunch"), "Lunch at noon");
  w.Remove(Book::kCalendar, ids.at("Trip"), Removal::kDeleted);
  w.Remove(Book::kCalendar, ids.at("Old"), Removal::kHousekeeping);
  w.ChangeCity(1, "Peoria");
  ASSERT_EQ(w.Sync(), 0) << w.err();
  auto files = SyncWorld::Files(w.calendar());
  ASSERT_EQ(files.count("trip.ics"), 0u) << w.err();
  ASSERT_EQ(files.count("old.ics"), 1u) << w.err();
  const std::string& lunch = files["lunch.ics"];
  EXPECT_TRUE(Has(lunch, "SUMMARY:Lunch at noon")) << lunch;
  EXPECT_TRUE(Has(lunch, "ATTENDEE:mailto:tom@example.org")) << lunch;
  EXPECT_TRUE(Has(lunch, "SEQUENCE:1")) << lunch;
  EXPECT_TRUE(Has(SyncWorld::Files(w.contacts())["tom.vcf"], "EMAIL:tom@example.org"));
  EXPECT_TRUE(Has(SyncWorld::Files(w.contacts())["tom.vcf"], "Peoria"));
  EXPECT_TRUE(Has(w.err(), "lunch.ics: event \"Lunch at noon\": changed in pelm: file written")) << w.err();
  EXPECT_TRUE(Has(w.err(), "trip.ics: event \"Trip\": deleted in pelm: file removed")) << w.err();

  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(w.Events(), std::vector<std::string>{"Lunch at noon"}) << w.err();
  EXPECT_TRUE(Has(w.err(), "calendar: nothing changed")) << w.err();
  EXPECT_EQ(SyncWorld::Files(w.calendar()), files);
}

// The record id of the entry whose event is `event`.
engine::RecordId EntryId(SyncWorld& w, const std::string& event) {
  w.isam.SetIndex(store::kTimeChannel, "");
  engine::RecordId found = 0;
  for (w.isam.MoveFirst(store::kTimeChannel); !w.isam.AtEnd(store::kTimeChannel); w.isam.MoveNext(store::kTimeChannel)) {
    store::AppointmentRecord r;
    store::Retrieve(w.isam, store::kTimeChannel, r);
    if (RTrim(r.EVENT) == event) found = w.isam.CurrentRecordId(store::kTimeChannel);
  }
  w.isam.SetIndex(store::kTimeChannel, "CalDate");
  return found;
}

// Changed on both sides: pelm's record stays, the file stays, the conflict
// is told at every sync until a side is taken; then that side's version is
// on both.
TEST(Sync, AChangeOnBothSidesIsAConflictUntilASideIsTaken) {
  struct Case {
    exchange::Prefer prefer;
    const char* in_pelm;    // the event in pelm afterwards
    const char* in_folder;  // the SUMMARY in the file afterwards
  };
  for (const Case& c : {Case{exchange::Prefer::kFile, "Lunch (phone)", "Lunch (phone)"},
                        Case{exchange::Prefer::kPelm, "Lunch (pelm)", "Lunch (pelm)"}}) {
    SyncWorld w;
    SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch", "20261223T120000"));
    ASSERT_EQ(w.Sync(), 0) << w.err();
    w.ChangeEvent(EntryId(w, "Lunch"), "Lunch (pelm)");
    const std::string phone = EventFile("lunch-1", "Lunch (phone)", "20261223T120000");
    SyncWorld::Put(w.calendar(), "lunch.ics", phone);
    for (int sync = 0; sync < 2; ++sync) {
      ASSERT_EQ(w.Sync(), 0) << w.err();
      EXPECT_TRUE(Has(w.err(), "lunch.ics: event \"Lunch (phone)\": conflict: changed in pelm and in the folder")) << w.err();
      EXPECT_TRUE(Has(w.err(), "1 conflict")) << w.err();
      EXPECT_EQ(w.Events(), std::vector<std::string>{"Lunch (pelm)"});
      EXPECT_EQ(SyncWorld::Files(w.calendar())["lunch.ics"], phone);
    }
    ASSERT_EQ(w.Sync([&](sync::Request& r) { r.prefer = c.prefer; }), 0) << w.err();
    EXPECT_TRUE(Has(w.err(), "conflict resolved")) << w.err();
    EXPECT_EQ(w.Events(), std::vector<std::string>{c.in_pelm});
    EXPECT_TRUE(Has(SyncWorld::Files(w.calendar())["lunch.ics"], std::string("SUMMARY:") + c.in_folder));
    ASSERT_EQ(w.Sync(), 0) << w.err();
    EXPECT_TRUE(Has(w.err(), "calendar: nothing changed")) << w.err();
  }
}

// A removal on one side meets a change on the other: the change wins, and
// nothing is lost.
TEST(Sync, ARemovalGivesWayToAChangeOnTheOtherSide) {
  SyncWorld w;
  SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch", "20261223T120000"));
  SyncWorld::Put(w.calendar(), "trip.ics", EventFile("trip-1", "Trip", "20261228T080000"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  // Removed from the folder, changed in pelm: written again.
  std::filesystem::remove(w.calendar() / "lunch.ics");
  w.ChangeEvent(EntryId(w, "Lunch"), "Lunch, moved");
  // Deleted in pelm, changed in the folder: back in pelm.
  w.Remove(Book::kCalendar, EntryId(w, "Trip"), Removal::kDeleted);
  SyncWorld::Put(w.calendar(), "trip.ics", EventFile("trip-1", "Trip to Peoria", "20261228T080000"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_TRUE(Has(SyncWorld::Files(w.calendar())["lunch.ics"], "SUMMARY:Lunch\\, moved")) << w.err();
  EXPECT_TRUE(Has(w.err(), "lunch.ics: event \"Lunch, moved\": removed from the folder, but changed in pelm: written again"))
      << w.err();
  EXPECT_TRUE(Has(w.err(), "trip.ics: event \"Trip to Peoria\": deleted in pelm, but changed in the folder: brought back"))
      << w.err();
  EXPECT_EQ(w.Events(), (std::vector<std::string>{"Lunch, moved", "Trip to Peoria"}));
}

// A file pelm cannot read and a link are told and left alone: never read
// into pelm, written, followed or removed, whatever pelm does with the
// records they held.
TEST(Sync, UnreadableFilesAndLinksAreLeftAlone) {
  SyncWorld w;
  SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch", "20261223T120000"));
  SyncWorld::Put(w.calendar(), "keep.ics", EventFile("keep-1", "Keep", "20261224T120000"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  const std::string broken = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:Half\r\n";
  SyncWorld::Put(w.calendar(), "lunch.ics", broken);
  SyncWorld::Put(w.calendar(), "new-broken.ics", "not a calendar\r\n");
  // Named and filled to move a terminal's cursor: told in characters only.
  SyncWorld::Put(w.calendar(), "two\nlines\x1B[2J.ics", "\x1B]0;title\x07\r\n");
  std::filesystem::create_directory(w.calendar() / "folder.ics");
  const std::filesystem::path elsewhere = w.dir() / "elsewhere.ics";
  SyncWorld::Put(w.dir(), "elsewhere.ics", EventFile("linked-1", "Linked", "20261225T120000"));
  std::filesystem::create_symlink(elsewhere, w.calendar() / "linked.ics");
  w.ChangeEvent(EntryId(w, "Lunch"), "Lunch, changed in pelm");
  for (int sync = 0; sync < 2; ++sync) {
    ASSERT_EQ(w.Sync(), 0) << w.err();
    // Why, the first time; at every sync after, until the file changes.
    EXPECT_TRUE(Has(w.err(), sync == 0 ? "lunch.ics: cannot be read (line 3: the file ends inside the VEVENT"
                                       : "lunch.ics: cannot be read; left alone"))
        << w.err();
    EXPECT_TRUE(Has(w.err(), "new-broken.ics: cannot be read")) << w.err();
    EXPECT_TRUE(Has(w.err(), "two\\x0Alines\\x1B[2J.ics: cannot be read")) << w.err();
    EXPECT_EQ(w.err().find('\x1B'), std::string::npos) << w.err();
    EXPECT_TRUE(Has(w.err(), "folder.ics: not a regular file; left alone")) << w.err();
    EXPECT_TRUE(Has(w.err(), "linked.ics: a symbolic link; left alone")) << w.err();
    EXPECT_EQ(SyncWorld::Files(w.calendar())["lunch.ics"], broken);
    EXPECT_EQ(SyncWorld::Files(w.calendar())["new-broken.ics"], "not a calendar\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(w.calendar() / "linked.ics"));
    EXPECT_EQ(w.Events(), (std::vector<std::string>{"Keep", "Lunch, changed in pelm"}));
  }
  // Mended, it is read again: both sides changed.
  SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch, mended", "20261223T120000"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_TRUE(Has(w.err(), "lunch.ics: event \"Lunch, mended\": conflict")) << w.err();
}

// A repeating event is one file: an occurrence changed in pelm goes into it
// as an override, one deleted as an EXDATE, each once.
TEST(Sync, ASeriesIsOneFileWithPelmsChangesAsOverridesAndExdates) {
  SyncWorld w;
  SyncWorld::Put(w.calendar(), "standup.ics",
                 EventFile("standup-1", "Stand-up", "20261228T090000", "RRULE:FREQ=WEEKLY;COUNT=6\r\n"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  ASSERT_EQ(w.Entries().size(), 6u);
  std::vector<engine::RecordId> ids;
  for (std::size_t i = 1; i <= 6; ++i) ids.push_back(static_cast<engine::RecordId>(i));
  w.ChangeEvent(ids[1], "Stand-up, long one");
  w.Remove(Book::kCalendar, ids[2], Removal::kDeleted);
  ASSERT_EQ(w.Sync(), 0) << w.err();
  const auto files = SyncWorld::Files(w.calendar());
  ASSERT_EQ(files.size(), 1u);
  const std::string& text = files.begin()->second;
  EXPECT_TRUE(Has(text, "RRULE:FREQ=WEEKLY;COUNT=6")) << text;
  EXPECT_TRUE(Has(text, "RECURRENCE-ID:20270104T090000")) << text;
  EXPECT_TRUE(Has(text, "SUMMARY:Stand-up\\, long one")) << text;
  EXPECT_TRUE(Has(text, "EXDATE:20270111T090000")) << text;
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_TRUE(Has(w.err(), "calendar: nothing changed")) << w.err();
  // Another change in pelm keeps the EXDATE once.
  w.ChangeEvent(ids[3], "Stand-up, short one");
  ASSERT_EQ(w.Sync(), 0) << w.err();
  const std::string again = SyncWorld::Files(w.calendar()).begin()->second;
  EXPECT_EQ(again.find("EXDATE"), again.rfind("EXDATE")) << again;
  EXPECT_TRUE(Has(again, "SUMMARY:Stand-up\\, short one")) << again;
}

std::filesystem::path Lossless(const std::string& name) {
  return std::filesystem::path(PELM_EXCHANGE_FIXTURES) / "lossless" / name;
}

// The items of a file of several, laid out one a file as a vdir folder
// keeps them (what vdirsyncer would have put there): each component block
// with the calendar's time zones.
void LayOut(const std::filesystem::path& file, const std::filesystem::path& folder, bool calendar) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  std::istringstream split(text);
  for (std::string line; std::getline(split, line);) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::string zones;
  std::map<std::string, std::string> items;  // by UID
  std::string block, uid;
  int depth = 0, n = 0;
  const std::string stem = file.stem().string();
  for (const std::string& line : lines) {
    const bool begins = line.rfind("BEGIN:", 0) == 0, ends = line.rfind("END:", 0) == 0;
    if (begins && line == "BEGIN:VCALENDAR") continue;
    if (ends && line == "END:VCALENDAR") continue;
    if (depth == 0 && !begins) continue;
    block += line + "\r\n";
    if (line.rfind("UID:", 0) == 0 && depth == 1) uid = line.substr(4);
    depth += begins ? 1 : ends ? -1 : 0;
    if (depth == 0) {
      if (block.rfind("BEGIN:VTIMEZONE", 0) == 0) {
        zones += block;
      } else {
        items[uid.empty() ? stem + "-" + std::to_string(++n) : uid] += block;
      }
      block.clear();
      uid.clear();
    }
  }
  for (const auto& [key, body] : items) {
    std::string name = key;
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    SyncWorld::Put(folder, name + (calendar ? ".ics" : ".vcf"),
                   calendar ? "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//vdir//EN\r\n" + zones + body + "END:VCALENDAR\r\n"
                            : body);
  }
}

// The first sync of folders that hold what an --import already stored, and
// what an export gave out of records made in pelm: each file is paired
// with its records - nothing is stored again, and no record gets a second
// file - and where the two differ, the kept component is the base.
TEST(Sync, TheFirstSyncPairsWhatTheFoldersHoldAlready) {
  SyncWorld w;
  const char* calendars[] = {"web-weekly-series.ics", "location-attendees.ics", "three-day-trip.ics"};
  const char* cards[] = {"phone-3.0.vcf", "outlook-2.1.vcf", "cyrillic-no-uid.vcf"};
  {
    exchange::Exchange x{w.isam, w.groups, w.clock};
    std::ostringstream err;
    for (const char* f : calendars) ASSERT_EQ(exchange::ImportFile(x, Lossless(f), err), 0) << err.str();
    for (const char* f : cards) ASSERT_EQ(exchange::ImportFile(x, Lossless(f), err), 0) << err.str();
  }
  const engine::RecordId made = w.AddEntry(12, 30, 15, 0, "Made in pelm");
  const engine::RecordId card = w.AddCard("Made Inpelm");
  // A component without a UID, equal to a record typed in pelm.
  w.AddEntry(12, 23, 9, 30, "Typed");
  SyncWorld::Put(w.calendar(), "typed.ics",
                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\nBEGIN:VEVENT\r\nDTSTART:20261223T093000\r\n"
                 "SUMMARY:Typed\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  // What an export of the records made in pelm wrote, laid out by hand.
  std::ostringstream events, people, err;
  exchange::Exchange x{w.isam, w.groups, w.clock};
  ASSERT_EQ(exchange::ExportCalendar(x, events, err), 0);
  ASSERT_EQ(exchange::ExportCards(x, people, err), 0);
  SyncWorld::Put(w.dir(), "export.ics", events.str());
  SyncWorld::Put(w.dir(), "export.vcf", people.str());
  for (const char* f : calendars) LayOut(Lossless(f), w.calendar(), true);
  for (const char* f : cards) LayOut(Lossless(f), w.contacts(), false);
  LayOut(w.dir() / "export.ics", w.tasks(), true);
  LayOut(w.dir() / "export.vcf", w.tasks(), false);
  for (const auto& [name, text] : SyncWorld::Files(w.tasks())) {
    if (Has(text, "Made in pelm")) SyncWorld::Put(w.calendar(), name, text);
    if (Has(text, "Made Inpelm")) SyncWorld::Put(w.contacts(), name, text);
  }
  const auto entries = w.Entries();
  const auto folder = SyncWorld::Files(w.calendar());
  const auto contacts = SyncWorld::Files(w.contacts());

  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(w.Entries().size(), entries.size()) << w.err();
  EXPECT_EQ(w.Cards().size(), 4u) << w.err();
  EXPECT_EQ(SyncWorld::Files(w.calendar()), folder) << w.err();
  EXPECT_EQ(SyncWorld::Files(w.contacts()), contacts) << w.err();
  EXPECT_TRUE(Has(w.err(), "calendar: nothing changed")) << w.err();

  // From then on each file is its records' own.
  w.ChangeEvent(made, "Made in pelm, then changed");
  w.ChangeCity(card, "Joliet");
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(SyncWorld::Files(w.calendar()).size(), folder.size());
  EXPECT_NE(SyncWorld::FileWith(w.calendar(), "Made in pelm\\, then changed"), "") << w.err();
  EXPECT_NE(SyncWorld::FileWith(w.contacts(), "Joliet"), "") << w.err();
}

// A record changed in pelm after an --import, the folder holding the
// component as it was imported: pelm's change goes to the file. The folder
// holding a newer one instead: the folder's version comes in.
TEST(Sync, APairedFileIsComparedWithTheKeptComponentAsTheBase) {
  SyncWorld w;
  SyncWorld::Put(w.dir(), "in.ics", EventFile("lunch-1", "Lunch", "20261223T120000") );
  SyncWorld::Put(w.dir(), "in2.ics", EventFile("trip-1", "Trip", "20261228T080000"));
  exchange::Exchange x{w.isam, w.groups, w.clock};
  std::ostringstream err;
  ASSERT_EQ(exchange::ImportFile(x, w.dir() / "in.ics", err), 0);
  ASSERT_EQ(exchange::ImportFile(x, w.dir() / "in2.ics", err), 0);
  w.ChangeEvent(EntryId(w, "Lunch"), "Lunch in pelm");
  SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch", "20261223T120000"));
  SyncWorld::Put(w.calendar(), "trip.ics", EventFile("trip-1", "Trip by train", "20261228T080000"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_TRUE(Has(SyncWorld::Files(w.calendar())["lunch.ics"], "SUMMARY:Lunch in pelm")) << w.err();
  EXPECT_EQ(w.Events(), (std::vector<std::string>{"Lunch in pelm", "Trip by train"})) << w.err();
  EXPECT_EQ(SyncWorld::Files(w.calendar()).size(), 2u);
}

// A first sync of folders of new files - beside records an --import kept
// of some of them, or into a book that keeps nothing yet - leaves the next
// sync nothing to do: it writes no file and no byte of the database.
TEST(Sync, AFirstSyncLeavesTheNextNothingToDo) {
  for (const int imported : {0, 30}) {
    SCOPED_TRACE(imported);
    SyncWorld w;
    if (imported > 0) {
      std::string events;
      for (int i = 0; i < imported; ++i) {
        const std::string file = EventFile("held-" + std::to_string(i), "Held " + std::to_string(i), "20261229T080000");
        events += file.substr(file.find("BEGIN:VEVENT"), file.find("END:VCALENDAR") - file.find("BEGIN:VEVENT"));
      }
      SyncWorld::Put(w.dir(), "held.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n");
      exchange::Exchange x{w.isam, w.groups, w.clock};
      std::ostringstream err;
      ASSERT_EQ(exchange::ImportFile(x, w.dir() / "held.ics", err), 0) << err.str();
      // Paired among the new files, one of them changed in the folder.
      SyncWorld::Put(w.calendar(), "b-held.ics", EventFile("held-3", "Held 3", "20261229T080000"));
      SyncWorld::Put(w.calendar(), "d-held.ics", EventFile("held-4", "Held 4, changed", "20261229T080000"));
    }
    for (int i = 0; i < 5; ++i) {
      SyncWorld::Put(w.calendar(), std::string(1, "acegi"[i]) + "-new.ics",
                     EventFile("new-" + std::to_string(i), "New " + std::to_string(i), "20261230T100000"));
      SyncWorld::Put(w.contacts(), std::to_string(i) + ".vcf",
                     CardFile("card-" + std::to_string(i), "Card " + std::to_string(i)));
    }
    SyncWorld::Put(w.calendar(), "f-series.ics",
                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:series-1\r\nDTSTART:20261228T090000\r\n"
                   "SUMMARY:Weekly\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:series-1\r\n"
                   "RECURRENCE-ID:20270104T090000\r\nDTSTART:20270104T100000\r\nSUMMARY:Weekly, later\r\n"
                   "END:VEVENT\r\nEND:VCALENDAR\r\n");
    SyncWorld::Put(w.calendar(), "h-todo.ics",
                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:todo-1\r\nSUMMARY:Call\r\n"
                   "DUE;VALUE=DATE:20261231\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    SyncWorld::Put(w.calendar(), "j-no-uid.ics",
                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART:20261231T110000\r\n"
                   "SUMMARY:Without a UID\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    SyncWorld::Put(w.calendar(), "k-double.ics", EventFile("new-2", "New 2, twice", "20261230T100000"));
    ASSERT_EQ(w.Sync(), 0) << w.err();
    EXPECT_TRUE(Has(w.err(), "k-double.ics: holds the UID of e-new.ics; left alone")) << w.err();
    const auto calendar = SyncWorld::Files(w.calendar());
    const auto contacts = SyncWorld::Files(w.contacts());
    const long long before = WrittenBytes();
    ASSERT_EQ(w.Sync(), 0) << w.err();
    EXPECT_EQ(WrittenBytes(), before) << w.err();
    EXPECT_TRUE(Has(w.err(), "calendar: 0 added, 0 updated, 0 removed in pelm; 0 files written, 0 removed; "
                             "1 file left alone"))
        << w.err();
    EXPECT_TRUE(Has(w.err(), "contacts: nothing changed")) << w.err();
    EXPECT_EQ(SyncWorld::Files(w.calendar()), calendar);
    EXPECT_EQ(SyncWorld::Files(w.contacts()), contacts);
    // The to-do carried forward, as pelm carries one: its file, the base of
    // its records, needs nothing of it.
    w.Change<store::AppointmentRecord>(store::kTimeChannel, EntryId(w, "Call"), [](store::AppointmentRecord& r) {
      r.DATE += 2;
      r.LEAD = r.DATE;
    });
    ASSERT_EQ(w.Sync(), 0) << w.err();
    EXPECT_TRUE(Has(w.err(), "0 files written")) << w.err();
    EXPECT_EQ(SyncWorld::Files(w.calendar()), calendar);
  }
}

// What pelm holds of many kept components, taken in one walk, is what a
// lookup of each tells: records there, deleted with F10, removed by
// housekeeping, occurrences of a series; and nothing of the others.
TEST(Sync, TheWalkOfManyComponentsTellsWhatALookupOfEachTells) {
  SyncWorld w;
  SyncWorld::Put(w.calendar(), "standup.ics",
                 EventFile("standup-1", "Stand-up", "20261228T090000", "RRULE:FREQ=WEEKLY;COUNT=4\r\n"));
  for (const char* name : {"lunch", "trip", "old", "other"}) {
    SyncWorld::Put(w.calendar(), std::string(name) + ".ics",
                   EventFile(std::string(name) + "-1", name, "20261229T120000", "X-PELM-KIND:T\r\n"));
  }
  ASSERT_EQ(w.Sync(), 0) << w.err();
  w.Remove(Book::kCalendar, EntryId(w, "trip"), Removal::kDeleted);
  w.Remove(Book::kCalendar, EntryId(w, "old"), Removal::kHousekeeping);
  // Two occurrences of the stand-up, the last and the one before.
  w.Remove(Book::kCalendar, EntryId(w, "Stand-up"), Removal::kDeleted);
  w.Remove(Book::kCalendar, EntryId(w, "Stand-up"), Removal::kHousekeeping);
  const BookChannels& c = ChannelsOf(Book::kCalendar);
  std::unordered_set<engine::RecordId> originals;
  w.isam.SetIndex(c.originals, "");
  for (w.isam.MoveFirst(c.originals); !w.isam.AtEnd(c.originals); w.isam.MoveNext(c.originals)) {
    originals.insert(w.isam.CurrentRecordId(c.originals));
  }
  ASSERT_EQ(originals.size(), 5u);
  const engine::RecordId left_out = *originals.begin();
  originals.erase(left_out);
  const auto walked = sync::HeldOfEach(w.isam, Book::kCalendar, originals);
  EXPECT_EQ(walked.size(), originals.size());
  EXPECT_EQ(walked.count(left_out), 0u);
  for (const engine::RecordId original : originals) {
    SCOPED_TRACE(original);
    const sync::Held one = sync::HeldOf(w.isam, Book::kCalendar, original);
    ASSERT_EQ(walked.count(original), 1u);
    const sync::Held& each = walked.at(original);
    EXPECT_EQ(each.Digest(), one.Digest());
    EXPECT_EQ(std::make_tuple(each.live, each.deleted, each.housekept, each.series, each.kind),
              std::make_tuple(one.live, one.deleted, one.housekept, one.series, one.kind));
  }
}

// A folder emptied, renamed, or with another collection put in its place:
// nothing is deleted, in pelm or in any folder. Only --force-delete takes
// the files of an emptied folder for removed.
TEST(Sync, AFolderThatHoldsNoneOfItsFilesIsNeverTakenForRemovals) {
  SyncWorld w;
  w.AddEntry(12, 23, 9, 30, "Dentist");
  w.AddEntry(12, 24, 9, 30, "Barber");
  ASSERT_EQ(w.Sync(), 0) << w.err();
  ASSERT_EQ(SyncWorld::Files(w.calendar()).size(), 2u);

  // Emptied (or a disk that is not mounted, an empty folder in its place).
  const std::filesystem::path kept = w.dir() / "kept";
  std::filesystem::rename(w.calendar(), kept);
  std::filesystem::create_directory(w.calendar());
  ASSERT_EQ(w.Sync(), 1) << w.err();
  EXPECT_TRUE(Has(w.err(), "calendar: holds none of the 2 files the last sync left in it")) << w.err();
  EXPECT_TRUE(SyncWorld::Files(w.calendar()).empty());
  EXPECT_EQ(w.Entries().size(), 2u);

  // Another collection in its place.
  SyncWorld::Put(w.calendar(), "theirs.ics", EventFile("theirs-1", "Theirs", "20261225T100000"));
  ASSERT_EQ(w.Sync(), 1) << w.err();
  EXPECT_EQ(w.Entries().size(), 2u);
  EXPECT_EQ(SyncWorld::Files(w.calendar()).size(), 1u);

  // The folder renamed, and synced under its new name: a first sync that
  // pairs every file, and takes the new one.
  std::filesystem::remove_all(w.calendar());
  SyncWorld::Put(kept, "theirs.ics", EventFile("theirs-1", "Theirs", "20261225T100000"));
  ASSERT_EQ(w.Sync([&](sync::Request& r) { r.calendar.path = kept.string(); }), 0) << w.err();
  EXPECT_EQ(w.Events(), (std::vector<std::string>{"Dentist", "Barber", "Theirs"}));
  EXPECT_EQ(SyncWorld::Files(kept).size(), 3u) << w.err();

  // Emptied indeed, and said so.
  for (const auto& [name, text] : SyncWorld::Files(kept)) std::filesystem::remove(kept / name);
  ASSERT_EQ(w.Sync([&](sync::Request& r) { r.calendar.path = kept.string(); }), 1);
  EXPECT_EQ(w.Entries().size(), 3u);
  ASSERT_EQ(w.Sync([&](sync::Request& r) {
              r.calendar.path = kept.string();
              r.force_delete = true;
            }),
            0)
      << w.err();
  EXPECT_TRUE(w.Entries().empty()) << w.err();
}

// Two copies of one data directory, each synced to a folder of its own: the
// records made in each after the copy have UIDs of their own, random ones.
TEST(Sync, CopiesOfADataDirectoryGiveTheirNewRecordsUidsOfTheirOwn) {
  SyncWorld w;
  w.AddEntry(12, 23, 9, 30, "Before the copy");
  w.AddCard("Before Copy");
  ASSERT_EQ(w.Sync(), 0) << w.err();
  w.isam.CloseAll();
  const std::filesystem::path copy = w.dir() / "copy";
  std::filesystem::create_directories(copy / "calendar");
  std::filesystem::create_directories(copy / "contacts");
  for (const char* f : {"Calendar.MDB", "Names.MDB", "Manager.MDB"}) std::filesystem::copy_file(w.dir() / f, copy / f);
  for (const std::filesystem::path& dir : {w.dir(), copy}) {
    std::filesystem::current_path(dir);
    SyncWorld::Put(dir / "calendar", "keep.ics", EventFile("keep-1", "Keep", "20261224T080000"));
    engine::Isam isam;
    store::GroupTable groups{};
    std::string failure;
    ASSERT_TRUE(exchange::OpenExchange(isam, groups, "Manager.MDB", failure)) << failure;
    store::AppointmentRecord r;
    r.DATE = r.LEAD = SerialOf(2026, 12, 29);
    r.EVENT = Pad("After the copy", 50);
    ASSERT_EQ(CommitNewAppointment(isam, r), kCommitted);
    store::NameRecord card;
    card.NAME = Pad("After Copy", 35);
    ASSERT_EQ(CommitNewCard(isam, card), CardCommit::kSaved);
    isam.CloseAll();
    sync::Request request;
    request.calendar = {(dir / "calendar").string(), "--calendar-folder"};
    request.contacts = {(dir / "contacts").string(), "--contacts-folder"};
    std::ostringstream err;
    ASSERT_EQ(sync::RunSync(request, w.clock, err), 0) << err.str();
  }
  std::filesystem::current_path(w.dir());
  for (const char* folder : {"calendar", "contacts"}) {
    const std::set<std::string> a = SyncWorld::Uids(w.dir() / folder), b = SyncWorld::Uids(copy / folder);
    std::vector<std::string> shared;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(shared));
    // The record made before the copy, and the file put in both.
    EXPECT_EQ(shared.size(), std::string(folder) == "calendar" ? 2u : 1u) << folder;
    EXPECT_EQ(a.size(), shared.size() + 1) << folder;
  }
}

// When the spreading window has moved since the last sync, the
// occurrences that entered it are added - and nothing else is written, in
// the folder or in pelm.
TEST(Sync, AMovedWindowAddsTheOccurrencesThatEnteredItAndWritesNoFile) {
  SyncWorld w;
  SyncWorld::Put(w.calendar(), "monthly.ics",
                 EventFile("monthly-1", "Rent", "20250101T090000", "RRULE:FREQ=MONTHLY;BYMONTHDAY=1\r\n"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  const std::size_t before = w.Entries().size();
  const auto files = SyncWorld::Files(w.calendar());
  w.clock.Set({2027, 3, 2, 9, 0, 0});  // the window now ends on 2 March 2029, not 22 December 2028
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(w.Entries().size(), before + 3) << w.err();  // 1 January, February, March 2029
  EXPECT_EQ(SyncWorld::Files(w.calendar()), files);
  EXPECT_TRUE(Has(w.err(), "calendar: nothing changed")) << w.err();
  const long long written = WrittenBytes();
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(WrittenBytes(), written);
}

// A to-do goes to the to-dos' own folder when one is given, an event to
// the calendar's; without one both go to the calendar's.
TEST(Sync, ToDosGoToAFolderOfTheirOwnWhereOneIsGiven) {
  SyncWorld w;
  w.AddEntry(12, 23, 9, 30, "Dentist");
  w.AddEntry(12, 23, 0, 0, "Buy stamps", 'A');
  ASSERT_EQ(w.Sync([&](sync::Request& r) { r.tasks = {w.tasks().string(), "--tasks-folder"}; }), 0) << w.err();
  ASSERT_EQ(SyncWorld::Files(w.calendar()).size(), 1u);
  ASSERT_EQ(SyncWorld::Files(w.tasks()).size(), 1u);
  EXPECT_TRUE(Has(SyncWorld::Files(w.tasks()).begin()->second, "BEGIN:VTODO"));
  EXPECT_TRUE(Has(SyncWorld::Files(w.calendar()).begin()->second, "SUMMARY:Dentist"));
  // The calendar's folder alone: the to-do stays the to-dos' folder's.
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(SyncWorld::Files(w.calendar()).size(), 1u) << w.err();

  SyncWorld fresh;
  fresh.AddEntry(12, 23, 0, 0, "Buy stamps", 'A');
  ASSERT_EQ(fresh.Sync(), 0) << fresh.err();
  EXPECT_TRUE(Has(SyncWorld::Files(fresh.calendar()).begin()->second, "BEGIN:VTODO"));
}

// The folder's own chores: a file renamed in the folder goes on under its
// new name, a second file of one UID is left alone, what a cut-off write
// of pelm's left is removed (and nothing else of the kind), and a folder
// another sync holds is "try again later".
TEST(Sync, FilesRenamedDoubledOrLeftByACutOffWrite) {
  SyncWorld w;
  SyncWorld::Put(w.calendar(), "lunch.ics", EventFile("lunch-1", "Lunch", "20261223T120000"));
  SyncWorld::Put(w.calendar(), "keep.ics", EventFile("keep-1", "Keep", "20261224T120000"));
  ASSERT_EQ(w.Sync(), 0) << w.err();
  std::filesystem::rename(w.calendar() / "lunch.ics", w.calendar() / "renamed.ics");
  SyncWorld::Put(w.calendar(), "double.ics", EventFile("keep-1", "Keep, twice", "20261224T120000"));
  SyncWorld::Put(w.calendar(), ".pelm-sync-a1B2c3", "cut off");
  SyncWorld::Put(w.calendar(), ".pelm-sync-other", "not pelm's");
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_EQ(w.Events(), (std::vector<std::string>{"Keep", "Lunch"})) << w.err();
  EXPECT_TRUE(Has(w.err(), "double.ics: holds the UID of keep.ics; left alone")) << w.err();
  EXPECT_FALSE(std::filesystem::exists(w.calendar() / ".pelm-sync-a1B2c3"));
  EXPECT_TRUE(std::filesystem::exists(w.calendar() / ".pelm-sync-other"));
  w.ChangeEvent(EntryId(w, "Lunch"), "Lunch, renamed");
  ASSERT_EQ(w.Sync(), 0) << w.err();
  EXPECT_TRUE(Has(SyncWorld::Files(w.calendar())["renamed.ics"], "Lunch\\, renamed")) << w.err();
  EXPECT_EQ(SyncWorld::Files(w.calendar()).size(), 3u);

  const int held = ::open(w.calendar().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_EQ(w.Sync(), sync::kTryAgainLater);
  EXPECT_TRUE(Has(w.err(), "the folder is being synced by another program")) << w.err();
  ::close(held);
}

// A named folder that does not exist is refused, never made.
TEST(Sync, AFolderThatIsNotThereIsRefusedAndNotMade) {
  SyncWorld w;
  const std::filesystem::path none = w.dir() / "none";
  EXPECT_EQ(w.Sync([&](sync::Request& r) { r.contacts = {none.string(), "PELM_CONTACTS_FOLDER"}; }), 1);
  EXPECT_TRUE(Has(w.err(), "none: the folder does not exist (PELM_CONTACTS_FOLDER)")) << w.err();
  EXPECT_FALSE(std::filesystem::exists(none));
}

}  // namespace
}  // namespace pelm

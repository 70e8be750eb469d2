// A round trip through pelm gives back every property of every component
// the user did not change; what the user changed goes out in the other
// program's terms, and nothing else changes. A newer version in a file
// updates, a change on both sides is a conflict that keeps both, and the
// kinds of removal in pelm are told apart. Files in the shape of real
// programs' (fixtures/lossless), compared property by property by
// compare_components.py.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "exchange/exchange_world.h"
#include "exchange/run_command.h"
#include "model/dates.h"
#include "model/record_identity.h"
#include "model/text.h"

namespace pelm {
namespace {

using store::AppointmentRecord;
using store::NameRecord;
using testing::ExchangeWorld;
using testing::Fixture;
using testing::Quoted;
using testing::ReadWhole;
using testing::RunCommand;
using testing::WriteWhole;

std::filesystem::path Lossless(const std::string& name) { return Fixture("lossless/" + name); }

// What compare_components.py says of ORIGINAL and EXPORTED (its lines, and
// its status in `status`).
std::string Compare(const std::filesystem::path& original, const std::string& exported, const std::string& args,
                    int& status, const std::filesystem::path& dir) {
  // The export always lands in the same file under `dir`, so each call replaces the one before.
  // `args` goes into the shell line unquoted, so that it splits into several arguments; a key with
  // blanks in it must come already quoted, as the ORG case of outlook-2.1.vcf does. The closing
  // 2>&1 puts a Python traceback into the returned text, where the failure messages show it.
  const std::filesystem::path out = dir / "exported";
  WriteWhole(out, exported);
  const std::string comparer = std::filesystem::path(PELM_EXCHANGE_FIXTURES).parent_path() / "compare_components.py";
  return RunCommand("/usr/bin/python3 " + comparer + " " + Quoted(original) + " " + Quoted(out) + " " + args + " 2>&1",
                    status);
}

// The length is tested first because size() is unsigned: for a name of three letters the
// subtraction would wrap round and substr would throw. The match is on lower-case letters only.
bool IsCards(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".vcf"; }

std::string Export(ExchangeWorld& w, const std::string& name) {
  return IsCards(name) ? w.ExportCards() : w.ExportCalendar();
}

// The record of `channel` whose id is `id`, changed by `change`.
template <class R>
void Change(ExchangeWorld& w, int channel, engine::RecordId id, const std::function<void(R&)>& change) {
  // Moving to the record comes first, because Retrieve and Update name only the channel, not the
  // id. The whole record is read, changed and written back, so the fields `change` leaves alone
  // keep their values. R has to be the record type of `channel`. A failed ASSERT here leaves this
  // function but not the test that called it.
  w.isam.MoveToRecord(channel, id);
  ASSERT_FALSE(w.isam.AtEnd(channel));
  R r;
  store::Retrieve(w.isam, channel, r);
  change(r);
  store::Update(w.isam, channel, r);
}

TEST(Lossless, EveryFixtureComesBackWhole) {
  // Each file gets a world of its own, so no record or kept original of one fixture can meet
  // another's. With no arguments for the comparer, any difference it reports through its status
  // fails the test, and the text it printed says which.
  for (const char* name : {"phone-3.0.vcf", "outlook-2.1.vcf", "ios-crcrlf.vcf", "gmail-one-blob.vcf", "birthday-4.0.vcf",
                           "cyrillic-no-uid.vcf", "chinese-no-uid.vcf", "phones-international.vcf",
                           "web-weekly-series.ics", "thunderbird-mozilla-tzid.ics", "outlook-windows-zone.ics",
                           "three-day-trip.ics", "location-attendees.ics", "ios-crcrlf.ics"}) {
    ExchangeWorld w;
    ASSERT_EQ(w.Import(Lossless(name)), 0) << name << "\n" << w.err();
    int status = 0;
    const std::string said = Compare(Lossless(name), Export(w, name), "", status, w.dir());
    EXPECT_EQ(status, 0) << name << "\n" << said;
  }
}

// Edits made in pelm, and the properties that must then differ - exactly
// those.
TEST(Lossless, AnEditChangesExactlyItsPropertiesAndTheVersion) {
  // One edit and what it may touch: `edit` gets the world and the id in `record`, and `changed` is
  // handed to the comparer's --changed as it stands, a list of KEY:PROP parted by blanks.
  struct Case {
    const char* file;
    engine::RecordId record;
    std::function<void(ExchangeWorld&, engine::RecordId)> edit;
    std::string changed;  // KEY:PROP ...
  };
  // Wraps a change of the fields into an edit that finds the record and writes it back. The inner
  // lambda takes `f` by copy, since the parameter is gone by the time the case runs; `card` does
  // the same for the names channel.
  auto entry = [](std::function<void(AppointmentRecord&)> f) {
    return [f](ExchangeWorld& w, engine::RecordId id) { Change<AppointmentRecord>(w, store::kTimeChannel, id, f); };
  };
  auto card = [](std::function<void(NameRecord&)> f) {
    return [f](ExchangeWorld& w, engine::RecordId id) { Change<NameRecord>(w, store::kNamesChannel, id, f); };
  };
  // Gives the three properties that go with an edited calendar entry, each with a blank before it,
  // so that the result can be appended straight to the list: for a key K it is " K:SEQUENCE
  // K:LAST-MODIFIED K:DTSTAMP". Cards don't use it; their cases name REV instead.
  auto version = [](const std::string& key) {
    std::string out;
    for (const char* p : {"SEQUENCE", "LAST-MODIFIED", "DTSTAMP"}) out += " " + key + ":" + p;
    return out;
  };
  const std::string invitation = "0q4t8w2e6r1y5u9i3o7p2a6s0d@google.com";
  const std::string trip = "E3B0C442-98FC-4C14-9AFB-F4C8996FB924";
  const std::string dentist = "8b0d6a5e-4f1c-4c3e-9a77-1d2e3f4a5b6c";
  const std::string standup = "2k9f7s1v4q8m0c6d3b5n7h1j2l@google.com";
  const std::string anna = "7d3c9b2e-51a4-4f0e-9c1d-2b8e6f0a4c17";
  // Two cases may use the same file, since the loop below imports it afresh for each. TIME counts
  // seconds, so 3600 is one hour later. DATE and LEAD move by the same number of days, which keeps
  // the distance between them. The changed occurrence of the series is expected under a key of its
  // own, the UID with the UTC start after a #, and the series itself is not in the list.
  const Case cases[] = {
      {"location-attendees.ics", 1, entry([](AppointmentRecord& r) { r.EVENT = Pad("Release planning, room 3", 50); }),
       invitation + ":SUMMARY" + version(invitation)},
      // A comment line that came from LOCATION goes back to LOCATION.
      {"location-attendees.ics", 1,
       entry([](AppointmentRecord& r) { r.COMMENT2 = Pad("Location: Cafe Sperl, Gumpendorfer Str. 11", 50); }),
       invitation + ":LOCATION" + version(invitation)},
      // A moved start moves the end with it: the trip stays three days.
      {"three-day-trip.ics", 1, entry([](AppointmentRecord& r) { r.DATE += 1; r.LEAD += 1; }),
       trip + ":DTSTART " + trip + ":DTEND" + version(trip)},
      // A changed time is written in the original zone.
      {"thunderbird-mozilla-tzid.ics", 1, entry([](AppointmentRecord& r) { r.TIME += 3600; }),
       dentist + ":DTSTART " + dentist + ":DTEND" + version(dentist)},
      // One occurrence of a series changed: an override of its own.
      {"web-weekly-series.ics", 2, entry([](AppointmentRecord& r) { r.EVENT = Pad("Stand-up, long one", 50); }),
       standup + "#20260309T083000Z:VEVENT"},
      {"phone-3.0.vcf", 1, card([](NameRecord& r) { r.HOME = Pad("4155550199", 10); }), anna + ":TEL " + anna + ":REV"},
      {"phone-3.0.vcf", 1,
       card([](NameRecord& r) {
         // The note's line of the comments, after the items (the e-mails,
         // the birthday).
         for (std::string* line : {&r.COMMENT1, &r.COMMENT2, &r.COMMENT3}) {
           // Fields are padded to their full width, so the text is compared only after RTrim and
           // padded again when written. Looking for the text instead of taking a fixed line keeps
           // the case independent of how many lines the items before the note take up.
           if (RTrim(*line) == "Prefers texts to calls.") *line = Pad("Prefers calls now.", 50);
         }
       }),
       anna + ":NOTE " + anna + ":REV"},
      {"outlook-2.1.vcf", 1, card([](NameRecord& r) { r.BUSINESS = Pad("Fabrikam Inc.", 45); }),
       "'Mr. John Richter James Doe Sr.:ORG' 'Mr. John Richter James Doe Sr.:REV'"},
  };
  for (const Case& c : cases) {
    ExchangeWorld w;
    ASSERT_EQ(w.Import(Lossless(c.file)), 0) << c.file << "\n" << w.err();
    c.edit(w, c.record);
    int status = 0;
    // --exact makes the list binding in both directions: a listed property that stayed the same is
    // as much a failure as an unlisted one that changed.
    const std::string said = Compare(Lossless(c.file), Export(w, c.file), "--exact --changed " + c.changed, status,
                                     w.dir());
    EXPECT_EQ(status, 0) << c.file << ": " << c.changed << "\n" << said;
  }
}

// An occurrence deleted on its own goes out as an EXDATE; the rest of the
// series as it was.
TEST(Lossless, AnOccurrenceDeletedInPelmGoesOutAsAnExdate) {
  ExchangeWorld w;
  ASSERT_EQ(w.Import(Lossless("web-weekly-series.ics")), 0) << w.err();
  // The removal is noted by record id while record 3 is still there, and only then is the record
  // deleted. The kind kDeleted is what marks this as the user's own deletion, which the export has
  // to pass on.
  NoteRemoval(w.isam, Book::kCalendar, 3, Removal::kDeleted);
  w.isam.MoveToRecord(store::kTimeChannel, 3);
  w.isam.Delete(store::kTimeChannel);
  const std::string standup = "2k9f7s1v4q8m0c6d3b5n7h1j2l@google.com";
  int status = 0;
  // All four properties belong to the series' own key, without a # part: a deleted occurrence
  // changes the series, while an edited one, in the test above, becomes a component of its own.
  const std::string said = Compare(Lossless("web-weekly-series.ics"), w.ExportCalendar(),
                                   "--exact --changed " + standup + ":EXDATE " + standup + ":SEQUENCE " + standup +
                                       ":LAST-MODIFIED " + standup + ":DTSTAMP",
                                   status, w.dir());
  EXPECT_EQ(status, 0) << said;
}

// The text of a fixture with its lines changed.
std::string Edited(const std::string& name, const std::vector<std::pair<std::string, std::string>>& changes) {
  // The changes are made one after another, each on the result of those before, and each replaces
  // only the first place where its text stands. A text that isn't found fails the test through
  // EXPECT, because ASSERT can't be used in a function that returns a value; the second check then
  // keeps replace from throwing on npos.
  std::string text = ReadWhole(Lossless(name));
  for (const auto& [from, to] : changes) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

TEST(Lossless, ANewerVersionInTheFileUpdates) {
  {
    ExchangeWorld w;
    ASSERT_EQ(w.Import(Lossless("location-attendees.ics")), 0);
    // The same UID comes in again with SEQUENCE 1 in place of 0. One entry must remain afterwards,
    // so the update has to change the stored record and not add a second beside it.
    ASSERT_EQ(w.ImportText(Edited("location-attendees.ics", {{"SEQUENCE:0", "SEQUENCE:1"},
                                                              {"SUMMARY:Release planning over coffee",
                                                               "SUMMARY:Release planning over lunch"}})),
              0);
    EXPECT_NE(w.err().find("1 read: 0 stored, 1 updated, 0 skipped"), std::string::npos) << w.err();
    EXPECT_EQ(RTrim(w.Entries().at(0).EVENT), "Release planning over lunch");
    EXPECT_EQ(w.Entries().size(), 1u);
  }
  {
    ExchangeWorld w;
    ASSERT_EQ(w.Import(Lossless("phone-3.0.vcf")), 0);
    // Here the later REV makes the card the newer version, as SEQUENCE did for the event above.
    ASSERT_EQ(w.ImportText(Edited("phone-3.0.vcf", {{"REV:2026-01-10T08:30:00Z", "REV:2026-02-01T10:00:00Z"},
                                                     {"ADR;TYPE=HOME:;;742 Evergreen Terrace",
                                                      "ADR;TYPE=HOME:;;744 Evergreen Terrace"}}),
                           "phone.vcf"),
              0);
    EXPECT_NE(w.err().find("1 updated"), std::string::npos) << w.err();
    EXPECT_EQ(RTrim(w.Cards().at(0).STREET), "744 Evergreen Terrace");
    // Exported again, the card is the file's new version.
    int status = 0;
    WriteWhole(w.dir() / "new.vcf", Edited("phone-3.0.vcf", {{"REV:2026-01-10T08:30:00Z", "REV:2026-02-01T10:00:00Z"},
                                                             {"ADR;TYPE=HOME:;;742 Evergreen Terrace",
                                                              "ADR;TYPE=HOME:;;744 Evergreen Terrace"}}));
    // The comparison is with the edited text, not the fixture, so an original still kept from the
    // first import would show up as a difference. An empty answer means the comparer found nothing
    // to say.
    EXPECT_EQ(Compare(w.dir() / "new.vcf", w.ExportCards(), "", status, w.dir()), "");
    EXPECT_EQ(status, 0);
  }
  {
    // A series with an EXDATE added and an occurrence moved.
    ExchangeWorld w;
    ASSERT_EQ(w.Import(Lossless("web-weekly-series.ics")), 0);
    const std::size_t before = w.Entries().size();
    // The pattern for SEQUENCE runs over three lines, so that it meets only the component in which
    // they follow one another. Start and end of the override both move from 17 to 18 March, which
    // keeps its half hour.
    const std::string newer = Edited(
        "web-weekly-series.ics",
        {{"EXDATE;TZID=Europe/Berlin:20260406T093000",
          "EXDATE;TZID=Europe/Berlin:20260406T093000\r\nEXDATE;TZID=Europe/Berlin:20260420T093000"},
         {"LAST-MODIFIED:20260301T085500Z\r\nLOCATION:Room 2.07\r\nSEQUENCE:1",
          "LAST-MODIFIED:20260310T120000Z\r\nLOCATION:Room 2.07\r\nSEQUENCE:2"},
         {"DTSTART;TZID=Europe/Berlin:20260317T140000", "DTSTART;TZID=Europe/Berlin:20260318T140000"},
         {"DTEND;TZID=Europe/Berlin:20260317T143000", "DTEND;TZID=Europe/Berlin:20260318T143000"}});
    ASSERT_EQ(w.ImportText(newer), 0);
    // Two components changed, the series and its override, and both count as updated. The number
    // of entries still falls by just one: the new EXDATE takes away 20 April, while the moved
    // override stays one entry on another day.
    EXPECT_NE(w.err().find("2 updated"), std::string::npos) << w.err();
    const std::vector<AppointmentRecord> now = w.Entries();
    EXPECT_EQ(now.size(), before - 1);
    EXPECT_TRUE(std::none_of(now.begin(), now.end(), [](const AppointmentRecord& r) {
      return r.DATE == SerialOf(2026, 4, 20);
    })) << "the occurrence of the new EXDATE is gone";
    EXPECT_TRUE(std::any_of(now.begin(), now.end(), [](const AppointmentRecord& r) {
      return r.DATE == SerialOf(2026, 3, 18);
    })) << "the override moved to Wednesday";
    // Having taken the newer version, pelm must know it again: a second import of the same text
    // skips both components.
    ASSERT_EQ(w.ImportText(newer), 0);
    EXPECT_NE(w.err().find("0 stored, 2 skipped"), std::string::npos) << "the same file again: " << w.err();
  }
}

TEST(Lossless, AChangeOnBothSidesIsAConflictUntilASideIsTaken) {
  ExchangeWorld w;
  ASSERT_EQ(w.Import(Lossless("location-attendees.ics")), 0);
  Change<AppointmentRecord>(w, store::kTimeChannel, 1,
                            [](AppointmentRecord& r) { r.EVENT = Pad("Planning (pelm)", 50); });
  const std::string newer = Edited("location-attendees.ics", {{"SEQUENCE:0", "SEQUENCE:1"},
                                                              {"SUMMARY:Release planning over coffee",
                                                               "SUMMARY:Planning (phone)"}});
  // The second round shows that reporting a conflict doesn't settle it: the same file brings the
  // same message again, and the edit made in pelm is still in place.
  for (int time = 1; time <= 2; ++time) {
    ASSERT_EQ(w.ImportText(newer), 0);
    EXPECT_NE(w.err().find("conflict: changed in pelm and in the file"), std::string::npos) << time << w.err();
    EXPECT_NE(w.err().find("1 conflict,"), std::string::npos) << w.err();
    EXPECT_EQ(RTrim(w.Entries().at(0).EVENT), "Planning (pelm)") << "pelm's version stays";
  }
  // The file's version is kept beside the record.
  w.isam.MoveFirst(store::kTimeOriginalChannel);
  store::ExchangeOriginalRecord o;
  // Stops at the first record whose KIND is "E", leaving it in `o` for the check of THEIRS below.
  for (; !w.isam.AtEnd(store::kTimeOriginalChannel); w.isam.MoveNext(store::kTimeOriginalChannel)) {
    store::Retrieve(w.isam, store::kTimeOriginalChannel, o);
    if (o.KIND == "E") break;
  }
  EXPECT_NE(o.THEIRS.find("SUMMARY:Planning (phone)"), std::string::npos);

  // The import is called directly here, to pass Prefer::kFile. It writes its messages to a stream
  // of its own, so they are read from `err` and not from w.err(). The last import, again without a
  // preference, must find the conflict settled and skip the event.
  w.WriteText(newer, "in.ics");
  exchange::Exchange x = w.Exchange();
  std::ostringstream err;
  ASSERT_EQ(exchange::ImportFile(x, w.dir() / "in.ics", err, {}, exchange::Prefer::kFile), 0);
  EXPECT_NE(err.str().find("1 updated"), std::string::npos) << err.str();
  EXPECT_EQ(RTrim(w.Entries().at(0).EVENT), "Planning (phone)");
  ASSERT_EQ(w.ImportText(newer), 0);
  EXPECT_NE(w.err().find("0 stored, 1 skipped"), std::string::npos) << "a third time, nothing: " << w.err();
}

TEST(Lossless, ADeletionComesBackWithANewerVersionHousekeepingNever) {
  // The two kinds differ in their order of steps: NoteRemoval names record 1 and runs before the
  // delete, while NoteVanished is given no id and runs after it. In both cases the unchanged file
  // brings nothing back; with the later REV the card returns after kDeleted, giving 1, and stays
  // away after kHousekeeping, giving 0.
  for (const Removal how : {Removal::kDeleted, Removal::kHousekeeping}) {
    ExchangeWorld w;
    ASSERT_EQ(w.Import(Lossless("phone-3.0.vcf")), 0);
    if (how == Removal::kDeleted) NoteRemoval(w.isam, Book::kCards, 1, how);
    w.isam.MoveToRecord(store::kNamesChannel, 1);
    w.isam.Delete(store::kNamesChannel);
    if (how == Removal::kHousekeeping) NoteVanished(w.isam, Book::kCards, how);
    ASSERT_EQ(w.Import(Lossless("phone-3.0.vcf")), 0);
    EXPECT_TRUE(w.Cards().empty()) << "the same version brings nothing back";
    ASSERT_EQ(w.ImportText(Edited("phone-3.0.vcf", {{"REV:2026-01-10T08:30:00Z", "REV:2026-03-01T10:00:00Z"},
                                                     {"NOTE:Prefers texts to calls.", "NOTE:Prefers e-mail."}}),
                           "phone.vcf"),
              0);
    EXPECT_EQ(w.Cards().size(), how == Removal::kDeleted ? 1u : 0u) << w.err();
  }
}

// A birthday from a yearly rule, moved a year on as the range deletion
// moves permanent entries, goes out with its year of birth and its rule.
TEST(Lossless, APermanentEntryMovedByTheProgramKeepsItsYearOfBirth) {
  ExchangeWorld w;
  const std::string birthday = testing::Crlf(
      {"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Example//EN", "BEGIN:VEVENT", "UID:anna-birthday@example.org",
       "DTSTAMP:20250101T000000Z", "DTSTART;VALUE=DATE:19650401", "RRULE:FREQ=YEARLY", "SUMMARY:Anna's birthday",
       "END:VEVENT", "END:VCALENDAR"});
  ASSERT_EQ(w.ImportText(birthday, "birthday.ics"), 0);
  Change<AppointmentRecord>(w, store::kTimeChannel, 1, [](AppointmentRecord& r) {
    ASSERT_EQ(r.MERIDIAN, "P");
    // The same month and day one year on can be 365 or 366 days away: from 1 April 2027 to 1 April
    // 2028 it is 366, because 29 February lies between. LEAD is moved first, since the difference
    // is taken from the old DATE.
    const FormattedDate f = FormatDate(r.DATE);
    const DaySerial next = SerialOf(f.year + 1, f.month, f.day);
    r.LEAD += next - r.DATE;
    r.DATE = next;
  });
  int status = 0;
  // The stored DATE has moved on, yet the export must equal the imported file, so the move may not
  // count as a change by the user.
  EXPECT_EQ(Compare(w.dir() / "birthday.ics", w.ExportCalendar(), "", status, w.dir()), "");
  EXPECT_EQ(status, 0);
  // Changed by the user, it keeps them too.
  Change<AppointmentRecord>(w, store::kTimeChannel, 1,
                            [](AppointmentRecord& r) { r.EVENT = Pad("Anna's birthday (call her)", 50); });
  // After a real edit the summary differs from the file, so the two lines that must survive are
  // looked for by themselves instead of comparing the whole.
  const std::string exported = w.ExportCalendar();
  EXPECT_NE(exported.find("DTSTART;VALUE=DATE:19650401\r\n"), std::string::npos) << exported;
  EXPECT_NE(exported.find("RRULE:FREQ=YEARLY\r\n"), std::string::npos) << exported;
}

}  // namespace
}  // namespace pelm

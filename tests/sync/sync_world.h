// What the sync's tests share: a data directory of their own (the working
// directory) with the shipped Manager.MDB, three folders beside the data
// files - calendar/, contacts/ and tasks/ - a clock at 22 December 2026 in
// America/Chicago, the database opened between syncs as an import opens
// it, and the records and files read back.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "model/card_rules.h"
#include "model/dates.h"
#include "model/entry_rules.h"
#include "model/record_identity.h"
#include "model/text.h"
#include "platform/clock.h"
#include "store/schema.h"
#include "support/all_records.h"
#include "support/world.h"
#include "sync/sync.h"

namespace pelm::testing {

inline std::string Crlf(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}

// A calendar file of one event.
inline std::string EventFile(const std::string& uid, const std::string& summary, const std::string& start,
                             const std::string& more = "") {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//tests//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20261201T100000Z\r\nDTSTART:" + start + "\r\nDURATION:PT1H\r\nSUMMARY:" + summary + "\r\n" +
         more + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

inline std::string CardFile(const std::string& uid, const std::string& name, const std::string& more = "") {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:" + name + ";;;;\r\n" + more +
         "END:VCARD\r\n";
}

// The bytes this process has written through the system so far
// (/proc/self/io's wchar): files, the database and its journal alike.
inline long long WrittenBytes() {
  std::ifstream io("/proc/self/io");
  for (std::string line; std::getline(io, line);) {
    if (line.rfind("wchar:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

class SyncWorld {
 public:
  explicit SyncWorld(platform::DateTime now = {2026, 12, 22, 9, 5, 0}) : clock(now) {
    ::setenv("TZ", "America/Chicago", 1);
    ::tzset();
    std::filesystem::copy_file(ShippedManager(), dir_.path() / "Manager.MDB");
    for (const char* f : {"calendar", "contacts", "tasks"}) std::filesystem::create_directory(dir_.path() / f);
    Open();
  }
  ~SyncWorld() { isam.CloseAll(); }

  std::filesystem::path dir() const { return dir_.path(); }
  std::filesystem::path calendar() const { return dir() / "calendar"; }
  std::filesystem::path contacts() const { return dir() / "contacts"; }
  std::filesystem::path tasks() const { return dir() / "tasks"; }

  // A sync of the calendar and the contacts folder (and `tasks` with
  // them when given), the world's database closed meanwhile; its account
  // is in err().
  int Sync(std::function<void(sync::Request&)> adjust = {}) {
    sync::Request r;
    r.calendar = {calendar().string(), "--calendar-folder"};
    r.contacts = {contacts().string(), "--contacts-folder"};
    if (adjust) adjust(r);
    isam.CloseAll();
    std::ostringstream err;
    const int status = sync::RunSync(r, clock, err);
    err_ = err.str();
    Open();
    return status;
  }
  const std::string& err() const { return err_; }

  // Records made as the screens make them: a new UID each.
  engine::RecordId AddEntry(int month, int day, int hour, int minute, const std::string& event, char kind = ' ') {
    store::AppointmentRecord r;
    r.DATE = SerialOf(2026, month, day);
    r.TIME = hour == 0 && minute == 0 ? 0 : hour * 3600 + minute;
    r.LEAD = r.DATE;
    r.MERIDIAN = std::string(1, kind);
    r.EVENT = Pad(event, 50);
    if (CommitNewAppointment(isam, r) != kCommitted) throw std::runtime_error("entry not stored");
    const engine::RecordId id = isam.CurrentRecordId(store::kTimeChannel);
    isam.Commit();
    return id;
  }
  engine::RecordId AddCard(const std::string& name, const std::string& city = "") {
    store::NameRecord card;
    card.NAME = Pad(name, 35);
    card.CITY = Pad(city, 20);
    if (CommitNewCard(isam, card) != CardCommit::kSaved) throw std::runtime_error("card not stored");
    const engine::RecordId id = isam.CurrentRecordId(store::kNamesChannel);
    isam.Commit();
    return id;
  }
  template <class R>
  void Change(int channel, engine::RecordId id, const std::function<void(R&)>& change) {
    isam.MoveToRecord(channel, id);
    if (isam.AtEnd(channel)) throw std::runtime_error("no such record");
    R r;
    store::Retrieve(isam, channel, r);
    change(r);
    store::Update(isam, channel, r);
    isam.Commit();
  }
  void ChangeEvent(engine::RecordId id, const std::string& event) {
    Change<store::AppointmentRecord>(store::kTimeChannel, id,
                                     [&](store::AppointmentRecord& r) { r.EVENT = Pad(event, 50); });
  }
  void ChangeCity(engine::RecordId id, const std::string& city) {
    Change<store::NameRecord>(store::kNamesChannel, id, [&](store::NameRecord& r) { r.CITY = Pad(city, 20); });
  }
  // Removed as F10 removes it (kDeleted) or as housekeeping does.
  void Remove(Book book, engine::RecordId id, Removal how) {
    const int channel = book == Book::kCalendar ? store::kTimeChannel : store::kNamesChannel;
    NoteRemoval(isam, book, id, how);
    isam.MoveToRecord(channel, id);
    isam.Delete(channel);
    isam.Commit();
  }

  std::vector<store::AppointmentRecord> Entries() { return All<store::AppointmentRecord>(store::kTimeChannel, "CalDate"); }
  std::vector<store::NameRecord> Cards() { return All<store::NameRecord>(store::kNamesChannel, "AssocName"); }
  std::vector<std::string> Events() {
    std::vector<std::string> out;
    for (const auto& e : Entries()) out.push_back(RTrim(e.EVENT));
    return out;
  }

  // A file written into a folder as the vdir layout asks: a new file
  // renamed into place.
  static void Put(const std::filesystem::path& folder, const std::string& name, const std::string& text) {
    const std::filesystem::path part = folder / (".test-" + name);
    std::ofstream(part, std::ios::binary) << text;
    std::filesystem::rename(part, folder / name);
  }
  // The folder's files (not the hidden ones), by name.
  static std::map<std::string, std::string> Files(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (name[0] == '.' || !e.is_regular_file() || e.is_symlink()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      files[name] = text.str();
    }
    return files;
  }
  // The one file of the folder that holds `text`; "" for none.
  static std::string FileWith(const std::filesystem::path& folder, const std::string& text) {
    for (const auto& [name, content] : Files(folder)) {
      if (content.find(text) != std::string::npos) return name;
    }
    return "";
  }
  // The UIDs of a folder's files.
  static std::set<std::string> Uids(const std::filesystem::path& folder) {
    std::set<std::string> uids;
    const std::regex uid("\r?\nUID:([^\r\n]*)");
    for (const auto& [name, content] : Files(folder)) {
      for (std::sregex_iterator m(content.begin(), content.end(), uid), end; m != end; ++m) uids.insert((*m)[1]);
    }
    return uids;
  }

  platform::FixedClock clock;
  engine::Isam isam;
  store::GroupTable groups{};

 private:
  void Open() {
    std::string failure;
    if (!exchange::OpenExchange(isam, groups, exchange::ManagerFile(""), failure)) throw std::runtime_error(failure);
  }
  template <class R>
  std::vector<R> All(int channel, const char* index) {
    return AllRecords<R>(isam, channel, index);
  }

  TempDir dir_;
  std::string err_;
};

}  // namespace pelm::testing

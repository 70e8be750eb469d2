// What the exchange tests share: a data directory of their own holding the
// shipped Manager.MDB, the database opened as an exchange opens it, a clock
// at 22 December 2026 with America/Chicago as the local zone, the import
// fixtures, and the records read back.
#pragma once

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "platform/clock.h"
#include "store/schema.h"
#include "support/all_records.h"
#include "support/world.h"

namespace pelm::testing {

inline std::filesystem::path Fixture(const std::string& name) {
  return std::filesystem::path(PELM_EXCHANGE_FIXTURES) / name;
}

inline std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

inline void WriteWhole(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Lines joined with CR LF, as both formats end them.
inline std::string Crlf(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}

class ExchangeWorld {
 public:
  explicit ExchangeWorld(platform::DateTime now = {2026, 12, 22, 9, 5, 0}, const char* zone = "America/Chicago")
      : clock(now) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    std::filesystem::copy_file(ShippedManager(), dir_.path() / "Manager.MDB");
    std::string failure;
    if (!exchange::OpenExchange(isam, groups, exchange::ManagerFile(""), failure)) {
      throw std::runtime_error(failure);
    }
  }

  const std::filesystem::path& dir() const { return dir_.path(); }
  exchange::Exchange Exchange() { return exchange::Exchange{isam, groups, clock}; }

  // An import; its account is in err().
  int Import(const std::filesystem::path& file) {
    err_.str("");
    exchange::Exchange x = Exchange();
    return exchange::ImportFile(x, file, err_);
  }
  // An import of the text given, written to a file of that name first.
  int ImportText(const std::string& text, const std::string& name = "in.ics") {
    WriteText(text, name);
    return Import(dir() / name);
  }
  void WriteText(const std::string& text, const std::string& name) { WriteWhole(dir() / name, text); }
  std::string err() const { return err_.str(); }

  std::string ExportCalendar() { return Exported(exchange::ExportCalendar); }
  std::string ExportCards() { return Exported(exchange::ExportCards); }

  // The entries in record order.
  std::vector<store::AppointmentRecord> Entries() {
    return All<store::AppointmentRecord>(store::kTimeChannel, "CalDate");
  }
  // The cards in record order.
  std::vector<store::NameRecord> Cards() { return All<store::NameRecord>(store::kNamesChannel, "AssocName"); }

  platform::FixedClock clock;

 private:
  std::string Exported(int (*export_file)(exchange::Exchange&, std::ostream&, std::ostream&)) {
    std::ostringstream out;
    err_.str("");
    exchange::Exchange x = Exchange();
    if (export_file(x, out, err_) != 0) throw std::runtime_error(err_.str());
    return out.str();
  }

  template <class R>
  std::vector<R> All(int channel, const char* index) {
    return AllRecords<R>(isam, channel, index);
  }

  TempDir dir_;
  std::ostringstream err_;

 public:
  engine::Isam isam;
  store::GroupTable groups{};
};

}  // namespace pelm::testing

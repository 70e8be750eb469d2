// The account an import gives on standard error: a line for every
// component that was cut, skipped or refused, with its line number in the
// file, and at the end the totals - read, stored, cut, updated and in
// conflict (each where there were any), skipped (by reason, "already
// present" among them) and refused (by reason).
//
//   pelm: cal.ics: line 40: event "Board meeting": cut: lasts past midnight
//   pelm: cal.ics: line 88: event "Trip": refused: date outside 1980-2100
//   pelm: cal.ics: line 97: event "Review": updated
//   pelm: cal.ics: line 120: event "Lunch": conflict: changed in pelm and in
//         the file; pelm's version stays, the file's is kept beside it
//         (--prefer-file takes it, --prefer-pelm keeps pelm's)
//   pelm: cal.ics: 12 read: 10 stored (1 of them cut), 1 skipped, 1 refused;
//         24 entries added
//   pelm: cal.ics: cut: lasts past midnight 1
//   ...
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelm::exchange {

class ImportReport {
 public:
  // `one` and `many` name what is added to the file ("entry", "entries").
  ImportReport(std::ostream& err, std::string file, std::string one, std::string many)
      : err_(&err), file_(std::move(file)), one_(std::move(one)), many_(std::move(many)) {}
  // A report that writes nothing but keeps each line's component and
  // verdict (told), for a caller that gives an account of its own (the
  // sync, which tells what it did in its own words).
  ImportReport(std::string one, std::string many) : one_(std::move(one)), many_(std::move(many)) {}

  // `what` names the component for the reader ("event \"Lunch\"").
  // A component taken: `cuts` says what did not fit (empty: nothing);
  // `added` records were stored for it.
  void Taken(int line, std::string_view what, const std::vector<std::string>& cuts, std::int64_t added);
  // A line of its own about a component, counted by the cut or skip it
  // comes with ("TEL +49 170 1234567 does not fit; kept in the comments").
  void Note(int line, std::string_view what, std::string_view note);
  void Skipped(int line, std::string_view what, const std::string& reason);
  void Refused(int line, std::string_view what, const std::string& reason);
  // A component kept from an earlier import whose newer version replaced
  // what that import stored (`how` says how, "" for plainly), or brought
  // back a record deleted in pelm; `added` records were stored anew.
  void Updated(int line, std::string_view what, const std::string& how, std::int64_t added);
  // A component changed in pelm and in the file: pelm's records stay, the
  // file's version is kept beside them. Told on every import until one
  // side is taken.
  void Conflict(int line, std::string_view what);

  // The totals.
  void WriteSummary();

  std::int64_t read() const { return read_; }
  std::int64_t stored() const { return stored_; }
  std::int64_t added() const { return added_; }
  std::int64_t skipped() const { return skipped_; }
  std::int64_t refused() const { return refused_; }
  std::int64_t cut() const { return cut_; }
  std::int64_t updated() const { return updated_; }
  std::int64_t conflicts() const { return conflicts_; }
  // How often a reason was given, over every kind of outcome.
  std::int64_t Count(const std::string& reason) const;

  // The lines a report that writes nothing kept, in the order told.
  struct Told {
    int line = 0;
    std::string what, verdict;
  };
  std::vector<Told> TakeTold() { return std::exchange(told_, {}); }

 private:
  void Line(int line, std::string_view what, std::string_view verdict);
  void Totals(const char* verdict, const std::map<std::string, std::int64_t>& reasons);

  std::ostream* err_ = nullptr;  // nullptr: the lines are kept in told_
  std::vector<Told> told_;
  std::string file_;
  std::string one_, many_;
  std::int64_t read_ = 0, stored_ = 0, added_ = 0, skipped_ = 0, refused_ = 0, cut_ = 0, updated_ = 0,
               conflicts_ = 0;
  std::map<std::string, std::int64_t> cuts_, skips_, refusals_;
};

// "event \"Lunch\"": a kind of component and its title, the title shortened
// to 40 characters.
std::string Named(std::string_view kind, std::string_view title);

// "1 entry", "2 entries".
std::string Counted(std::int64_t n, std::string_view one, std::string_view many);

}  // namespace pelm::exchange

/*
 * Keeps the account of one import: each verdict on a component raises its counters and is told as
 * a line naming the file, the line and the component. With an error stream the lines are written
 * at once; without one they are collected for the caller, and the summary writes nothing. Reasons
 * are counted by their exact wording, which the summary and the lookup by reason both use. The
 * summary prints the counts as they stand, so it belongs after the last verdict.
 */
#include "formats/report.h"

namespace pelm::exchange {

namespace {

// UTF-8 text cut to at most `n` characters.
std::string Shortened(std::string_view text, std::size_t n) {
  std::size_t chars = 0, i = 0;
  for (; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted. The loop stops at the
    // first byte of character n + 1, so no character is split, and a text of exactly n gets no
    // dots.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == n) break;
  }
  std::string out(text.substr(0, i));
  if (i < text.size()) out += "...";
  return out;
}

}  // namespace

std::string Named(std::string_view kind, std::string_view title) {
  std::string out(kind);
  if (!title.empty()) out += " \"" + Shortened(title, 40) + "\"";
  return out;
}

// Only 1 takes the singular: "1 conflict", but "0 conflicts".
std::string Counted(std::int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

void ImportReport::Line(int line, std::string_view what, std::string_view verdict) {
  if (err_ == nullptr) {
    told_.push_back(Told{line, std::string(what), std::string(verdict)});
    return;
  }
  *err_ << "pelm: " << file_ << ": line " << line << ": " << what << ": " << verdict << '\n';
}

// A component with two cuts raises cut_ by one but the count of each of its reasons separately, so
// the reasons may add up to more than the cut components. One stored whole is counted without a
// line.
void ImportReport::Taken(int line, std::string_view what, const std::vector<std::string>& cuts,
                         std::int64_t added) {
  ++read_;
  ++stored_;
  added_ += added;
  if (cuts.empty()) return;
  ++cut_;
  std::string verdict = "cut: ";
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    if (i > 0) verdict += "; ";
    verdict += cuts[i];
    ++cuts_[cuts[i]];
  }
  Line(line, what, verdict);
}

void ImportReport::Note(int line, std::string_view what, std::string_view note) { Line(line, what, note); }

void ImportReport::Skipped(int line, std::string_view what, const std::string& reason) {
  ++read_;
  ++skipped_;
  ++skips_[reason];
  Line(line, what, "skipped: " + reason);
}

// Counted apart from stored_, though the records it added go into the same total.
void ImportReport::Updated(int line, std::string_view what, const std::string& how, std::int64_t added) {
  ++read_;
  ++updated_;
  added_ += added;
  Line(line, what, how.empty() ? "updated" : "updated: " + how);
}

void ImportReport::Conflict(int line, std::string_view what) {
  ++read_;
  ++conflicts_;
  Line(line, what,
       "conflict: changed in pelm and in the file; pelm's version stays, the file's is kept beside it "
       "(--prefer-file takes it, --prefer-pelm keeps pelm's)");
}

void ImportReport::Refused(int line, std::string_view what, const std::string& reason) {
  ++read_;
  ++refused_;
  ++refusals_[reason];
  Line(line, what, "refused: " + reason);
}

// A reason found under more than one verdict gives the sum. The lookup uses find, so asking for an
// unknown reason gives 0 and adds no entry.
std::int64_t ImportReport::Count(const std::string& reason) const {
  std::int64_t n = 0;
  for (const auto* m : {&cuts_, &skips_, &refusals_}) {
    auto it = m->find(reason);
    if (it != m->end()) n += it->second;
  }
  return n;
}

// Writes one line with the reasons in alphabetical order, as the map holds them; a verdict that
// never fell gets no line.
void ImportReport::Totals(const char* verdict, const std::map<std::string, std::int64_t>& reasons) {
  if (reasons.empty() || err_ == nullptr) return;
  std::ostream& out = *err_;
  out << "pelm: " << file_ << ": " << verdict << ":";
  const char* sep = " ";
  for (const auto& [reason, n] : reasons) {
    out << sep << reason << " " << n;
    sep = ", ";
  }
  out << '\n';
}

void ImportReport::WriteSummary() {
  if (err_ == nullptr) return;
  std::ostream& out = *err_;
  out << "pelm: " << file_ << ": " << read_ << " read: " << stored_ << " stored";
  // Cut, updated and conflict counts appear only above zero, while skipped and refused are always
  // given: "5 read: 3 stored (1 of them cut), 1 skipped, 1 refused".
  if (cut_ > 0) out << " (" << cut_ << " of them cut)";
  if (updated_ > 0) out << ", " << updated_ << " updated";
  if (conflicts_ > 0) out << ", " << Counted(conflicts_, "conflict", "conflicts");
  out << ", " << skipped_ << " skipped, " << refused_ << " refused; " << Counted(added_, one_, many_)
      << " added\n";
  Totals("cut", cuts_);
  Totals("skipped", skips_);
  Totals("refused", refusals_);
}

}  // namespace pelm::exchange

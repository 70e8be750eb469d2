// The account a sync gives on standard error, as vdirsyncer gives its own:
// one line for each change it made, on either side, and for each file it
// left alone or conflict it kept, in pelm's words, naming the file; then a
// line of totals for each folder.
//
//   pelm: /home/ann/.calendars/personal/4f1c.ics: event "Dentist": new in the folder: added to pelm
//   pelm: /home/ann/.calendars/personal/b2e7.ics: entry "Review": changed in pelm: file written
//   pelm: /home/ann/.calendars/personal/9aa0.ics: cannot be read (line 7: ...); left alone
//   pelm: /home/ann/.calendars/personal: 1 added, 0 updated, 0 removed in pelm; 1 file written, 0 removed; 1 left alone
//
// While a long first sync runs on a terminal, a line that counts the
// files done so far stands on standard error, written over as it goes.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

namespace pelm::sync {

class SyncReport {
 public:
  // `progress`: standard error is a terminal, which may show how far a
  // long sync has come.
  SyncReport(std::ostream& err, bool progress) : err_(err), progress_(progress) {}

  // The folder the lines and counts that follow are of; each folder's
  // counts add up over every Begin of it until its End.
  void Begin(const std::string& folder);
  // A line about one file (`what` names its component, "" for none).
  void Line(std::string_view file, std::string_view what, std::string_view verdict);
  // A line about the folder as a whole.
  void Folder(std::string_view verdict);

  // What a line counts as.
  void AddedToPelm() { ++now_->added; }
  void UpdatedInPelm() { ++now_->updated; }
  void RemovedFromPelm() { ++now_->removed; }
  void FileWritten() { ++now_->written; }
  void FileRemoved() { ++now_->files_removed; }
  void Conflict() { ++now_->conflicts; }
  void LeftAlone() { ++now_->left_alone; }
  void Failed() { failed_ = true; }
  bool failed() const { return failed_; }

  // Tells that `done` of `total` files have been read or written, on a
  // terminal and for a sync of many files, at each whole per cent.
  void Progress(std::int64_t done, std::int64_t total);
  // The folder's totals.
  void End();

 private:
  void ClearProgress();

  struct Counts {
    std::int64_t added = 0, updated = 0, removed = 0, written = 0, files_removed = 0, conflicts = 0,
                 left_alone = 0;
  };
  std::ostream& err_;
  bool progress_;
  std::string folder_;
  std::map<std::string, Counts> counts_;
  Counts* now_ = nullptr;
  bool failed_ = false;
  int shown_percent_ = -1;
  bool progress_shown_ = false;
};

}  // namespace pelm::sync

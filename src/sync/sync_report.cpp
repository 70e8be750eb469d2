/*
 * Writes a sync's messages to one stream and sums up what was done in each folder. Begin chooses
 * the folder whose name and counts the other calls use, so it has to come before them, and End
 * closes with the totals. The progress line is redrawn in place, and each message wipes it first
 * so that the two never share a line.
 */
#include "sync/sync_report.h"

#include "formats/report.h"
#include "model/field_text.h"

namespace pelm::sync {
namespace {

// Below this many files a sync is quick enough to need no progress.
constexpr std::int64_t kProgressFrom = 2000;

}  // namespace

void SyncReport::Begin(const std::string& folder) {
  // -1 equals no percentage, so a new folder's progress is drawn even at 0%.
  if (folder != folder_) shown_percent_ = -1;
  folder_ = folder;
  now_ = &counts_[folder];
}

void SyncReport::ClearProgress() {
  if (!progress_shown_) return;
  err_ << "\r\x1b[K";
  progress_shown_ = false;
}

void SyncReport::Line(std::string_view file, std::string_view what, std::string_view verdict) {
  ClearProgress();
  err_ << "pelm: " << folder_ << '/' << Printable(file) << ": ";
  if (!what.empty()) err_ << what << ": ";
  err_ << verdict << '\n';
}

void SyncReport::Folder(std::string_view verdict) {
  ClearProgress();
  err_ << "pelm: " << folder_ << ": " << verdict << '\n';
}

void SyncReport::Progress(std::int64_t done, std::int64_t total) {
  if (!progress_ || total < kProgressFrom) return;
  // Redrawn only when the whole percentage changes: with 2000 files, at every 20th. The lower
  // limit on `total` also rules out a division by zero.
  const int percent = static_cast<int>(done * 100 / total);
  if (percent == shown_percent_) return;
  shown_percent_ = percent;
  err_ << "\rpelm: " << folder_ << ": " << done << " of " << total << " files (" << percent << "%)\x1b[K";
  // The line has no newline to end it, so it is flushed to appear at once.
  err_.flush();
  progress_shown_ = true;
}

void SyncReport::End() {
  ClearProgress();
  using exchange::Counted;
  const Counts& c = *now_;
  const bool any = c.added + c.updated + c.removed + c.written + c.files_removed + c.conflicts + c.left_alone > 0;
  if (!any) {
    Folder("nothing changed");
    return;
  }
  std::string totals = std::to_string(c.added) + " added, " + std::to_string(c.updated) + " updated, " +
                       std::to_string(c.removed) + " removed in pelm; " + Counted(c.written, "file", "files") +
                       " written, " + std::to_string(c.files_removed) + " removed";
  if (c.conflicts > 0) totals += "; " + Counted(c.conflicts, "conflict", "conflicts");
  if (c.left_alone > 0) totals += "; " + Counted(c.left_alone, "file", "files") + " left alone";
  Folder(totals);
}

}  // namespace pelm::sync

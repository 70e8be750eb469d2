/*
 * Both readers hand their channel, file, table and layout to one helper, which opens the table,
 * runs the callback in a snapshot and closes the channel.
 */
#include "commands/data_files.h"

#include "platform/files.h"
#include "store/schema.h"

namespace pelm::commands {
namespace {

bool ReadTable(engine::Isam& isam, int channel, const char* file, const char* table, const engine::Layout& layout,
               const std::function<void()>& read) {
  if (!platform::FileExists(file) || !isam.OpenTableIfPresent(channel, file, table, layout)) return false;
  isam.ReadSnapshot(channel, read);
  isam.Close(channel);
  // True says only that `read` was run, not that it found any rows.
  return true;
}

}  // namespace

bool ReadCalendar(engine::Isam& isam, const std::function<void()>& read) {
  return ReadTable(isam, store::kTimeChannel, store::kCalendarFile, "Time", store::AppointmentLayout(), read);
}

bool ReadCards(engine::Isam& isam, const std::function<void()>& read) {
  return ReadTable(isam, store::kNamesChannel, store::kNamesFile, "Names", store::NameLayout(), read);
}

}  // namespace pelm::commands

// Deleting appointments by date range.
#include "appointments/delete_range.h"

#include <algorithm>
#include <vector>

#include "dates/date_fields.h"
#include "model/entry_rules.h"
#include "model/record_identity.h"
#include "model/text.h"
#include "platform/keys.h"
#include "shell/help.h"
#include "shell/screen.h"
#include "shell/windows.h"
#include "store/schema.h"

namespace pelm {

namespace {
constexpr int kChannel = store::kTimeChannel;
}  // namespace

int YearForwardDays(DaySerial date) {
  FormattedDate f = FormatDate(date);
  if (f.month <= 2) return IsLeapYear(f.year) ? 366 : 365;
  return IsLeapYear(f.year + 1) ? 366 : 365;
}

std::string DeletedCountText(std::int64_t count) {
  if (count == 0) return "No dates have";
  if (count == 1) return "1 date has";
  return " " + std::to_string(count) + " dates have";
}

std::int64_t DeleteDateRange(Context& ctx, DaySerial first, DaySerial last, bool delete_t,
                             bool delete_d) {
  engine::Isam& isam = ctx.isam;
  isam.SetIndex(kChannel, "CalDate");
  if (first > last) return 0;

  // The permanent entries of the range, found first through index
  // "Permanent" (kind, date, event), where they stand together in date
  // order. They are moved a year forward once the deletion is over, so
  // that none comes up twice in a range longer than a year, and none is
  // ever deleted.
  std::vector<engine::RecordId> permanent;
  store::AppointmentRecord entry;
  isam.SetIndex(kChannel, "Permanent");
  for (isam.SeekGreaterOrEqual(kChannel, {engine::Value(std::string("P")), engine::Value(first)});
       !isam.AtEnd(kChannel); isam.MoveNext(kChannel)) {
    store::Retrieve(isam, kChannel, entry);
    if (Upper(entry.MERIDIAN.substr(0, 1)) != "P" || entry.DATE > last) break;
    if (entry.DATE + YearForwardDays(entry.DATE) <= kLastDay) permanent.push_back(isam.CurrentRecordId(kChannel));
  }

  // Everything else of the range goes but the to-do entries and, unless
  // asked for, the kinds T and D: deleted by the engine a stretch of days
  // at a time, one statement for all the entries of a stretch, and
  // committed about once a second as bulk work is. A deletion cut off here
  // has moved no permanent entry, and one run again over the range deletes
  // what is left and then moves them.
  std::vector<engine::Value> kept = {engine::Value(std::string("A")), engine::Value(std::string("P"))};
  if (!delete_t) kept.emplace_back(std::string("T"));
  if (!delete_d) kept.emplace_back(std::string("D"));
  constexpr DaySerial kStretchDays = 16;
  std::int64_t deleted = 0;
  isam.SetIndex(kChannel, "CalDate");
  for (DaySerial from = first; from <= last; from += kStretchDays) {
    const DaySerial to = std::min<std::int64_t>(last, std::int64_t{from} + kStretchDays - 1);
    deleted += isam.DeleteRange(kChannel, engine::Value(from), engine::Value(to), "MERIDIAN", kept);
    isam.CommitIfDue();
  }
  // What went is housekeeping: the programs the entries came from keep
  // them (model/record_identity.h).
  if (deleted > 0) NoteVanished(isam, Book::kCalendar, Removal::kHousekeeping);
  isam.SetIndex(kChannel, "CalDate");

  // The moves, all in one transaction: a permanent entry moved into the
  // range is in it as any other, so a commit among the moves would leave
  // some moved and some not, and a second run could not tell them apart.
  for (engine::RecordId id : permanent) {
    isam.MoveToRecord(kChannel, id);
    if (isam.AtEnd(kChannel)) continue;
    store::Retrieve(isam, kChannel, entry);
    const int days = YearForwardDays(entry.DATE);
    entry.DATE += days;
    entry.LEAD = AddDays(entry.LEAD, days);
    store::Update(isam, kChannel, entry);
  }
  isam.Commit();
  return deleted;
}

namespace {

// What a date prompt of the box ended with.
enum class DateAnswer { kDate, kLeave, kStartOver, kBadDate };

// Reads one date with the digit reader at (row, 63).
DateAnswer ReadRangeDate(Context& ctx, int row, DaySerial& date) {
  ctx.DigitKey = 0;
  std::string text = ReadDigits(ctx, row, 63);
  if (ctx.DigitKey == 1) return DateAnswer::kLeave;
  if (ctx.DigitKey == 2) return DateAnswer::kStartOver;
  if (!ParseDate(text, ctx.settings)) return DateAnswer::kBadDate;
  date = DateToSerial(ctx, text);
  return DateAnswer::kDate;
}

void ShowRangeDate(Context& ctx, int row, DaySerial date) {
  SetColour(ctx, 1, 15);
  MonoNormal(ctx);
  PrintAt(ctx, row, 48, FormatListDate(date, ctx.settings));
}

void ShowBoxTitle(Context& ctx) {
  SetColour(ctx, 4, 15);
  PrintAt(ctx, 10, 52, "Select APPOINTMENTS");
  PrintAt(ctx, 11, 57, "to Delete");
}

// The beginning and ending dates; false when the user left.
bool ReadRange(Context& ctx, DaySerial& first, DaySerial& last) {
  for (;;) {
    SetColour(ctx, 9, 15);
    PrintAt(ctx, 13, 48, "Beginning Date");
    PrintAt(ctx, 15, 48, "Ending Date");
    DateAnswer a = ReadRangeDate(ctx, 13, first);
    if (a == DateAnswer::kLeave) return false;
    if (a == DateAnswer::kDate) break;
    SetColour(ctx, 9, 15);
    // The digits already typed are blanked before the date is asked again,
    // so that a shorter text typed next is not read on the screen as the
    // rest of the one refused.
    BlankAt(ctx, 13, 63, 14);
    if (a == DateAnswer::kBadDate) ShowDateError(ctx, 16, 50);
  }
  SetColour(ctx, 9, 15);
  BlankAt(ctx, 16, 50, 25);
  BlankAt(ctx, 13, 46, 28);
  ShowRangeDate(ctx, 13, first);

  for (;;) {
    SetColour(ctx, 9, 15);
    DateAnswer a = ReadRangeDate(ctx, 15, last);
    if (a == DateAnswer::kLeave) return false;
    if (a == DateAnswer::kDate) break;
    SetColour(ctx, 9, 15);
    BlankAt(ctx, 15, 63, 14);
    if (a == DateAnswer::kBadDate) ShowDateError(ctx, 16, 50);
  }
  SetColour(ctx, 9, 15);
  BlankAt(ctx, 15, 47, 22);
  ShowRangeDate(ctx, 15, last);
  SetColour(ctx, 9, 15);
  BlankAt(ctx, 16, 50, 25);
  return true;
}

// Asks whether to delete the entries of `kind`: 1 yes, 0 no, -1 Esc.
int AskDeleteKind(Context& ctx, char kind) {
  SetColour(ctx, 9, 15);
  PrintAt(ctx, 15, 53, std::string("\"") + kind + "\" entries (Y)es (N)o ?");
  for (;;) {
    HideCursor(ctx);
    platform::Key key = ctx.console.WaitKey();
    if (key == platform::keys::Esc) return -1;
    if (!key.extended) {
      switch (key.code) {
        case 'Y': case 'y': return 1;
        case 'N': case 'n': return 0;
      }
    }
    Beep(ctx);
  }
}

// Asks for both kinds; false when the user left.
bool AskKinds(Context& ctx, bool& delete_t, bool& delete_d) {
  ShowBoxTitle(ctx);
  BlankArea(ctx, 12, 45, 18, 78);
  SetColour(ctx, 9, 15);
  PrintAt(ctx, 18, 46, "ESC - Exit");
  PrintAt(ctx, 14, 48, "Delete :");
  int t = AskDeleteKind(ctx, 'T');
  if (t < 0) return false;
  SetColour(ctx, 9, 15);
  BlankAt(ctx, 15, 50, 28);
  int d = AskDeleteKind(ctx, 'D');
  if (d < 0) return false;
  delete_t = t == 1;
  delete_d = d == 1;
  return true;
}

}  // namespace

void ShowDeletedCount(Context& ctx, std::int64_t deleted) {
  // The inside of the box is columns 41-79. The line starts at column 46
  // while it fits; a wider count moves it left, and a count too wide even
  // for that puts " been deleted" on the row below.
  constexpr int kInsideLeft = 41, kInsideRight = 79;
  const std::string done = "Done. ";
  const std::string count = DeletedCountText(deleted);
  const std::string tail = " been deleted";
  const int whole = static_cast<int>(done.size() + count.size() + tail.size());
  const bool one_row = whole <= kInsideRight - kInsideLeft + 1;
  const int first_row = static_cast<int>(done.size() + count.size());
  const int col = std::max(kInsideLeft, std::min(46, kInsideRight + 1 - (one_row ? whole : first_row)));

  Beep(ctx);
  SetColour(ctx, 9, 15);
  BlankArea(ctx, 12, 47, 16, 76);
  BlankArea(ctx, 15, kInsideLeft, 16, kInsideRight);
  PrintAt(ctx, 15, col, done);
  SetColour(ctx, 4, 15);
  const int count_col = col + static_cast<int>(done.size());
  PrintAt(ctx, 15, count_col, count);
  SetColour(ctx, 9, 15);
  if (one_row) {
    PrintAt(ctx, 15, count_col + static_cast<int>(count.size()), tail);
  } else {
    PrintAt(ctx, 16, count_col, tail);
  }
  WaitKey(ctx);
}

void DeleteAppointments(Context& ctx) {
  ctx.isam.SetIndex(kChannel, "CalDate");
  SetColour(ctx, 14, 1);
  DrawBox(ctx, 9, 40, 39, 10, 9, 15);
  ShowBoxTitle(ctx);
  SetColour(ctx, 9, 15);
  PrintAt(ctx, 18, 46, "ESC, F1 - Exit, F2 - Start Over");

  DaySerial first = 0, last = 0;
  bool delete_t = false, delete_d = false;
  if (ReadRange(ctx, first, last) && AskKinds(ctx, delete_t, delete_d))
    ShowDeletedCount(ctx, DeleteDateRange(ctx, first, last, delete_t, delete_d));

  ClearBox(ctx, 9, 40, 41, 10, 14, 1);
  ctx.isam.SetIndex(kChannel, "CalDate");
}

}  // namespace pelm

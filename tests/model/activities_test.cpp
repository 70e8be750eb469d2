// Today's lists as the model gives them, over a calendar and no screen:
// which entries are upcoming (up to a year ahead), to do and scheduled.
#include "model/activities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scratch_dir.h"
#include "model/text.h"
#include "store/schema.h"

namespace pelm {
namespace {

struct Entry {
  int days_from_today;
  std::int32_t time;
  int lead_days;
  const char* kind;
  const char* event;
};

TEST(Activities, EachListTakesItsEntriesInTheirOrder) {
  testing::ScratchDir dir;
  engine::Isam isam;
  store::OpenDataFiles(isam);
  const DaySerial today = SerialOf(2026, 12, 22);
  const Entry entries[] = {
      {-1, 0, 0, " ", "Yesterday"},
      {-3, 0, 0, "A", "Overdue"},
      {0, 0, 0, "a", "Small a"},  // a kind in small letters is still to do
      {0, 9 * 3600, 0, " ", "Nine"},
      {0, 0, 0, "P", "Permanent"},
      {0, 0, 0, "A", "To do today"},
      {1, 0, 1, " ", "Tomorrow"},
      {2, 0, 2, "A", "To do later"},  // announced, but to do
      {7, 0, 0, " ", "No lead"},
      {365, 0, 365, " ", "A year on"},
      {366, 0, 366, " ", "Past the year"},  // a lead no form makes
  };
  for (const Entry& e : entries) {
    store::AppointmentRecord r;
    r.DATE = today + e.days_from_today;
    r.TIME = e.time;
    r.LEAD = r.DATE - e.lead_days;
    r.MERIDIAN = e.kind;
    r.EVENT = Pad(e.event, 50);
    store::Insert(isam, store::kTimeChannel, r);
  }
  auto list = [&](void (*walk)(engine::Isam&, DaySerial, const TakeEntry&)) {
    std::vector<std::string> events;
    walk(isam, today, [&](const store::AppointmentRecord& r) { events.push_back(RTrim(r.EVENT)); });
    EXPECT_EQ(isam.GetIndex(store::kTimeChannel), "CalDate");
    return events;
  };
  EXPECT_EQ(list(ForEachUpcoming), (std::vector<std::string>{"Tomorrow", "A year on"}));
  EXPECT_EQ(list(ForEachToDo), (std::vector<std::string>{"Overdue", "Small a", "To do today"}));
  EXPECT_EQ(list(ForEachScheduled), (std::vector<std::string>{"Permanent", "Nine"}));
}

}  // namespace
}  // namespace pelm

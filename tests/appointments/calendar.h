// What the appointment tests share: entries written straight into table
// "Time", the table read back in "CalDate" order, and time values.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/dates.h"
#include "platform/headless_console.h"
#include "shell/context.h"
#include "store/records.h"
#include "store/schema.h"
#include "support/key_script.h"

namespace pelm::testing {

// A TIME or DURATION value.
constexpr std::int32_t T(int hours, int minutes) { return hours * 3600 + minutes; }

struct Entry {
  Entry(DaySerial date, std::int32_t time, std::int32_t duration, std::string event,
        std::string kind = " ", std::int32_t lead_days = 0, std::string comment1 = "")
      : date(date), time(time), duration(duration), event(std::move(event)), kind(std::move(kind)),
        lead_days(lead_days), comment1(std::move(comment1)) {}
  DaySerial date;
  std::int32_t time, duration;
  std::string event, kind;
  std::int32_t lead_days;
  std::string comment1;
};

inline store::AppointmentRecord RecordOf(const Entry& e) {
  store::AppointmentRecord r;
  r.DATE = e.date;
  r.TIME = e.time;
  r.DURATION = e.duration;
  r.MERIDIAN = e.kind;
  r.LEAD = e.date - e.lead_days;
  r.EVENT = e.event;
  r.COMMENT1 = e.comment1;
  return r;
}

inline void AddEntries(Context& ctx, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) store::Insert(ctx.isam, store::kTimeChannel, RecordOf(e));
}

// Every entry of table "Time" in "CalDate" order; moves the table's position.
inline std::vector<store::AppointmentRecord> ReadAll(Context& ctx) {
  std::vector<store::AppointmentRecord> all;
  ctx.isam.SetIndex(store::kTimeChannel, "CalDate");
  for (ctx.isam.MoveFirst(store::kTimeChannel); !ctx.isam.AtEnd(store::kTimeChannel);
       ctx.isam.MoveNext(store::kTimeChannel)) {
    store::AppointmentRecord r;
    store::Retrieve(ctx.isam, store::kTimeChannel, r);
    all.push_back(r);
  }
  return all;
}

inline std::vector<std::string> EventsOf(const std::vector<store::AppointmentRecord>& all) {
  std::vector<std::string> events;
  for (const auto& r : all) events.push_back(r.EVENT.substr(0, r.EVENT.find_last_not_of(' ') + 1));
  return events;
}

}  // namespace pelm::testing

// The system clock, behind an interface so that tests can set today.
#pragma once

namespace pelm::platform {

struct DateTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() const = 0;
};

// The local time of the machine.
class SystemClock : public Clock {
 public:
  DateTime Now() const override;
};

// A clock that shows whatever the test set.
class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime t = {}) : t_(t) {}
  void Set(DateTime t) { t_ = t; }
  DateTime Now() const override { return t_; }

 private:
  DateTime t_;
};

}  // namespace pelm::platform

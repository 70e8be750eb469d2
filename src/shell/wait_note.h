// The note on row 25 while a change of the files waits for another program
// that reads them (engine/record.h): shown once the engine has waited a
// second, and the row put back as it was once the wait is over. Row 25
// carries nothing else, so the note hides nothing of the screen.
#pragma once

#include <array>

#include "engine/record.h"
#include "platform/console.h"

namespace pelm {

class ReadersWaitNote : public engine::WaitNote {
 public:
  static constexpr const char* kText = "waiting for another program that reads the files";

  explicit ReadersWaitNote(platform::Console& console) : console_(console) {}

  void WaitingForReaders() noexcept override;
  void DoneWaiting() noexcept override;

 private:
  platform::Console& console_;
  std::array<platform::Cell, platform::kCols> kept_{};  // row 25 as it was
  bool shown_ = false;
};

}  // namespace pelm

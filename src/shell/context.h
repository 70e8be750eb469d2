// The program context: every piece of program-wide state of pelm, created
// at start-up with its console and its tables and passed by reference to the
// routines as their first argument. A test builds its own over the headless
// console, a set clock and a temporary directory; nothing lives in hidden
// globals, so tests run in any order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/isam.h"
#include "model/dates.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/settings.h"
#include "shell/wait_note.h"
#include "store/records.h"
#include "store/schema.h"

namespace pelm {

// The one screen save buffer: the cells of the most recently saved
// rectangle. Saving again replaces it; there is no stack.
struct SaveBuffer {
  int top = 0, left = 0, bottom = 0, right = 0;  // rows and columns, inclusive
  std::vector<platform::Cell> cells;             // row by row
  bool empty() const { return cells.empty(); }
};

struct Context : platform::KeyWaitHook {
  Context(platform::Console& console, platform::Clock& clock) : console(console), clock(clock) {
    console.SetKeyWaitHook(this);
    isam.SetWaitNote(&readers_note);
  }
  ~Context() override { console.SetKeyWaitHook(nullptr); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  platform::Console& console;
  platform::Clock& clock;
  // Shown while a commit waits for another program that reads the files;
  // made before the engine, so that the commits of its last closing can
  // still show it.
  ReadersWaitNote readers_note{console};
  engine::Isam isam;

  // The user's settings (the settings file's, read at start-up): the
  // conventions every date and time is typed and shown in, and the
  // printer and character set where the environment names none. A
  // context made without them has the defaults, the program's own
  // conventions.
  platform::Settings settings;

  // Display adapter found at start-up: "MDA", "CGA", "EGA", "PGA", "VGA" or
  // empty. Decides colour or monochrome rendering in every SetColour.
  std::string AdapterType = "VGA";

  // The key protocol.
  int LastKey = 0;   // key that ended the last EditField (0 = Enter / none)
  int DigitKey = 0;  // key that ended the last ReadDigits
  std::string SessionMode;  // " Edit " or " Add " once a session has run
  int DocumentFlag = 0;     // 0, or -1 while a documented entry is made

  // Menu state.
  int MenuChoice = 1;
  int ReportRedraw = 0;

  // The name of the card on screen, read by the appointment session.
  std::string CurrentName;

  // One record variable per table.
  store::AppointmentRecord Appointment;  // channel 1
  store::NameRecord CardBuffer;          // channel 2 (and 3 in archive work)
  store::MessageRecord Message;          // channel 5
  store::GroupTable GroupTable{};        // channel 6, elements 1-52

  SaveBuffer Saved;
  DateParts dateParts;  // of the date text last converted by DateToSerial
  std::array<int, 6> KindFlags{};  // elements 1-5: -1 set, 0 clear
  bool BannerShown = false;

  // The console tells the context before each key wait: the stretch of work
  // since the last wait is committed there.
  void BeforeKeyWait() override { isam.Commit(); }
  void WhilePolling() override { isam.CommitIfDue(); }
};

}  // namespace pelm

// A world for screen tests: a temporary working directory holding a copy of
// the generated Manager.MDB, the headless console, a set clock and a
// program context over them, with the database opened.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/headless_console.h"
#include "shell/context.h"

namespace pelm::testing {

// Makes a fresh temporary directory the working directory for its lifetime
// and removes it afterwards, returning to the directory it started in.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path old_;
  std::filesystem::path path_;
};

// Path of the Manager.MDB the build generated.
std::filesystem::path ShippedManager();

struct WorldOptions {
  bool colour = true;          // a colour console ("VGA"), else "MDA"
  bool copy_manager = true;    // place Manager.MDB in the directory
  bool open_database = true;   // run OpenDatabase
  platform::DateTime now{2026, 12, 22, 9, 5, 0};
};

class World {
 public:
  explicit World(WorldOptions options = {});
  // A world over a console of the test's own (a subclass of the headless
  // console); its colour setting is the console's own.
  World(WorldOptions options, std::unique_ptr<platform::HeadlessConsole> console);
  ~World();

  platform::HeadlessConsole& con() { return *console_; }
  platform::FixedClock& clock() { return clock_; }
  Context& ctx() { return *ctx_; }
  const std::filesystem::path& dir() const { return dir_.path(); }

  // The whole screen as text, for failure messages.
  std::string Screen() const { return console_->Screen(); }

 private:
  TempDir dir_;
  std::unique_ptr<platform::HeadlessConsole> console_;
  platform::FixedClock clock_;
  std::unique_ptr<Context> ctx_;
};

// A GoogleTest fixture with a default world.
class ScreenTest : public ::testing::Test {
 protected:
  World world;
  platform::HeadlessConsole& con() { return world.con(); }
  Context& ctx() { return world.ctx(); }
};

}  // namespace pelm::testing

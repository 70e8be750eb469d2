// What the utility tests share: a headless console whose looks at the
// keyboard without waiting see no key (so that the keys of the script are
// left for the prompts and the final wait) except an Esc planned for one
// of them, and a test world over it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/headless_console.h"
#include "platform/keys.h"
#include "support/world.h"

namespace pelm::testing {

class PollingConsole : public platform::HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;
  // The `n`-th look at the keyboard (1 = the first) sees Esc; 0 for none.
  void EscAtPoll(int n) { esc_at_ = n; }
  // Told at every look at the keyboard, with its number: for tests that
  // read the screen while a walk is under way.
  void OnPoll(std::function<void(int)> watch) { watch_ = std::move(watch); }

 protected:
  std::optional<platform::Key> TryReadKey() override {
    ++polls_;
    if (watch_) watch_(polls_);
    if (polls_ == esc_at_) return platform::keys::Esc;
    return std::nullopt;
  }

 private:
  int esc_at_ = 0;
  int polls_ = 0;
  std::function<void(int)> watch_;
};

// A test world over a PollingConsole.
class UtilityWorld {
 public:
  explicit UtilityWorld(WorldOptions options = {})
      : UtilityWorld(options, std::make_unique<PollingConsole>(options.colour)) {}
  PollingConsole& con() { return *console_; }
  Context& ctx() { return world_.ctx(); }
  World& world() { return world_; }

 private:
  UtilityWorld(WorldOptions options, std::unique_ptr<PollingConsole> console)
      : console_(console.get()), world_(options, std::move(console)) {}
  PollingConsole* console_;
  World world_;
};

}  // namespace pelm::testing

/*
 * Sets up what a screen test works in and takes it down again. TempDir makes a new directory the
 * working one, so that files named without a path fall there. World then copies in Manager.MDB,
 * builds the context over its console and clock, and opens the database. The options can leave out
 * the copy or the opening.
 */
#include "support/world.h"

#include <cstdlib>
#include <random>
#include <unistd.h>

#include "store/schema.h"

namespace pelm::testing {

TempDir::TempDir() : old_(std::filesystem::current_path()) {
  std::random_device rd;
  for (int attempt = 0;; ++attempt) {
    auto p = std::filesystem::temp_directory_path() /
             ("pelm-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    // A name already taken gives false, not an error, so the loop draws another number.
    if (std::filesystem::create_directory(p)) {
      path_ = p;
      break;
    }
    if (attempt > 100) throw std::runtime_error("cannot make a temporary directory");
  }
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  // The error code keeps these calls from throwing out of a destructor. The directory is left
  // before it is removed.
  std::error_code ec;
  std::filesystem::current_path(old_, ec);
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path ShippedManager() { return PELM_SHIPPED_MANAGER; }

World::World(WorldOptions options)
    : World(options, std::make_unique<platform::HeadlessConsole>(options.colour)) {}

World::World(WorldOptions options, std::unique_ptr<platform::HeadlessConsole> console)
    : console_(std::move(console)), clock_(options.now) {
  if (options.copy_manager) std::filesystem::copy_file(ShippedManager(), dir_.path() / "Manager.MDB");
  ctx_ = std::make_unique<Context>(*console_, clock_);
  ctx_->AdapterType = console_->HasColour() ? "VGA" : "MDA";
  if (options.open_database) {
    if (!store::OpenDatabase(ctx_->isam, ctx_->GroupTable))
      throw std::runtime_error("OpenDatabase failed in the test world");
  }
}

World::~World() {
  // The context goes before the console it was built over.
  ctx_.reset();
  console_.reset();
}

}  // namespace pelm::testing

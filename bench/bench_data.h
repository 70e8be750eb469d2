// Database files for the benchmarks, generated once through the engine into
// a cache directory and reused by later runs. The cache is PELM_BENCH_CACHE
// or, without it, a folder under the temporary directory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/isam.h"
#include "store/schema.h"

namespace pelm::bench {

// The working directory moved to `dir` for the lifetime of the object.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(old_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

inline std::filesystem::path CacheDir(const std::string& name) {
  const char* dir = std::getenv("PELM_BENCH_CACHE");
  return (dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) / name;
}

// The directory `dir`, holding the shipped Manager.MDB and the files that
// `fill` wrote through an engine opened there as at start-up. A directory
// whose generation did not finish is made again.
inline std::filesystem::path Prepared(const std::filesystem::path& dir,
                                      const std::function<void(engine::Isam&)>& fill) {
  namespace fs = std::filesystem;
  if (fs::exists(dir / "complete")) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(PELM_SHIPPED_MANAGER, dir / "Manager.MDB");
  {
    InDirectory in(dir);
    engine::Isam isam;
    store::GroupTable groups{};
    if (!store::OpenDatabase(isam, groups)) std::abort();
    fill(isam);
  }
  if (std::FILE* done = std::fopen((dir / "complete").c_str(), "w")) std::fclose(done);
  return dir;
}

}  // namespace pelm::bench

// A fresh temporary directory that is the current working directory for
// the life of the object (the engine finds its files there), removed with
// everything in it afterwards.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace pelm::testing {

class ScratchDir {
 public:
  ScratchDir() {
    char old[PATH_MAX];
    if (::getcwd(old, sizeof old) == nullptr) throw std::runtime_error("getcwd failed");
    old_ = old;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pelm-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (::chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
  }
  ~ScratchDir() {
    if (::chdir(old_.c_str()) != 0) return;
    std::error_code ec;
    // A test may have made the directory or its files read-only.
    ::chmod(path_.c_str(), 0700);
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) {
      ::chmod(entry.path().c_str(), 0600);
    }
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string old_;
  std::string path_;
};

}  // namespace pelm::testing

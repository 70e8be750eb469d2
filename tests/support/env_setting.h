// An environment variable set (or removed) for the length of a test, and
// put back as it was when the setting goes.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace pelm::testing {

class EnvSetting {
 public:
  explicit EnvSetting(std::string name, std::optional<std::string> value = std::nullopt) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    Set(value);
  }
  ~EnvSetting() { Set(old_); }
  EnvSetting(const EnvSetting&) = delete;
  EnvSetting& operator=(const EnvSetting&) = delete;

  void Set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace pelm::testing

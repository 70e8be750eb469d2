// The one error type through which the engine and the devices (printer,
// text files) report a failure: it names the file or device and says the
// cause in words. Screens that trap failures catch this type and nothing
// wider, so that a test's exhausted key script and genuine bugs still rise.
#pragma once

#include <stdexcept>
#include <string>

namespace pelm::platform {

class ProgramError : public std::runtime_error {
 public:
  ProgramError(std::string where, std::string cause)
      : std::runtime_error(where.empty() ? cause : where + ": " + cause),
        where_(std::move(where)),
        cause_(std::move(cause)) {}
  const std::string& where() const { return where_; }
  const std::string& cause() const { return cause_; }

 private:
  std::string where_;
  std::string cause_;
};

}  // namespace pelm::platform

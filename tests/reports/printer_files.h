// What the report tests share: the printer setting of the environment for
// the length of a test, and the printed bytes read back as pages of lines.
#pragma once

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace pelm::testing {

// Sets PELM_PRINTER (or removes it, for the default LPT1.PRN) and puts back
// what was there when it goes.
class PrinterSetting {
 public:
  explicit PrinterSetting(std::optional<std::string> value = std::nullopt) {
    if (const char* old = std::getenv(platform::kPrinterVariable)) old_ = old;
    Set(value);
  }
  ~PrinterSetting() { Set(old_); }
  PrinterSetting(const PrinterSetting&) = delete;
  PrinterSetting& operator=(const PrinterSetting&) = delete;

  void Set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(platform::kPrinterVariable, value->c_str(), 1);
    } else {
      ::unsetenv(platform::kPrinterVariable);
    }
  }

 private:
  std::optional<std::string> old_;
};

inline std::string FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The printed bytes as pages (split at each form feed) of lines (each
// ended by CR LF). Bytes after the last form feed make the last page; a
// line left without its CR LF is kept with a "<no line end>" mark so a
// test sees it.
using Page = std::vector<std::string>;
inline std::vector<Page> PagesOf(const std::string& bytes) {
  std::vector<Page> pages(1);
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\f') {
      if (!line.empty()) pages.back().push_back(line + "<no line end>");
      line.clear();
      pages.emplace_back();
    } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      pages.back().push_back(line);
      line.clear();
      ++i;
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) pages.back().push_back(line + "<no line end>");
  return pages;
}

}  // namespace pelm::testing

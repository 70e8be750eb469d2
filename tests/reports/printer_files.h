// What the report tests share: the printer setting of the environment for
// the length of a test, and the printed bytes read back as pages of lines.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/cp437.h"
#include "platform/printer.h"
#include "support/env_setting.h"

namespace pelm::testing {

// Sets PELM_PRINTER (or removes it, for the default LPT1.PRN), with
// PELM_CHARSET removed so that jobs are UTF-8, and puts back what was there
// when it goes.
class PrinterSetting {
 public:
  explicit PrinterSetting(std::optional<std::string> value = std::nullopt)
      : printer_(platform::kPrinterVariable, std::move(value)) {}
  void Set(const std::optional<std::string>& value) { printer_.Set(value); }

 private:
  EnvSetting printer_;
  EnvSetting charset_{platform::kCharsetVariable};
};

inline std::string FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A printed file read back as the report wrote it: the UTF-8 of the job
// turned back into code page 437, the line ends and form feeds as they are.
// A file that is not UTF-8 fails the test.
inline std::string PrintedText(const std::string& name) {
  const std::string bytes = FileBytes(name);
  EXPECT_TRUE(platform::IsUtf8(bytes)) << name << " is not UTF-8";
  std::string text, run;
  for (char c : bytes) {
    if (c == '\r' || c == '\n' || c == '\f') {
      text += platform::Utf8ToCp437(run) + c;
      run.clear();
    } else {
      run.push_back(c);
    }
  }
  return text + platform::Utf8ToCp437(run);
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

#include "platform/installation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace pelm::platform {
namespace {

// The places of the tools and the data relative to the bin directory, as
// the build's install layout gives them ("../libexec/pelm", "../share/pelm").
constexpr std::string_view kBinToTools = PELM_BIN_TO_TOOLS;
constexpr std::string_view kBinToData = PELM_BIN_TO_DATA;

// The directory `relative` to the program's, written plainly
// ("/usr/bin/../share/pelm" is "/usr/share/pelm").
std::string Beside(std::string_view relative) {
  const std::string dir = ProgramDirectory();
  if (dir.empty()) return "";
  std::string path = (std::filesystem::path(dir) / relative).lexically_normal().string();
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string ProgramDirectory() {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string self(path, static_cast<std::size_t>(n));
  std::size_t slash = self.rfind('/');
  return slash == std::string::npos ? "" : self.substr(0, slash == 0 ? 1 : slash);
}

std::string ToolDirectory() {
  const std::string installed = Beside(kBinToTools);
  struct stat st;
  if (!installed.empty() && ::stat(installed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return installed;
  return ProgramDirectory();
}

std::string InstalledDataFile(std::string_view name) {
  const std::string dir = Beside(kBinToData);
  if (dir.empty()) return "";
  const std::string file = dir + "/" + std::string(name);
  struct stat st;
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? file : "";
}

}  // namespace pelm::platform

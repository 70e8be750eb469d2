// Where the files installed with the programs are. They are found from the
// running program's own place (/proc/self/exe), never through a prefix
// built in, so that an installation works wherever it was put (a user's
// ~/.local as well as a package's /usr): the engine's tools in
// libexec/pelm and the shared data (Manager.MDB) in share/pelm, both beside
// the bin directory of pelm and pelmutl. In a build tree the tools are
// built beside the programs and the data in share/pelm beside bin, as when
// installed.
#pragma once

#include <string>
#include <string_view>

namespace pelm::platform {

// The directory of the running program ("" when it cannot be told).
std::string ProgramDirectory();

// The directory of the engine's tools: libexec/pelm of the installation
// when there is one, else the program's own directory.
std::string ToolDirectory();

// The path of the installed data file `name` ("Manager.MDB"), or "" when
// the installation has none.
std::string InstalledDataFile(std::string_view name);

}  // namespace pelm::platform

/*
 * Takes the first line of a machine id file, else the host name.
 */
#include "platform/machine.h"

#include <unistd.h>

#include <climits>
#include <fstream>

namespace pelm::platform {

std::string MachineIdentity() {
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(file);
    std::string id;
    if (std::getline(in, id) && !id.empty()) return id;
  }
  // The spare zero byte ends the name even if it is cut.
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) == 0) return host;
  return "";
}

}  // namespace pelm::platform

// What tells this machine from every other one.
#pragma once

#include <string>

namespace pelm::platform {

// The machine's lasting identity: the systemd machine id (/etc/machine-id,
// or D-Bus's copy of it), else the host name; "" when the system tells
// neither. It is a secret of the machine's: a caller hashes it with
// something of its own and never shows it.
std::string MachineIdentity();

}  // namespace pelm::platform

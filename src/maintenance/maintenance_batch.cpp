// Writing the maintenance batch.
#include "maintenance/maintenance_batch.h"

#include "platform/files.h"

namespace pelm::maintenance {

void WriteMaintenanceBatch() {
  platform::TextFileWriter batch(kBatchFile);
  for (std::string_view line : kMaintenanceBatch) batch.WriteLine(line);
  batch.Close();
}

}  // namespace pelm::maintenance

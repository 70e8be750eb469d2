// Writing the maintenance batch.
#include "maintenance/maintenance_batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/files.h"

namespace pelm::maintenance {

void WriteMaintenanceBatch() {
  // A file of the batch's name (in any letter case) is replaced, not
  // written through: were it a link to another file, that file would be
  // overwritten with the batch and left so once the link is deleted. A
  // directory of that name stays, and the writing then fails.
  struct stat st;
  if (::lstat(platform::ResolveFileName(kBatchFile).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    platform::RemoveFile(kBatchFile);
  }
  platform::TextFileWriter batch(kBatchFile);
  try {
    for (std::string_view line : kMaintenanceBatch) batch.WriteLine(line);
    batch.Close();
  } catch (const platform::ProgramError&) {
    // A batch cut short (by a full disk) is none: what was made of it
    // goes (the writer closes it as it goes itself).
    ::unlink(platform::ResolveFileName(kBatchFile).c_str());
    throw;
  }
}

}  // namespace pelm::maintenance

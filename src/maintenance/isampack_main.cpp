// isampack FILE: the engine's pack tool. The file is compacted and its
// previous version kept as the file's name with the extension ".bak".
#include "engine/upkeep.h"
#include "maintenance/upkeep_tool.h"

int main(int argc, char** argv) {
  using namespace pelm;
  using namespace pelm::maintenance;
  static const platform::ProgramTable program = UpkeepToolTable(
      "isampack", "Compact a PELM database file, keeping its previous version as FILE's name with .bak.");
  return RunUpkeepTool(argc, argv, program, [](const std::string& file) {
    const std::string name = platform::ResolveFileName(file);
    return UpkeepResult{{ToolReport::Outcome::kPacked, name, AfterName(engine::PackFile(file), name)}, 0};
  });
}

// isamrepr FILE: the engine's repair tool. A damaged file is rebuilt from
// every record that can still be read, the file as it was kept beside it;
// a sound one is left as it is. Of the program's own files it knows what
// belongs in them, and takes what came with the program from the installed
// copy (the help texts of Manager.MDB).
#include "engine/upkeep.h"
#include "maintenance/upkeep_tool.h"
#include "platform/installation.h"
#include "store/schema.h"

int main(int argc, char** argv) {
  using namespace pelm;
  using namespace pelm::maintenance;
  static const platform::ProgramTable program = UpkeepToolTable(
      "isamrepr", "Repair a PELM database file: rebuild a damaged one from every record still readable.");
  return RunUpkeepTool(argc, argv, program, [](const std::string& file) {
    engine::RepairSetup setup;
    setup.catalogue = &store::PelmFiles();
    setup.installed_copy = [](const std::string& name) { return platform::InstalledDataFile(name); };
    const engine::Repair repair = engine::RepairFile(file, setup);
    return UpkeepResult{{repair.rebuilt ? ToolReport::Outcome::kRebuilt : ToolReport::Outcome::kSound, repair.file,
                         AfterName(repair.line, repair.file)},
                        repair.whole ? 0 : kNotWhole};
  });
}

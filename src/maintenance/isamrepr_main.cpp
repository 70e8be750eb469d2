// isamrepr FILE: the engine's repair tool. A damaged file is rebuilt from
// every record that can still be read; a sound one is left as it is.
#include "engine/upkeep.h"
#include "maintenance/upkeep_tool.h"

int main(int argc, char** argv) {
  using namespace pelm::maintenance;
  static const pelm::platform::ProgramTable program = UpkeepToolTable(
      "isamrepr", "Repair a PELM database file: rebuild a damaged one from every record still readable.");
  return RunUpkeepTool(argc, argv, program, pelm::engine::RepairFile);
}

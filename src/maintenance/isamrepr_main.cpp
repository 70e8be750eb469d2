// isamrepr FILE: the engine's repair tool. A damaged file is rebuilt from
// every record that can still be read; a sound one is left as it is.
#include "engine/upkeep.h"
#include "maintenance/upkeep_tool.h"

int main(int argc, char** argv) {
  return pelm::maintenance::RunUpkeepTool(argc, argv, "isamrepr", pelm::engine::RepairFile);
}

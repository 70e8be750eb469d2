// isampack FILE: the engine's pack tool. The file is compacted and its
// previous version kept as the file's name with the extension ".bak".
#include "engine/upkeep.h"
#include "maintenance/upkeep_tool.h"

int main(int argc, char** argv) {
  return pelm::maintenance::RunUpkeepTool(argc, argv, "isampack", pelm::engine::PackFile);
}

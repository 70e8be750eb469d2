// proisamd: the engine's driver. Under DOS it was loaded into memory before
// the program ("/I" options set its buffers) and unloaded with "/d"; on
// Linux the engine is a library of each program, so there is nothing to
// load or unload and the driver succeeds quietly. An option it does not
// know is reported (exit status 2).
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* option = argv[i];
    bool known = option[0] == '/' && (option[1] == 'I' || option[1] == 'i' ||
                                      ((option[1] == 'd' || option[1] == 'D') && option[2] == '\0'));
    if (!known) {
      std::fprintf(stderr, "proisamd: unknown option %s (the options are /I... and /d)\n", option);
      return 2;
    }
  }
  return 0;
}

// Program entry on POSIX systems.
#include <clocale>
#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "platform/process_setup.h"
#include "platform/text_rules.h"
#include "system/real_system.h"

#ifndef VIDBINDER_VERSION
#error "VIDBINDER_VERSION must give the project's version"
#endif

namespace {

constexpr char kUsage[] =
    "Usage: vidbinder [--] VIDEO\n"
    "       vidbinder --help | --version\n"
    "\n"
    "Writes the AviSynth script VIDEO.avs beside the video, from vidbinder.txt beside\n"
    "the program or from the built-in template; runs DGAVCIndex.exe (or DGIndex.exe)\n"
    "from the program's folder on the video and waits for it; then starts the AVI\n"
    "wrapper (makeAVIS.exe unless the template names another) on the script.\n"
    "Indexer parameters come from vidbinder.ini beside the program. A beep means that\n"
    "something failed. \"--\" ends the options, so that a video may be named --help.\n";

// Answers --help and --version, which stand alone; drops a leading "--".
// Returns false when the program has answered and must end.
bool TakeOptions(int& argc, char**& argv) {
  if (argc < 2) return true;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return false;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::puts("vidbinder " VIDBINDER_VERSION);
    return false;
  }
  if (std::strcmp(argv[1], "--") == 0) {
    // The program's own name moves up into the place of the "--".
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  platform::PrepareProcess();
  if (!TakeOptions(argc, argv)) return 0;
  platform::EndQuietlyOnCrash(BeepAfterCrash);
  // The user's locale decides the case-insensitive comparison and the lead
  // bytes of a double-byte character set, both matters of LC_CTYPE only;
  // the other categories are not loaded, which saves start-up time.
  std::setlocale(LC_CTYPE, "");
  const TextRules rules = platform::SystemTextRules();
  RealStartup startup(argc, argv);
  RealFileSystem files;
  RealProcessLauncher processes(rules.paths);
  RealUserInterface ui(rules.paths);
  System system{files, processes, ui, rules};
  return RunProgram(startup, system);
}

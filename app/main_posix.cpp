// Program entry on POSIX systems.
#include "app/entry.h"

int main(int argc, char** argv) {
  InstallCrashHandler();
  const TextRules rules = SystemTextRules();
  RealStartup startup(argc, argv, rules);
  RealFileSystem files;
  RealProcessLauncher processes;
  RealUserInterface ui;
  System system{files, processes, ui, rules};
  return RunProgram(startup, system);
}

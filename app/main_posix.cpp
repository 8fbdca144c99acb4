// Program entry on POSIX systems.
#include <clocale>

#include "app/entry.h"

int main(int argc, char** argv) {
  PreparePosixProcess();
  InstallCrashHandler();
  // The user's locale decides the case-insensitive comparison and the lead
  // bytes of a double-byte character set.
  std::setlocale(LC_ALL, "");
  const TextRules rules = SystemTextRules();
  const std::unique_ptr<Startup> startup = PosixStartup(argc, argv);
  RealFileSystem files;
  RealProcessLauncher processes;
  RealUserInterface ui;
  System system{files, processes, ui, rules};
  return RunProgram(*startup, system);
}

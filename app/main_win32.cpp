// Program entry on Windows: a GUI-subsystem program that never opens a
// window of its own, so no console appears either.
#include <windows.h>

#include "app/entry.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  InstallCrashHandler();
  const TextRules rules = SystemTextRules();
  // The arguments come from the system's command line, not from argv.
  const std::unique_ptr<Startup> startup = Win32Startup(rules);
  RealFileSystem files;
  RealProcessLauncher processes;
  RealUserInterface ui;
  System system{files, processes, ui, rules};
  return RunProgram(*startup, system);
}

#pragma once

// The seams as the running system provides them, written once over the
// platform's primitives.

#include <string>
#include <vector>

#include "system/file_system.h"
#include "system/process_launcher.h"
#include "system/startup.h"
#include "system/user_interface.h"
#include "text/text_rules.h"

class RealFileSystem : public FileSystem {
 public:
  explicit RealFileSystem(const TextRules& rules) : rules_(rules) {}
  bool IsExistingFile(const std::string& path) override;
  std::unique_ptr<FileReader> OpenForReading(const std::string& path, SystemError* error) override;
  bool WriteFile(const std::string& path, const BytesSource& source, const WriteOptions& options,
                 SystemError* error) override;

 private:
  TextRules rules_;
};

class RealProcessLauncher : public ProcessLauncher {
 public:
  explicit RealProcessLauncher(const PathSyntax& syntax) : syntax_(syntax) {}
  ProgramEnd RunAndWait(const std::string& program, const std::string& parameters) override;
  StartResult Start(const std::string& program, const std::string& parameters,
                    const std::string& directory, SystemError* error) override;

 private:
  PathSyntax syntax_;
};

class RealUserInterface : public UserInterface {
 public:
  explicit RealUserInterface(const PathSyntax& syntax) : syntax_(syntax) {}
  void ShowNotice(const std::string& caption, const std::string& text) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void SignalFailure(const std::string& reason) override;

 private:
  PathSyntax syntax_;
};

class RealStartup : public Startup {
 public:
  // POSIX: the arguments main got (argv[0] the program); Windows takes its
  // own command line and ignores them.
  RealStartup(int argc, char** argv) : argc_(argc), argv_(argv) {}
  std::vector<Argument> Arguments() override;
  std::string OwnProgramPath() override;
  bool IsFullPath(const std::string& path) override;
  std::optional<std::string> FullPathOf(const std::string& relative) override;

 private:
  int argc_;
  char** argv_;
};

// The beep a crash ends with: safe in a signal handler.
void BeepAfterCrash();

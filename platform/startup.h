#pragma once

#include <memory>
#include <string>
#include <vector>

#include "text/text_rules.h"

// One argument from the program's command line.
struct ProgramArgument {
  std::string bytes;  // as the ANSI code page spells it
  bool exact = true;  // false when the bytes name something other than what was given
};

// What the program learns about itself when it starts.
class Startup {
 public:
  virtual ~Startup() = default;

  // The arguments after the program itself, empty ones left out.
  virtual std::vector<ProgramArgument> Arguments() = 0;

  // The running executable's full path; empty if the system cannot say.
  virtual std::string ExecutablePath() = 0;
};

// The running system's start-up facts. Each system defines only its own
// factory: Windows keeps the command line as one text and reads it itself
// (double-byte characters by rules.lead_bytes); POSIX takes what main got.
std::unique_ptr<Startup> Win32Startup(const TextRules& rules);
std::unique_ptr<Startup> PosixStartup(int argc, char** argv);

// POSIX only (Windows has nothing of the kind and does not define it):
// undoes what the starting process may have handed down that would break a
// run. SIGCHLD back to its default, so the indexer can be waited for;
// SIGPIPE and SIGXFSZ ignored, so a closed pipe or a file size limit makes a
// write fail instead of killing the program; descriptors 0 to 2 opened on
// /dev/null where they are closed, so no file opened later takes their
// numbers. Call first thing in main.
void PreparePosixProcess();

// The text rules of the running system: path syntax, the ANSI code page's
// lead bytes and the locale's case-insensitive comparison. On POSIX they
// follow the C locale that main has set from the environment.
TextRules SystemTextRules();

// Makes a crash (access violation, illegal instruction and the like) end the
// program with one default beep and exit code 0 instead of a system report.
void InstallCrashHandler();

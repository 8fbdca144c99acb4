#pragma once

// This process and what it is given: its arguments, its own file, the
// current folder, the environment, the clock, random bytes, and what main
// puts right first.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/text_rules.h"

namespace platform {

// The arguments after the program itself, empty ones left out: the one
// place that rule is kept. POSIX: argv; Windows: the UTF-16 command line,
// split by the Windows rule (argc and argv are not used).
std::vector<Argument> ProgramArguments(int argc, char** argv);

// The full path of the file that holds this program's code (never a
// dynamic loader that started it), spelled as arguments are; nullopt when
// the system cannot say, which the program takes as no folder of its own.
// Linux: the mapping of its code in /proc; another POSIX system: nullopt.
std::optional<std::string> OwnProgramPath();

// The current folder as the system names it; nullopt when it cannot be
// named (removed, out of reach, too long) or spelled.
std::optional<std::string> CurrentFolder();

// relative made full against the current folder and spelled as arguments
// are. POSIX joins the bytes as they are (links are not resolved, ".."
// stays); Windows folds them as GetFullPathNameW does. nullopt when that
// cannot be done.
std::optional<std::string> FullPathOf(const std::string& relative);

// The environment variable's value; nullopt when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

// The same as an ExactPath, every character kept (Windows: not only those
// the ANSI code page can spell).
std::optional<ExactPath> EnvironmentPath(const std::string& name);

// Sets the variable in this process's environment, which every program it
// starts from then on inherits; nullopt removes it. An ASCII name and value.
void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value);

// This process's id, as the system lists it.
unsigned long ProcessId();

// The date and time of day as the user's clock shows them.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Now, in the user's time zone (POSIX: as TZ or the system sets it); all
// zero where the system cannot say.
LocalTime LocalTimeNow();

// Fills bytes with count random bytes from the system's own source, which
// no one can predict; false when the system gave none (no caller has a use
// for why: each goes another way).
bool FillRandom(unsigned char* bytes, std::size_t count);

// Puts right what the starting process may have handed down that would
// break a run. POSIX: SIGCHLD back to its default, so that a child can be
// waited for; SIGPIPE and SIGXFSZ ignored, so that a closed pipe or a file
// size limit makes a write fail instead of ending the program; descriptors
// 0 to 2 opened on /dev/null where they are closed, so that no file opened
// later takes their numbers. Windows: nothing needs it.
void PrepareProcess();

// Makes a crash (an access violation, an illegal instruction, abort) end
// the program at once with exit code 0 after on_crash, which is called at
// most once and must be safe in a signal handler. No system report is
// shown. A temporary file being written is removed first.
void EndQuietlyOnCrash(void (*on_crash)());

}  // namespace platform

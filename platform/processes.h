#pragma once

// Running and starting other programs: thin wrappers of the system's
// calls (an error pointer may be null). Which program is meant, and where it is looked for, is
// decided above this layer: a program is always given here by its path.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system_error.h"
#include "text/command_line.h"
#include "text/indexer_output.h"

namespace platform {

// How a program that was to run has ended.
struct ProgramEnd {
  enum class Kind {
    kNotStarted,    // no process was created, or it could not execute the file
    kExited,        // code is its exit code
    kKilled,        // POSIX: ended by a signal, code is its number
    kStillRunning,  // a wait with a limit gave up; the program runs on
  };
  Kind kind = Kind::kNotStarted;
  // Signed: on Windows all 32 bits, so that a crashed program's status
  // (0xC0000005) is negative; on POSIX 0 to 255.
  std::int32_t code = 0;
  SystemError error;  // why, where it was not started

  static ProgramEnd NotStarted(SystemError why) { return {Kind::kNotStarted, 0, std::move(why)}; }
  static ProgramEnd Exited(std::int32_t code) { return {Kind::kExited, code, {}}; }
};

// Runs the program at path with the parameters, in this process's
// environment and current directory, and waits for it without a time
// limit. Windows: CreateProcessA with the command line "<path>"
// <FilledParameterText> byte for byte, the exit code 1 where it cannot be
// read; a command script (.bat, .cmd) through cmd.exe /s /c, which then
// reads exactly that line, whatever quotes it holds (see
// RunGoesThroughACommandInterpreter). POSIX: FilledParameterWords as its
// arguments; never through a shell. "%1" is filled by the code page's (the
// locale's) lead bytes.
ProgramEnd RunAndWait(const std::string& path, const ToolParameters& parameters);

// Hears what a watched program writes, piece by piece as it comes.
using OutputWatcher = std::function<void(OutputStream, std::string_view)>;

// RunAndWait, with the program's standard error (and its standard output
// too where output is true) read through a pipe: each piece goes on to this
// process's own stream unchanged, then to watcher. A stream of this process
// that is closed, or takes nothing for a few seconds (a full pipe nobody
// reads), is given nothing more; the program's is still read and heard.
// Windows: as RunAndWait; the program keeps its own console and nothing is
// heard.
ProgramEnd RunAndWatch(const std::string& path, const ToolParameters& parameters, bool output,
                       const OutputWatcher& watcher);

// Runs the program at path with exactly these arguments, each one word,
// and waits at most limit for it (then leaves it running: kStillRunning).
// errors, where given, gets what the program wrote to its standard error
// while it was waited for (at most 64 KiB).
ProgramEnd RunWithArguments(const std::string& path, const std::vector<std::string>& arguments,
                            std::chrono::milliseconds limit, std::string* errors = nullptr);

// RunWithArguments for a program that may not outlive limit: one still
// running then is killed and reaped (and comes back as kStillRunning).
// output, where given, gets what it wrote to its standard output (at most
// 64 KiB); its standard error is the caller's.
ProgramEnd RunWithin(const std::string& path, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds limit, std::string* output = nullptr);

// A program started with exactly these arguments that runs beside this one
// and is never left behind: the destructor ends it as Finish(0) does.
class BackgroundProgram {
 public:
  // nullptr where it could not be started.
  static std::unique_ptr<BackgroundProgram> Start(const std::string& path,
                                                  const std::vector<std::string>& arguments);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // Whether it has not ended yet.
  bool Running();
  // Waits at most limit for it to end, then kills it; either way it is
  // reaped.
  void Finish(std::chrono::milliseconds limit);

 private:
  explicit BackgroundProgram(std::intptr_t id) : id_(id) {}
  std::intptr_t id_;  // POSIX: its process id; Windows: its process handle
  bool ended_ = false;
};

// Starts the program at path so that it outlives this one, in directory,
// minimised where the system has that, and does not wait: Windows through
// the shell (ShellExecuteExW, SW_SHOWMINIMIZED) with FilledParameterText;
// POSIX in a session of its own with input from /dev/null, with
// FilledParameterWords. True when the program was started.
bool StartDetached(const std::string& path, const ToolParameters& parameters,
                   const std::string& directory, SystemError* error);

// Whether the system, asked to start the file at path, may hand it to a
// command interpreter, which expands %NAME% (and, with delayed expansion
// on, !NAME!) in its whole command line, quoted or not, the file's own path
// included. Windows: every file but a program (.exe, .com), since the shell
// starts the rest through the program of their type: a .cmd or .bat
// through cmd.exe, a shortcut (.lnk) through whatever it points at. POSIX:
// never, a program is executed directly.
bool MayReachACommandInterpreter(const std::string& path);

// Whether RunAndWait hands the file at path to a command interpreter, which
// reads the line "<path>" <parameters> as commands, or would if it could run
// it: Windows, a command script (.bat, .cmd, run by cmd.exe) and a shortcut
// (.lnk, which the shell hands on, and CreateProcess cannot run), case
// ignored and trailing dots and blanks dropped as Windows drops them from a
// name. POSIX: never.
bool RunGoesThroughACommandInterpreter(const std::string& path);

// Whether path names a file this process may start: POSIX, an ordinary file
// with execute permission; Windows, an existing file that is no folder.
bool IsStartableFile(const std::string& path);

// The folders the system searches for a program named without one, in
// order: PATH, or, where PATH is unset or empty, the system's default path
// (POSIX confstr; Windows none). As written on POSIX; on Windows unquoted,
// as the shell reads them ("C:\a;b" in quotes is one folder). Entries may
// be relative or empty.
std::vector<std::string> ProgramSearchPath();

// The path the system registers for the program of that name; "" where it
// registers none (Windows: App Paths in the registry; POSIX: never).
std::string RegisteredProgram(const std::string& name);

}  // namespace platform

#pragma once

// Running and starting tools: one request, two verbs. Run waits for the
// tool's end; Start does not, and hands back the tool to be looked at or
// finished later. A tool is given by its full path with its command ready:
// nothing is looked up, split or filled here.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_error.h"

namespace platform {

enum class Stream { kOutput, kErrors };

// What a run does with one standard stream of the tool.
enum class StreamUse {
  kOwn,   // this program's own stream, handed on: nothing is read
  kKeep,  // read through a pipe and kept in ToolEnd, its first kKeptBytes
  // Read through a pipe, written on to this program's stream of the same
  // kind as it comes (one that takes nothing for kStreamPatience is given
  // nothing more), and heard.
  kPassOnAndHear,
};

// A tool's answer or complaint fits many times over; a flood is not held.
inline constexpr std::size_t kKeptBytes = std::size_t{64} * 1024;

// Hears the kPassOnAndHear streams while the tool is waited for.
class Hearing {
 public:
  // The next piece of stream, split anywhere, even inside a line.
  virtual void Heard(Stream stream, std::string_view piece) = 0;
  // Called at least every kMeanwhileInterval while a pipe of the tool is
  // open, however much or little it writes: room for work beside the run.
  virtual void Meanwhile() = 0;

 protected:
  ~Hearing() = default;
};
// A notification changes a few times a second at most: this often is enough.
inline constexpr std::chrono::milliseconds kMeanwhileInterval{100};

// What a tool is given after its path, ready as each system takes it.
struct ToolCommand {
  std::vector<std::string> words;  // POSIX: its arguments, each one word as it is
  // Windows: the rest of its command line, "\"<path>\" <parameter_text>"
  // byte for byte; through the shell its parameters.
  std::string parameter_text;
};

// Windows, a tool that outlives this program: how its window opens.
enum class Show { kAsTheToolLikes, kMinimised };

enum class Lifetime {
  kWithThisProgram,  // a started tool still running when it is dropped is ended
  // Never waited for nor ended, its streams its own. Windows: started
  // through the shell (ShellExecuteExW), as the file's default action;
  // POSIX: in a session of its own, with input from /dev/null.
  kOutlivesThisProgram,
};

// What a stream's pipe that cannot be made does to the run.
enum class NoPipe {
  kFail,        // the tool is not started: Failure "make a pipe for"
  kRunUnheard,  // it runs with that stream left as this program's (ToolEnd::unheard says why)
};

struct RunRequest {
  std::string path;  // full, as the system takes it
  ToolCommand command;
  std::string folder;  // its current folder; "" keeps this program's
  Show show = Show::kAsTheToolLikes;
  Lifetime lifetime = Lifetime::kWithThisProgram;
  StreamUse output = StreamUse::kOwn;
  StreamUse errors = StreamUse::kOwn;
  Hearing* hearing = nullptr;  // for kPassOnAndHear; may be null
  // Run: how long it may take before it is ended; nullopt: as long as it takes.
  std::optional<std::chrono::milliseconds> limit;
  NoPipe no_pipe = NoPipe::kFail;
};

struct ToolEnd {
  enum class How {
    // code: its exit code; on Windows all 32 bits, signed, so that a
    // crashed tool's 0xC0000005 is negative.
    kExited,
    kSignalled,     // POSIX: code is the signal's number
    kEndedAtLimit,  // it overran its limit and was ended (and reaped)
  };
  How how = How::kExited;
  std::int32_t code = 0;
  std::string output, errors;      // what was kept of a kKeep stream
  std::optional<Failure> unheard;  // NoPipe::kRunUnheard: why a stream was left as ours
};

// A tool that Start started. Movable; each side keeps its own State.
class StartedTool {
 public:
  struct State;
  explicit StartedTool(std::unique_ptr<State> state);
  StartedTool(StartedTool&&) noexcept;
  StartedTool& operator=(StartedTool&&) noexcept;
  // Ends and reaps a tool of kWithThisProgram still running.
  ~StartedTool();

  // Whether it still runs; never waits, but takes what its pipes hold now.
  // A tool that outlives this program is not followed: false.
  bool Running();
  // Waits for its end, at most limit (then it is ended: kEndedAtLimit).
  // Failure: its end could not be learned. A tool that outlives this
  // program gives an exit code 0 at once.
  Result<ToolEnd> Finish(std::optional<std::chrono::milliseconds> limit = std::nullopt);

 private:
  std::unique_ptr<State> state_;
};

// Failure: it could not be started (no such file, not executable, a NUL in
// its command, a pipe with NoPipe::kFail), with the system's reason.
Result<StartedTool> Start(const RunRequest& request);
// Start, then Finish(request.limit).
Result<ToolEnd> Run(const RunRequest& request);

// Facts of the system, for the decisions above.

// Whether the system, asked to start the file at path through its shell
// (Lifetime::kOutlivesThisProgram), may hand it to a command interpreter,
// which expands %NAME% (and, with delayed expansion on, !NAME!) in its
// whole command line, quoted or not, the file's own path included.
// Windows: every file but a program (.exe, .com), since the shell starts
// the rest through the program of their type: a .cmd or .bat through
// cmd.exe, a shortcut (.lnk) through whatever it points at. POSIX: never.
bool MayReachACommandInterpreter(const std::string& path);

// Whether Run, and a Start that does not outlive this program, hand the
// file at path to a command interpreter, which reads the line "<path>"
// <parameter_text> as commands, or would if it could run it: Windows, a
// command script (.bat, .cmd, run by cmd.exe /s /c) and a shortcut (.lnk,
// which the shell hands on, and CreateProcess cannot run), case ignored and
// trailing dots and blanks dropped as Windows drops them from a name.
// POSIX: never.
bool RunGoesThroughACommandInterpreter(const std::string& path);

// Whether path names a file this process may start: POSIX, an ordinary file
// with execute permission; Windows, an existing file that is no folder.
bool IsStartableFile(const std::string& path);

// The folders the system searches for a tool named without one, in order:
// PATH, or, where PATH is unset or empty, the system's default path (POSIX
// confstr; Windows none). As written on POSIX; on Windows unquoted, as the
// shell reads them ("C:\a;b" in quotes is one folder). Entries may be
// relative or empty.
std::vector<std::string> SearchPathFolders();

// The path the system registers for the tool of that name (Windows: App
// Paths in the registry; POSIX: never).
std::optional<std::string> RegisteredTool(const std::string& name);

// Whether a tool whose streams are left as this program's shows them to
// the user itself: Windows, where a console tool started by a program
// without a console gets a console window of its own, which catching its
// streams would leave empty; POSIX: never.
bool ToolsKeepTheirOwnConsole();

}  // namespace platform

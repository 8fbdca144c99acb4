#pragma once

// Helpers shared by the POSIX implementations.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// argv pointers into words, ended by nullptr. Build it before any fork: the
// child must not allocate.
std::vector<char*> ArgvOf(std::vector<std::string>& words);

// Every program this one starts is started through the helpers below. The
// program at path (as given: never looked up on PATH) gets words as its
// argv, this process's environment, default signal dispositions and an
// empty signal mask (an ignored signal would otherwise stay ignored across
// exec). Whether the exec itself worked comes back through a close-on-exec
// pipe, so it does not depend on how the C library spawns.

// Starts the program in this process's directory. Returns its process id,
// or -1 when it could not be executed.
pid_t StartProcess(const std::string& path, std::vector<std::string> words);

// Waits for a started process. Returns its exit code, minus the signal
// number for a child ended by a signal, or -1 when the wait failed.
std::int32_t WaitForExit(pid_t pid);

// As WaitForExit, but gives up after limit and returns nullopt, leaving the
// process running.
std::optional<std::int32_t> WaitForExitWithin(pid_t pid, std::chrono::milliseconds limit);

// StartProcess and WaitForExit: the exit code, minus the signal number, or
// -1 when the program could not be run.
std::int32_t SpawnAndWait(const std::string& path, std::vector<std::string> words);

// Starts the program so that it outlives this one: in directory ("" keeps
// this process's), in a session of its own, with standard input from
// /dev/null, and not waited for. True when the program was executed.
bool SpawnDetached(const std::string& path, std::vector<std::string> words,
                   const std::string& directory);

// The first executable regular file named name in the PATH directories, or "".
std::string FindOnPath(const std::string& name);

// Whether path is a regular file this process may execute.
bool IsExecutableFile(const std::string& path);

// Rings the terminal's bell; false when the process has no terminal. Safe to
// call from a signal handler.
bool RingTerminalBell();

// The full path of the running executable; "" when the system cannot say.
// Defined per system (executable_path_linux.cpp on Linux).
std::string OwnExecutablePath();

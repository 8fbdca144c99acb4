#pragma once

// Helpers shared by the POSIX implementations.

#include <cstdint>
#include <string>
#include <vector>

// argv pointers into words, ended by nullptr. Build it before any fork: the
// child must not allocate.
std::vector<char*> ArgvOf(std::vector<std::string>& words);

// Runs the program at path (as given: never looked up on PATH) with words as
// its argv, in this process's environment and directory, and waits. Returns
// the exit code, minus the signal number for a child ended by a signal, or
// -1 when it could not be run.
std::int32_t SpawnAndWait(const std::string& path, std::vector<std::string> words);

// The first executable regular file named name in the PATH directories, or "".
std::string FindOnPath(const std::string& name);

// Whether path is a regular file this process may execute.
bool IsExecutableFile(const std::string& path);

// Rings the terminal's bell, if the process has a terminal. Safe to call
// from a signal handler.
void RingTerminalBell();

// The full path of the running executable; "" when the system cannot say.
// Defined per system (executable_path_linux.cpp on Linux).
std::string OwnExecutablePath();

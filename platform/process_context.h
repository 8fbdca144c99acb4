#pragma once

// What the program learns about itself and its surroundings: arguments,
// its own file, the current directory, the environment.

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
// dynamic loader that started it), spelled as arguments are; "" when the
// system cannot say.
std::string OwnProgramPath();

// Whether path is full: POSIX, it starts with "/"; Windows, a drive letter,
// a colon and a separator, or two separators.
bool IsFullPath(const std::string& path);

// The current directory as the system names it; nullopt when it cannot be
// named (removed, out of reach, too long) or spelled.
std::optional<std::string> CurrentDirectory();

// relative made full against the current directory and spelled as
// arguments are. POSIX joins the bytes as they are (links are not
// resolved, ".." stays); Windows folds them as GetFullPathNameW does.
// nullopt when that cannot be done.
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

}  // namespace platform

#pragma once

#include <string_view>

#include "platform/startup.h"
#include "platform/system.h"

// The whole run: checks that a video was named, locates the program and
// runs the job on the first argument. Any failure that escapes ends in one
// default beep. Returns the process's exit code, which is always 0.
int RunProgram(Startup& startup, System& system);

// Whether a video path can be written into the script's string literals and
// the tools' command lines as it is: no double quote, no control byte.
bool IsSafeVideoPath(std::string_view path);

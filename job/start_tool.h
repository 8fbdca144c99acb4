#pragma once

#include <string>

#include "platform/system.h"
#include "text/program_location.h"

// Starts program through the system's shell, minimised, in program.dir, with
// every "%1" of the parameter pattern replaced by the video path. Does not
// wait. True when the program was started.
//
// Its partner for the indexing tool is ProcessLauncher::RunAndWait, which
// runs a program with its parameters and waits for its exit code.
bool StartTool(System& system, const ProgramLocation& program, const std::string& program_name,
               const std::string& pattern, const std::string& video_path);

#pragma once

#include <string>

#include "app/program_location.h"
#include "platform/system.h"

// Starts program through the system's shell, minimised, in the program
// folder, with every "%1" of the parameter pattern replaced by the video
// path. Does not wait. True when the program was started.
//
// Its partner for the indexing tool is ProcessLauncher::RunAndWait, which
// runs a command line unchanged and waits for its exit code.
bool StartTool(System& system, const ProgramLocation& program, const std::string& program_name,
               const std::string& pattern, const std::string& video_path);

#pragma once

#include <string>

#include "platform/system.h"
#include "text/program_location.h"

// Turns one video into an AviSynth script beside it, runs the indexing tool
// found beside the program and waits for it, then starts the AVI wrapper.
// Every expected failure (a file that cannot be written, a tool that cannot
// run) ends in at most one default beep here; only the unexpected, such as
// exhausted memory, leaves it as an exception.
void RunJob(const std::string& video_path, const ProgramLocation& program, System& system);

// The file the sample template is written to: settings_base with the
// system's sample suffix, and ".sample" more where that would be the
// program's own file.
std::string SampleTemplatePath(const std::string& settings_base, const ProgramLocation& program,
                               const PathSyntax& paths);

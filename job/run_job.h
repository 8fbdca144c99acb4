#pragma once

#include <string>

#include "app/program_location.h"
#include "platform/system.h"

// Turns one video into an AviSynth script beside it, runs the indexing tool
// found beside the program and waits for it, then starts the AVI wrapper.
// Failures it does not handle itself are thrown to the caller.
void RunJob(const std::string& video_path, const ProgramLocation& program, System& system);

// The file the sample template is written to: SettingsBase itself, or
// SettingsBase + ".sample" where that would be the program's own file.
std::string SampleTemplatePath(const std::string& settings_base, const ProgramLocation& program);

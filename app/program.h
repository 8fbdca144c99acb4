#pragma once

#include "job/process_video.h"
#include "system/system.h"

// The whole run: checks that a video was named, locates the program, reads
// the settings once and processes the video, turning every failure into
// one default beep that says why to whoever looks. The log gets a line for
// the start and, before each beep, its reason. Returns the process's exit
// code, which is always 0. choices hold for every video.
int RunProgram(const Startup& startup, System& system, const JobChoices& choices = {});

#pragma once

// Whether a video's name leaves room for the files named after it: a name
// of 250 bytes gets its script, but "<name>.ffindex" is past the 255 bytes
// a name may have, and the script would name an index that can never be.

#include <optional>
#include <string>

#include "job/process_video.h"
#include "system/system.h"

// nullopt where the name of the video at path, with suffix after it (what
// its template's files add: ".ffindex"), fits in its folder's file system;
// else the outcome kNameTooLong, before anything is written or run.
std::optional<JobOutcome> NameLeavesNoRoom(const std::string& video_path, const std::string& suffix,
                                           System& system);

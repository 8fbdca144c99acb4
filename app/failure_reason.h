#pragma once

#include <string>
#include <string_view>

#include "job/process_video.h"
#include "text/shown_line.h"

// The lines that say why the program beeped, spelled as
// platform::ExactOf spells text, so that every name in them is the
// name of the very file (Windows: UTF-8, whatever the code page holds): the
// texts given here are spelled so, and the paths of an outcome are spelled
// so by these functions.

// The one line that says why a video made the program beep, for whoever
// looks: "vidbinder: /v/clip.mkv: cannot write /v/clip.mkv.avs: Permission
// denied". program is the program's name, video the video as given. A
// name's control bytes (c1: the character set's) are written out, so that
// the line stays one line and no terminal acts on it.
std::string FailureReason(std::string_view program, std::string_view video,
                          const JobOutcome& outcome, C1Controls c1);

// The same line for a failure of the whole start or of one video that the
// job never saw: "<program>: <subject>: <what>".
std::string FailureLine(std::string_view program, std::string_view subject, std::string_view what,
                        C1Controls c1);

// what, with the system's words for failure's reason after it where there
// are any: "cannot write /v/a.avs: Permission denied". The file concerned
// fills the system's words where they leave a place for one: subject, or
// else the failure's path.
std::string FailureBecause(const std::string& what, const platform::Failure& failure,
                           std::string_view subject = {});

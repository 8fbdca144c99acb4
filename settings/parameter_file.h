#pragma once

#include <string>

#include "job/indexing_tools.h"
#include "platform/system.h"
#include "text/line_list.h"

// The parameter file beside the program: SettingsBase + ".ini", one
// name=value line per indexing tool.
//
// Returns the value of the first line named after the tool's key (case
// ignored by the user's locale), or "" when there is none. A missing or
// 0-byte file is created with the default lines; a file that holds anything
// is never changed, even when it cannot be read or yields no line, and the
// default lines are then used in memory only. No failure leaves this step.
// work must be empty and holds the file's lines afterwards.
std::string ReadIndexerParameters(System& system, const std::string& settings_base,
                                  const IndexingTool& tool, LineList& work);

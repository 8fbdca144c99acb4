#pragma once

#include <string>

#include "platform/system.h"
#include "text/line_list.h"

// The template file beside the program: SettingsBase + ".txt", the script's
// lines with "%1" for the video path, plus at most one directive line naming
// the AVI wrapper ("makeAVIS" alone, or "makeAVIS=<program>").
//
// When the file yields at least one line, fills work with the script (the
// directive line removed, "%1" replaced), sets *avi_maker from the directive
// ("" when there is none) and returns true. Otherwise returns false and the
// built-in template is to be used; no failure leaves this step.
bool LoadTemplateFile(System& system, const std::string& settings_base,
                      const std::string& video_path, LineList& work, std::string* avi_maker);

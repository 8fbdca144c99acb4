#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "text/line_list.h"

// The directive line that names the AVI wrapper in a template: the name
// alone on its line names default_program, "<name>=<program>" names that
// program (an empty one names none).
struct WrapperDirective {
  std::string_view name;
  std::string_view default_program;
};

// The script that a template gives. "%1" is replaced only as the script is
// written (PutFilledLines), so that a large one is never held twice.
struct ScriptTemplate {
  LineList lines;         // the directive line removed, "%1" still in them
  std::string avi_maker;  // "" when the template names no AVI wrapper
};

// The template file beside the program: settings_base + ".txt", the script's
// lines with "%1" for the video path, plus at most one directive line.
// nullopt when the file is missing, unreadable or yields no line: the
// built-in template is to be used then. No failure leaves this step.
std::optional<ScriptTemplate> LoadTemplateFile(System& system, const std::string& settings_base,
                                               const WrapperDirective& directive);

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "text/bytes_sink.h"

// The directive line that names the AVI wrapper in a template: the name
// alone on its line names default_program, "<name>=<program>" names that
// program (an empty one names none).
struct WrapperDirective {
  std::string_view name;
  std::string_view default_program;
};

// The script that a template gives. "%1" is replaced only as the script is
// written (PutFilledText), so that a large one is never held whole.
struct ScriptTemplate {
  BytesSource text;       // its lines each ended by CR LF, the directive line left out
  std::string avi_maker;  // "" when the template names no AVI wrapper
};

// The template file beside the program: settings_base + ".txt", the script's
// lines with "%1" for the video path, plus at most one directive line.
// nullopt when the file is missing, unreadable or yields no line: the
// built-in template is to be used then. No failure leaves this step.
//
// The file stays open in the result, which reads it again as the script is
// written: a large template is never held in memory.
std::optional<ScriptTemplate> LoadTemplateFile(System& system, const std::string& settings_base,
                                               const WrapperDirective& directive);

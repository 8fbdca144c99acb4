#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/script_template.h"
#include "system/system.h"

// The directive line that names the AVI wrapper in a template: the name
// alone on its line names default_program, "<name>=<program>" names that
// program (an empty one names none).
struct WrapperDirective {
  std::string_view name;
  std::string_view default_program;
};

// What a template file gives: the script's lines without the directive
// line, and the AVI wrapper it names ("" for none).
struct TemplateFile {
  ScriptTemplate script;
  std::string avi_wrapper;
};

// The template file beside the program: settings_base + ".txt", the script's
// lines with "%1" for the video path, plus at most one directive line. It is
// read once, up to its first NUL. nullopt when the file is missing,
// unreadable or yields no line: the built-in template is to be used then.
// No failure leaves this step.
std::optional<TemplateFile> LoadTemplateFile(System& system, const std::string& settings_base,
                                             const WrapperDirective& directive);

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
// lines, the AVI wrapper it names ("" for none), and the indexer its
// indexer line names (nullopt without one; "" for none).
struct TemplateFile {
  ScriptTemplate script;
  std::string avi_wrapper;
  std::optional<std::string> indexer;
};

// The template file at path: the script's lines with "%1" for the video
// path, plus at most one wrapper directive line (found by the user's
// locale's case rules) and one indexer line ("indexer=<name>", the name by
// ASCII case rules); only the first of each counts, later ones are
// ordinary lines. It is read once, up to its first NUL. nullopt when the
// file is missing, unreadable or yields no line: the next template serves
// then. No failure leaves this step.
std::optional<TemplateFile> LoadTemplateFile(System& system, const std::string& path,
                                             const WrapperDirective& directive);

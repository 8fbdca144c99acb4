#pragma once

#include <optional>
#include <string>

#include "settings/builtin_settings.h"
#include "settings/script_template.h"
#include "system/system.h"
#include "text/program_location.h"

// A file that could not be written, and why.
struct FileFailure {
  std::string path;
  SystemError error;
};

// What every video of one start is processed with, read once at the start
// from the files beside the program, in this order: the parameter file
// (only when an indexing tool was found), the template file, and, where the
// built-in template serves, the sample template written beside the program.
struct Settings {
  const IndexingTool* indexer = nullptr;  // nullptr: none lies beside the program
  // The indexer's parameters, "%1" still in them: from the parameter file,
  // else the tool's built-in ones.
  std::string indexer_parameters;
  ScriptTemplate script;    // the script's lines, "%1" still in them
  std::string avi_wrapper;  // "" when no AVI wrapper is to be started
  // The built-in template serves, but its sample could not be written
  // beside the program: no video can be processed (the user could not see
  // which template made the script).
  std::optional<FileFailure> sample_not_written;
};

Settings LoadSettings(System& system, const ProgramLocation& program);

// The file the sample template is written to: settings_base with the
// system's sample suffix, and ".sample" more where that would be the
// program's own file.
std::string SampleTemplatePath(const std::string& settings_base, const ProgramLocation& program,
                               const PathSyntax& paths);

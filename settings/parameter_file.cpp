#include "settings/parameter_file.h"

std::string ReadIndexerParameters(System& system, const std::string& settings_base,
                                  const IndexingTool& tool, LineList& work) {
  const std::string path = settings_base + ".ini";

  // Only a missing or empty file may be (re)written: anything else is the
  // user's, even when it cannot be read now or is in an encoding we do not
  // understand.
  bool may_write = true;
  if (system.files.IsExistingFile(path)) {
    try {
      may_write = work.ReadFile(system.files, path) == 0;
    } catch (const std::exception&) {
      may_write = false;
    }
  }

  if (work.Count() == 0) {
    for (const IndexingTool& each : kIndexingTools)
      work.Append(std::string(each.parameter_key) + "=" + each.builtin_parameters);
    if (may_write) {
      try {
        work.WriteFile(system.files, path);
      } catch (const std::exception&) {
        // The defaults in memory serve this job.
      }
    }
  }

  const int line = work.FindName(tool.parameter_key, system.text.equals_ignoring_case);
  return line < 0 ? std::string() : work.ValueOf(static_cast<std::size_t>(line));
}

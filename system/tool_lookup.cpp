#include "system/tool_lookup.h"

#include "platform/files.h"
#include "platform/process_context.h"
#include "platform/processes.h"
#include "text/text_ops.h"

namespace {

// folder + name with one separator between them.
std::string Joined(const std::string& folder, const std::string& name, const PathSyntax& syntax) {
  if (folder.empty() || syntax.separators.find(folder.back()) != std::string_view::npos)
    return folder + name;
  return folder + syntax.directory_separator + name;
}

std::optional<std::string> IfStartable(const std::string& path) {
  if (platform::IsStartableFile(path)) return path;
  return std::nullopt;
}

// A program named where it lies: a file there is the one meant, even one
// that cannot be started (which is then told as a failure to start, not as
// a program missing).
std::optional<std::string> IfThere(const std::string& path) {
  if (platform::IsExistingFile(path)) return path;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindOnSearchPath(const std::string& name, const PathSyntax& syntax) {
  // A relative registration would name a file in the current directory.
  const std::string registered = platform::RegisteredProgram(name);
  if (IsFullPath(registered, syntax) && platform::IsStartableFile(registered)) return registered;
  for (const std::string& folder : platform::ProgramSearchPath()) {
    if (folder.empty()) continue;
    // A relative folder, where it counts, is checked and run by the same
    // full path, not relative to whatever directory the program is started
    // in.
    std::optional<std::string> full = folder;
    if (!IsFullPath(folder, syntax)) {
      if (!syntax.relative_search_folders_count) continue;
      full = platform::FullPathOf(folder);
    }
    if (!full) continue;
    if (std::optional<std::string> found = IfStartable(Joined(*full, name, syntax))) return found;
  }
  return std::nullopt;
}

std::optional<std::string> FindProgram(const std::string& name, const std::string& directory,
                                       const PathSyntax& syntax) {
  if (name.empty()) return std::nullopt;
  if (name.find_first_of(syntax.separators) != std::string::npos) {
    if (IsFullPath(name, syntax)) return IfThere(name);
    return IfThere(Joined(directory, name, syntax));
  }
  if (std::optional<std::string> beside = IfThere(Joined(directory, name, syntax))) return beside;
  return FindOnSearchPath(name, syntax);
}

#include "system/tools.h"

#include "platform/files.h"
#include "platform/process_context.h"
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

// A tool named where it lies: a file there is the one meant, even one that
// cannot be started (which is then told as a failure to start, not as a
// tool missing).
std::optional<std::string> IfThere(const std::string& path) {
  if (platform::IsExistingFile(path)) return path;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindOnSearchPath(const std::string& name, const PathSyntax& syntax) {
  // A relative registration would name a file in the current folder.
  std::optional<std::string> registered = platform::RegisteredTool(name);
  if (registered && IsFullPath(*registered, syntax) && platform::IsStartableFile(*registered))
    return registered;
  for (const std::string& folder : platform::SearchPathFolders()) {
    if (folder.empty()) continue;
    // A relative folder, where it counts, is checked and run by the same
    // full path, not relative to whatever folder the tool is started in.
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

std::vector<std::string> Tools::FullSearchFolders() {
  std::vector<std::string> full;
  for (std::string& folder : platform::SearchPathFolders())
    if (!folder.empty() && IsFullPath(folder, syntax_)) full.push_back(std::move(folder));
  return full;
}

std::optional<std::string> Tools::FindInFullSearchFolders(const std::string& name) {
  if (name.empty() || name.find_first_of(syntax_.separators) != std::string::npos)
    return std::nullopt;
  for (const std::string& folder : FullSearchFolders())
    if (std::optional<std::string> found = IfStartable(Joined(folder, name, syntax_))) return found;
  return std::nullopt;
}

std::optional<std::string> Tools::Find(const std::string& name, const std::string& folder) {
  if (name.empty()) return std::nullopt;
  if (name.find_first_of(syntax_.separators) != std::string::npos) {
    if (IsFullPath(name, syntax_)) return IfThere(name);
    return IfThere(Joined(folder, name, syntax_));
  }
  if (std::optional<std::string> beside = IfThere(Joined(folder, name, syntax_))) return beside;
  return FindOnSearchPath(name, syntax_);
}

Starter Tools::StarterOf(const std::string& path, Verb verb) {
  if (verb == Verb::kRun)
    return platform::RunGoesThroughACommandInterpreter(path) ? Starter::kCommandInterpreter
                                                             : Starter::kDirect;
  return platform::MayReachACommandInterpreter(path) ? Starter::kExpandingShell : Starter::kDirect;
}

platform::Result<platform::ToolEnd> Tools::RunAndWait(const std::string& path,
                                                      const platform::ToolCommand& command,
                                                      platform::Hearing& hearing) {
  platform::RunRequest request;
  request.path = path;
  request.command = command;
  if (!platform::ToolsKeepTheirOwnConsole()) {
    request.output = request.errors = platform::StreamUse::kPassOnAndHear;
    request.hearing = &hearing;
  }
  // A run without an index is worse than one not heard.
  request.no_pipe = platform::NoPipe::kRunUnheard;
  return platform::Run(request);
}

platform::Result<void> Tools::Start(const std::string& path, const platform::ToolCommand& command,
                                    const std::string& folder) {
  platform::RunRequest request;
  request.path = path;
  request.command = command;
  request.folder = folder;
  request.show = platform::Show::kMinimised;
  request.lifetime = platform::Lifetime::kOutlivesThisProgram;
  const platform::Result<platform::StartedTool> started = platform::Start(request);
  if (!started) return started.failure();
  return {};
}

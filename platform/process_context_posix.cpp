// Arguments, the current directory and the environment on POSIX systems.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/process_context.h"

namespace platform {

std::vector<Argument> ProgramArguments(int argc, char** argv) {
  std::vector<Argument> arguments;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '\0') arguments.emplace_back(argv[i]);
  return arguments;
}

bool IsFullPath(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::optional<std::string> CurrentDirectory() {
  std::string buffer(256, '\0');
  while (true) {
    if (getcwd(buffer.data(), buffer.size())) {
      buffer.resize(std::char_traits<char>::length(buffer.data()));
      // Linux names an unreachable directory "(unreachable)/...".
      if (!IsFullPath(buffer)) return std::nullopt;
      return buffer;
    }
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> FullPathOf(const std::string& relative) {
  const std::optional<std::string> directory = CurrentDirectory();
  if (!directory) return std::nullopt;
  // Byte for byte: links are not resolved and "." or ".." are not folded,
  // so the path still means what it meant here.
  return directory->back() == '/' ? *directory + relative : *directory + "/" + relative;
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<ExactPath> EnvironmentPath(const std::string& name) {
  std::optional<std::string> value = EnvironmentVariable(name);
  if (!value) return std::nullopt;
  return ExactPath{std::move(*value)};
}

void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

}  // namespace platform

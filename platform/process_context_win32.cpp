// The program's arguments, its own file, the current directory and the
// environment on Windows, spelled in the ANSI code page.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/code_page_win32.h"
#include "platform/process_context.h"
#include "text/command_line.h"

namespace platform {

std::vector<Argument> ProgramArguments(int, char**) {
  // Only the UTF-16 line holds every name as the user gave it. The ANSI
  // line is no help even where it decodes: a character it cannot hold may
  // become a quote or a blank and split it differently (U+FF02, a
  // full-width quote, is a plain quote there under code page 1252).
  std::vector<Argument> arguments;
  for (const std::wstring& wide : ProgramArgumentsOf<wchar_t>(GetCommandLineW())) {
    if (std::optional<std::string> exact = win32::ExactAnsiOf(wide)) {
      arguments.push_back(Argument::Spelled(std::move(*exact), win32::Utf8Of(wide)));
    } else if (std::optional<std::string> spelled = win32::AnsiPathOf(wide)) {
      arguments.push_back(Argument::Spelled(std::move(*spelled), win32::Utf8Of(wide)));
    } else {
      arguments.push_back(Argument::Unspelled(win32::BestAnsiOf(wide), win32::Utf8Of(wide)));
    }
  }
  return arguments;
}

std::string OwnProgramPath() { return win32::OwnModuleSpelledPath(); }

bool IsFullPath(const std::string& path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return true;
  const char drive = path.empty() ? '\0' : path[0];
  const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
  return letter && path.size() >= 3 && path[1] == ':' && separator(path[2]);
}

std::optional<std::string> CurrentDirectory() {
  std::wstring directory;
  DWORD size = MAX_PATH + 1;
  while (true) {
    directory.assign(size, L'\0');
    const DWORD got = GetCurrentDirectoryW(size, directory.data());
    if (got == 0) return std::nullopt;
    if (got < size) {
      directory.resize(got);
      return win32::AnsiPathOf(directory);
    }
    size = got;  // the size needed, with the final null
  }
}

std::optional<std::string> FullPathOf(const std::string& relative) {
  const std::wstring full = win32::FullPathOf(win32::WideFromAnsi(relative));
  if (full.empty()) return std::nullopt;
  return win32::AnsiPathOf(full);
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  // Through the UTF-16 value, spelled as GetEnvironmentVariableA would: its
  // own conversion is unreliable under Wine (see WideEnvironmentVariable).
  const std::optional<std::wstring> value =
      win32::WideEnvironmentVariable(win32::WideFromAnsi(name).c_str());
  if (!value) return std::nullopt;
  return win32::BestAnsiOf(*value);
}

std::optional<ExactPath> EnvironmentPath(const std::string& name) {
  const std::optional<std::wstring> value =
      win32::WideEnvironmentVariable(win32::WideFromAnsi(name).c_str());
  if (!value) return std::nullopt;
  return ExactPath{win32::Utf8FromWide(*value)};
}

void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value) {
  // The process's environment block, which CreateProcess hands on.
  SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
}

unsigned long ProcessId() { return GetCurrentProcessId(); }

}  // namespace platform

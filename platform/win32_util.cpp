// Text conversion, the command line's arguments and the program's own path
// on Windows. Only Win32 code lives here.
#include "platform/win32_util.h"

#include <climits>
#include <stdexcept>

#include "text/command_line.h"

std::wstring WideFromAnsi(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  if (bytes.size() > INT_MAX) throw std::length_error("text too long to convert");
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
  return wide;
}

std::string OwnModuleFileName(DWORD first_buffer_size) {
  // Far beyond the longest path Windows allows, even at two bytes a character.
  constexpr std::size_t kLargestBuffer = 1 << 20;
  std::string path(first_buffer_size > 0 ? first_buffer_size : 1, '\0');
  while (true) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD got = GetModuleFileNameA(nullptr, path.data(), size);
    if (got == 0) return std::string();
    // A cut path fills the buffer, or stops one byte short of its end where
    // a double-byte character would not have fitted whole (as Wine does,
    // without saying so). Only a path that ends further from the end of the
    // buffer is known to be whole.
    if (got + 2 < size) {
      path.resize(got);
      return path;
    }
    if (path.size() >= kLargestBuffer) return std::string();
    path.resize(path.size() * 2);
  }
}

std::vector<ProgramArgument> ArgumentsOfCommandLines(std::string_view ansi_line,
                                                     std::wstring_view wide_line,
                                                     const LeadBytes& lead) {
  const std::vector<std::string> ansi = ProgramArgumentsOf<char>(ansi_line, lead);
  const std::vector<std::wstring> wide = ProgramArgumentsOf<wchar_t>(wide_line);
  std::vector<ProgramArgument> arguments;
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    const bool exact = i < wide.size() && WideFromAnsi(ansi[i]) == wide[i];
    arguments.push_back({ansi[i], exact});
  }
  return arguments;
}

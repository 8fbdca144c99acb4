// The thread's last error and the system's words for an error on Windows.
#include <windows.h>

#include <string>

#include "platform/system_error.h"

namespace platform {

SystemError LastSystemError() { return {static_cast<long>(GetLastError()), {}}; }

std::string DescribeSystemError(const SystemError& error) {
  if (error.code == 0) return error.reason;
  char* text = nullptr;
  // The system's words in the user's language; inserts ("%1") stay as they
  // are, since nothing is there to fill them.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error.code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string words(text != nullptr ? text : "", text != nullptr ? length : 0);
  if (text != nullptr) LocalFree(text);
  // "The system cannot find the file specified.\r\n": the words go into a
  // sentence of the caller's.
  while (!words.empty() && (words.back() == '.' || words.back() == ' ' || words.back() == '\r' ||
                            words.back() == '\n'))
    words.pop_back();
  if (words.empty()) return "error " + std::to_string(static_cast<unsigned long>(error.code));
  return words;
}

}  // namespace platform

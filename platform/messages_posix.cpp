// POSIX systems have no message boxes and no system beep of their own;
// word of what went wrong goes to standard error.
#include <unistd.h>

#include "platform/descriptor_posix.h"
#include "platform/messages.h"

namespace platform {

std::optional<bool> ShowMessageBox(const std::string&, const std::string&, bool) {
  return std::nullopt;
}

bool SystemBeep() { return false; }

bool HasSystemBeep() { return false; }

void WriteDiagnostic(const std::string& line) {
  // One that took nothing is given no more, so that a batch of failures
  // does not wait at each.
  static bool taken = true;
  if (taken) taken = WriteAllToStream(STDERR_FILENO, line + "\n");
}

}  // namespace platform

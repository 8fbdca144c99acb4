// Message boxes, the default beep and the debug output on Windows.
#include <windows.h>

#include "platform/messages.h"

namespace platform {

std::optional<bool> ShowMessageBox(const std::string& caption, const std::string& text,
                                   bool question) {
  const int answer = MessageBoxA(nullptr, text.c_str(), caption.c_str(), question ? MB_YESNO : 0);
  // A notice counts once it is closed, however; 0 (and -1 from Wine without
  // a display) means no box was shown.
  return question ? answer == IDYES : answer > 0;
}

bool HasSystemBeep() { return true; }

bool SystemBeep() {
  MessageBeep(MB_OK);
  return true;
}

void WriteDiagnostic(const std::string& line) { OutputDebugStringA(line.c_str()); }

}  // namespace platform

// Message boxes and the default beep on Windows. Only Win32 code lives here.
#include "platform/user_interface.h"

#include <windows.h>

void RealUserInterface::ShowNotice(const std::string& caption, const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), 0);
}

bool RealUserInterface::AskYesNo(const std::string& caption, const std::string& text) {
  return MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_YESNO) == IDYES;
}

void RealUserInterface::DefaultBeep() { MessageBeep(MB_OK); }

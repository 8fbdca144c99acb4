#pragma once

// Messages to the user, and word of what went wrong to whoever looks.

#include <optional>
#include <string>

namespace platform {

// A message box with no owner window and no icon: an OK button alone, or
// Yes and No for a question (MessageBoxA with style 0 or MB_YESNO). True
// only for Yes; nullopt where the system has no message boxes (POSIX).
std::optional<bool> ShowMessageBox(const std::string& caption, const std::string& text,
                                   bool question);

// The system's default beep (MessageBeep(MB_OK)); false where the system
// has none (POSIX). Safe to call from a crash handler.
bool SystemBeep();

// Whether SystemBeep gives a beep here (Windows): the system's beep and
// debug output then stand for a desktop's sounds and notifications.
bool HasSystemBeep();

// One line, spelled as ExactSpellingOf spells text, where a program without
// a window leaves word of what went wrong: POSIX, standard error, given no
// more lines once it took nothing for a few seconds; Windows,
// the debug output (OutputDebugStringW, so that a debugger shows every name
// exactly), which a debug-output viewer shows too, shortened in the middle
// of its longest parts where it would be too long for one of its lines.
void WriteDiagnostic(const std::string& line);

}  // namespace platform

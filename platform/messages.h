#pragma once

// Talking to the user without a window of one's own: a message box, the
// system's beep, the controlling terminal, and a line of what went wrong
// for whoever looks.

#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class Buttons { kOk, kYesNo };

// What came of a message box.
enum class BoxAnswer {
  kYes,      // Yes; for a notice: it was closed
  kNo,       // No; or no box could be shown (Wine without a display), which ends the asking
  kNoBoxes,  // the system has no message boxes (POSIX)
};

// A message box with no owner window and no icon (MessageBoxA with style 0
// or MB_YESNO).
BoxAnswer ShowMessageBox(const std::string& caption, const std::string& text, Buttons buttons);

// The system's default beep (MessageBeep(MB_OK)); false where the system
// has none (POSIX). Safe to call from a crash handler.
bool SystemBeep();

// Whether SystemBeep gives a beep here (Windows): the system's beep and
// debug output then stand for a desktop's sounds and notifications.
bool HasSystemBeep();

// One line, spelled as ExactOf spells text, where a program without
// a window leaves word of what went wrong: POSIX, standard error, given no
// more lines once it took nothing for a few seconds; Windows,
// the debug output (OutputDebugStringW, so that a debugger shows every name
// exactly), which a debug-output viewer shows too, shortened in the middle
// of its longest parts where it would be too long for one of its lines.
void WriteDiagnostic(const std::string& line);

// The controlling terminal, where the process has one (POSIX /dev/tty; a
// Windows program without a console has none).
class Terminal {
 public:
  // nullptr when the process has no terminal: an answer, not a failure.
  static std::unique_ptr<Terminal> Open();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Write(std::string_view text);
  // The next line typed, without its line break; "" at the end of input.
  std::string ReadLine();

 private:
  explicit Terminal(int fd) : fd_(fd) {}
  int fd_;
};

// Rings the terminal's bell; false when the process has no terminal. Safe
// to call from a signal handler.
bool RingTerminalBell();

}  // namespace platform

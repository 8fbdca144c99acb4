// Talking to the user on Windows: message boxes, the default beep and the
// debug output. A program of the GUI subsystem has no terminal.
#include <windows.h>

#include "platform/code_page_win32.h"
#include "platform/messages.h"
#include "text/shown_line.h"

namespace platform {
namespace {

// What one line of the debug output holds: a debug-output viewer reads the
// text (spelled in the ANSI code page, at most as many bytes as in UTF-8)
// from a buffer of 4 KiB that also holds the process id and the final null.
// A longer text would be cut at its end, or split into lines, losing what
// failed.
constexpr std::size_t kDebugOutputLimit = 4096 - 4 - 1;

}  // namespace

BoxAnswer ShowMessageBox(const std::string& caption, const std::string& text, Buttons buttons) {
  const bool question = buttons == Buttons::kYesNo;
  const int answer = MessageBoxA(nullptr, text.c_str(), caption.c_str(), question ? MB_YESNO : 0);
  // A notice counts once it is closed, however; 0 (and -1 from Wine without
  // a display) means no box was shown.
  const bool yes = question ? answer == IDYES : answer > 0;
  return yes ? BoxAnswer::kYes : BoxAnswer::kNo;
}

bool HasSystemBeep() { return true; }

bool SystemBeep() {
  MessageBeep(MB_OK);
  return true;
}

void WriteDiagnostic(const std::string& line) {
  // OutputDebugStringW hands a viewer (DebugView reads DBWIN_BUFFER) the
  // code page's best spelling of the line, a look-alike of a name that may
  // name another file ("Fo clip.mkv" for an o with a double acute); only a
  // debugger that asks for it gets the wide line. So what the code page
  // lacks is written out first, before the line is cut to what a viewer
  // holds.
  const std::string written =
      win32::Utf8FromWide(win32::WrittenOutBeyondTheCodePage(win32::WideFromUtf8(line)));
  OutputDebugStringW(win32::WideFromUtf8(ShortenedLine(written, kDebugOutputLimit)).c_str());
}

std::unique_ptr<Terminal> Terminal::Open() { return nullptr; }

// Never called: no Terminal is ever made here.
Terminal::~Terminal() = default;
void Terminal::Write(std::string_view) {}
std::string Terminal::ReadLine() { return std::string(); }

bool RingTerminalBell() { return false; }

}  // namespace platform

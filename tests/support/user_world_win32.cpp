// A user in front of Windows' message boxes: a thread of this test program
// finds the box the interface shows, reads it and presses the button a
// user would. A failure's beep and reason are taken in a child, whose
// MessageBeep calls and debug output Wine's trace records.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "system/user_interface.h"
#include "tests/support/user_world.h"
#include "tests/win32/test_support.h"

namespace {

// The child: signals the failure whose reason is its argument.
int SignalFailure(const std::string& reason) {
  RealUserInterface(kWindowsPaths).SignalFailure(WordsOfReason(reason));
  return 0;
}
const bool kFailureRole = win32_test::AddChildRole("user-interface-failure", SignalFailure);

class Win32UserWorld : public UserWorld {
 public:
  UserSaw Run(UserAction action, const std::string& caption, const std::string& text,
              bool answer_yes) override {
    UserSaw saw;
    if (action == UserAction::kFailure) {
      const win32_test::BeepTrace beeps;
      const win32_test::DebugOutputTrace lines;
      DWORD child = 0;
      win32_test::RunWideAsChild("user-interface-failure:" + text, win32_test::OwnCommandLine(),
                                 30000, &child);
      saw.beeps = win32_test::BeepTrace::Available() ? beeps.BeepsOf(child) : -1;
      for (const win32_test::DebugOutputTrace::Line& line : lines.LinesOf(child))
        saw.reasons.push_back(line.bytes);
      saw.reasons_readable = win32_test::DebugOutputTrace::Available();
      return saw;
    }
    saw.beeps = -1;  // this process's own beeps are not traced
    if (action == UserAction::kProgress) {
      RealUserInterface ui(kWindowsPaths);
      ui.ShowProgress(text, 42);
      ui.KeepUp();
      ui.ShowWaiting(text, 2);
      ui.Finish(1);
      return saw;  // had a box opened, the call would not have returned
    }
    std::thread user([&] {
      for (int tries = 0; tries < 500; ++tries) {
        const std::vector<HWND> boxes = win32_test::MessageBoxesOf(GetCurrentProcessId());
        if (boxes.empty()) {
          Sleep(20);
          continue;
        }
        const win32_test::MessageBoxView view = win32_test::ViewOf(boxes[0]);
        const bool question = view.yes || view.no;
        std::string lines = view.text;
        std::replace(lines.begin(), lines.end(), '\r', '\n');
        saw.boxes.push_back({view.caption, lines, question});
        win32_test::PressButton(boxes[0], question ? (answer_yes ? IDYES : IDNO) : IDOK);
        return;
      }
    });
    RealUserInterface ui(kWindowsPaths);
    if (action == UserAction::kNotice) ui.ShowNotice(caption, text);
    if (action == UserAction::kQuestion) saw.answer = ui.AskYesNo(caption, text);
    user.join();
    return saw;
  }
};

}  // namespace

std::unique_ptr<UserWorld> MakeRealUserWorld() { return std::make_unique<Win32UserWorld>(); }

// The Win32 message boxes, found on the desktop and answered like a user
// would, and the crash handler in a child process. The beep itself cannot
// be observed here.
#include "platform/user_interface.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "tests/win32/test_support.h"

namespace {

// What a message box looked like when it was found.
struct SeenBox {
  bool found = false;
  std::string text;
  bool ok = false, cancel = false, yes = false, no = false;  // buttons shown
  bool icon = false;
};

bool Shows(HWND box, int id) {
  const HWND control = GetDlgItem(box, id);
  return control && IsWindowVisible(control);
}

BOOL CALLBACK NoteIcon(HWND control, LPARAM seen) {
  const LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
  if ((style & SS_TYPEMASK) == SS_ICON && IsWindowVisible(control) &&
      SendMessageA(control, STM_GETICON, 0, 0) != 0)
    reinterpret_cast<SeenBox*>(seen)->icon = true;
  return TRUE;
}

// Waits on another thread for the box with the caption, looks at it and
// presses the answer button the way a click does.
class BoxAnswerer {
 public:
  BoxAnswerer(std::string caption, int answer)
      : thread_([this, caption = std::move(caption), answer] { Answer(caption, answer); }) {}
  ~BoxAnswerer() {
    if (thread_.joinable()) thread_.join();
  }
  SeenBox Seen() {
    thread_.join();
    return seen_;
  }

 private:
  void Answer(const std::string& caption, int answer) {
    for (int tries = 0; tries < 500 && !seen_.found; ++tries) {
      const HWND box = FindWindowA("#32770", caption.c_str());
      if (!box) {
        Sleep(20);
        continue;
      }
      seen_.found = true;
      char text[1024];
      seen_.text.assign(text, GetDlgItemTextA(box, 0xFFFF, text, sizeof text));
      seen_.ok = Shows(box, IDOK);
      seen_.cancel = Shows(box, IDCANCEL);
      seen_.yes = Shows(box, IDYES);
      seen_.no = Shows(box, IDNO);
      EnumChildWindows(box, NoteIcon, reinterpret_cast<LPARAM>(&seen_));
      PostMessageA(box, WM_COMMAND, answer, 0);
    }
  }

  SeenBox seen_;
  std::thread thread_;
};

TEST(Win32Boxes, NoticeHasItsTextAndOnlyAnOkButton) {
  RealUserInterface ui;
  BoxAnswerer user("Vidbinder Information", IDOK);
  ui.ShowNotice("Vidbinder Information", "Videodatei als Parameter erforderlich.");
  const SeenBox seen = user.Seen();
  ASSERT_TRUE(seen.found) << "no box appeared";
  EXPECT_EQ(seen.text, "Videodatei als Parameter erforderlich.");
  EXPECT_TRUE(seen.ok);
  EXPECT_FALSE(seen.cancel || seen.yes || seen.no);
  EXPECT_FALSE(seen.icon);
}

TEST(Win32Boxes, QuestionIsYesOnlyForTheYesButton) {
  const std::string caption = "Vidbinder: AVS Datei";
  const std::string text = "AVS Datei erkannt.\rSoll nur makeAVIS gestartet werden?";
  for (const int answer : {IDYES, IDNO}) {
    RealUserInterface ui;
    BoxAnswerer user(caption, answer);
    const bool yes = ui.AskYesNo(caption, text);
    const SeenBox seen = user.Seen();
    ASSERT_TRUE(seen.found) << "no box appeared";
    EXPECT_EQ(yes, answer == IDYES);
    EXPECT_EQ(seen.text, text);
    EXPECT_TRUE(seen.yes && seen.no);
    EXPECT_FALSE(seen.ok || seen.cancel);
    EXPECT_FALSE(seen.icon);
  }
}

TEST(Win32CrashHandler, ACrashEndsTheProgramWithExitCodeZero) {
  wchar_t self[32 * 1024];
  const DWORD length = GetModuleFileNameW(nullptr, self, 32 * 1024);
  const std::wstring line = L"\"" + std::wstring(self, length) + L"\"";
  EXPECT_EQ(win32_test::RunWideAsChild("crash-unhandled", line), 0xC0000005u)
      << "without the handler the crash shows in the exit code";
  EXPECT_EQ(win32_test::RunWideAsChild("crash", line), 0u);
  EXPECT_EQ(win32_test::RunWideAsChild("abort", line), 0u);
}

}  // namespace

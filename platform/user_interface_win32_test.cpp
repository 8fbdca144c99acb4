// The Win32 message boxes, found on the desktop and answered like a user
// would, and the crash handler in a child process. Beeps are counted where
// win32_test::BeepTrace can count them (under Wine).
#include "platform/user_interface.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "tests/text_fixtures.h"
#include "tests/win32/test_support.h"

namespace {

using win32_test::MessageBoxView;

// Waits on another thread for this process's message box, looks at it and
// presses the answer button the way a click does.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int answer) : thread_([this, answer] { Answer(answer); }) {}
  ~BoxAnswerer() {
    if (thread_.joinable()) thread_.join();
  }
  // The box as it was seen; nullopt when none appeared.
  std::optional<MessageBoxView> Seen() {
    thread_.join();
    return seen_;
  }

 private:
  void Answer(int answer) {
    for (int tries = 0; tries < 500; ++tries) {
      const std::vector<HWND> boxes = win32_test::MessageBoxesOf(GetCurrentProcessId());
      if (!boxes.empty()) {
        seen_ = win32_test::ViewOf(boxes[0]);
        win32_test::PressButton(boxes[0], answer);
        return;
      }
      Sleep(20);
    }
  }

  std::optional<MessageBoxView> seen_;
  std::thread thread_;
};

TEST(Win32Boxes, NoticeHasItsTextAndOnlyAnOkButton) {
  RealUserInterface ui;
  BoxAnswerer user(IDOK);
  ui.ShowNotice("Vidbinder Information", "Videodatei als Parameter erforderlich.");
  const std::optional<MessageBoxView> seen = user.Seen();
  ASSERT_TRUE(seen) << "no box appeared";
  EXPECT_EQ(seen->caption, "Vidbinder Information");
  EXPECT_EQ(seen->text, "Videodatei als Parameter erforderlich.");
  EXPECT_TRUE(seen->ok);
  EXPECT_FALSE(seen->cancel || seen->yes || seen->no);
  EXPECT_FALSE(seen->icon);
}

TEST(Win32Boxes, QuestionIsYesOnlyForTheYesButton) {
  const std::string caption = "Vidbinder: AVS Datei";
  const std::string text = "AVS Datei erkannt.\rSoll nur makeAVIS gestartet werden?";
  for (const int answer : {IDYES, IDNO}) {
    RealUserInterface ui;
    BoxAnswerer user(answer);
    const bool yes = ui.AskYesNo(caption, text);
    const std::optional<MessageBoxView> seen = user.Seen();
    ASSERT_TRUE(seen) << "no box appeared";
    EXPECT_EQ(yes, answer == IDYES);
    EXPECT_EQ(seen->caption, caption);
    EXPECT_EQ(seen->text, text);
    EXPECT_TRUE(seen->yes && seen->no);
    EXPECT_FALSE(seen->ok || seen->cancel);
    EXPECT_FALSE(seen->icon);
  }
}

std::wstring OwnCommandLine() {
  wchar_t self[32 * 1024];
  const DWORD length = GetModuleFileNameW(nullptr, self, 32 * 1024);
  return L"\"" + std::wstring(self, length) + L"\"";
}

// Without a count of beeps the crash and beep tests below prove much less;
// under Wine it must be there.
TEST(Win32BeepTrace, CountsEachBeepOfTheStartedProgram) {
  if (!win32_test::BeepTrace::Available()) {
    ASSERT_FALSE(win32_test::BeepTrace::UnderWine())
        << "under Wine, run the tests through cmake/wine-run.sh so that beeps can be counted";
    GTEST_SKIP() << "beeps can be counted only under Wine";
  }
  for (const int beeps : {0, 1, 2}) {
    const win32_test::ChildRun run =
        win32_test::RunWideAsChildCountingBeeps("beeps:" + std::to_string(beeps), OwnCommandLine());
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.beeps, beeps);
  }
}

TEST(Win32CrashHandler, ACrashEndsTheProgramWithOneBeepAndExitCodeZero) {
  const std::wstring line = OwnCommandLine();
  const struct {
    const char* role;
    DWORD exit_code;
    int beeps;
  } cases[] = {
      {"crash-unhandled", 0xC0000005u, 0},  // without the handler the crash shows
      {"crash", 0, 1},
      {"abort", 0, 1},
  };
  for (const auto& c : cases) {
    const win32_test::ChildRun run = win32_test::RunWideAsChildCountingBeeps(c.role, line);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.role;
    if (win32_test::BeepTrace::Available()) {
      EXPECT_EQ(run.beeps, c.beeps) << c.role;
    }
  }
}

// The programs that Vidbinder starts inherit its error mode: the handler
// must leave the process's mode as it found it and keep its own settings to
// its thread.
TEST(Win32CrashHandler, LeavesTheProcessErrorModeThatStartedToolsInherit) {
  win32_test::ScratchFolder scratch;
  const std::string report_file = scratch.path() + "report";
  ASSERT_EQ(win32_test::RunWideAsChild("error-mode:" + report_file, OwnCommandLine()), 0u);
  const std::vector<std::string> modes =
      SplitAtNul(win32_test::ReadFileBytes(report_file).value_or(""));
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_EQ(modes[1], modes[0]) << "the process's error mode before and after";
  const UINT thread_mode = static_cast<UINT>(std::stoul(modes[2]));
  EXPECT_EQ(thread_mode & (SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX),
            static_cast<UINT>(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX))
      << "no error box on the program's own thread";
}

}  // namespace

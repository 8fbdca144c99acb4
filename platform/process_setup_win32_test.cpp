// The Win32 crash handler in child processes: how they end, how often
// they beep (where win32_test::BeepTrace counts beeps), what they leave.
#include "platform/process_context.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/messages.h"
#include "platform/temporary_file.h"
#include "tests/text_fixtures.h"
#include "tests/win32/test_support.h"

namespace {

void Beep() { platform::SystemBeep(); }

// Beeps, then crashes inside the crash action itself.
void BeepAndCrash() {
  platform::SystemBeep();
  volatile int* volatile nowhere = nullptr;
  *nowhere = 0;
}

[[noreturn]] void DieOfAccessViolation() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 0;
  std::abort();
}

int CrashUnhandled(const std::string&) { DieOfAccessViolation(); }

int Crash(const std::string&) {
  platform::EndQuietlyOnCrash(Beep);
  DieOfAccessViolation();
}

int Abort(const std::string&) {
  platform::EndQuietlyOnCrash(Beep);
  std::abort();
}

int CrashInTheAction(const std::string&) {
  platform::EndQuietlyOnCrash(BeepAndCrash);
  DieOfAccessViolation();
}

// Crashes while it writes a temporary file beside its argument.
int CrashWhileWriting(const std::string& target) {
  platform::EndQuietlyOnCrash(Beep);
  const platform::Result<std::unique_ptr<platform::TemporaryFile>> file =
      platform::TemporaryFile::CreateBeside(target, platform::LookAt(target), [] {
        return std::optional<std::string>("~crash.tmp");
      });
  if (!file || !(*file)->Write("partial")) return 2;
  DieOfAccessViolation();
}

// Writes into the file its argument names the process's error mode before
// and after the handler is set up, then the thread's after, in decimal,
// each ended by a null byte.
int ReportErrorModes(const std::string& report_file) {
  const UINT before = GetErrorMode();
  platform::EndQuietlyOnCrash(Beep);
  const std::string report = std::to_string(before) + '\0' + std::to_string(GetErrorMode()) + '\0' +
                             std::to_string(GetThreadErrorMode()) + '\0';
  win32_test::WriteFileBytes(report_file, report);
  return 0;
}

const bool kRoles = win32_test::AddChildRole("crash-unhandled", CrashUnhandled) &&
                    win32_test::AddChildRole("crash", Crash) &&
                    win32_test::AddChildRole("abort", Abort) &&
                    win32_test::AddChildRole("crash-in-the-action", CrashInTheAction) &&
                    win32_test::AddChildRole("crash-while-writing", CrashWhileWriting) &&
                    win32_test::AddChildRole("error-modes", ReportErrorModes);

TEST(Win32CrashHandler, ACrashEndsTheProgramAfterOneCrashActionWithExitCodeZero) {
  const struct {
    const char* role;
    DWORD exit_code;
    int beeps;
  } cases[] = {
      {"crash-unhandled", 0xC0000005u, 0},  // without the handler the crash shows
      {"crash", 0, 1},
      {"abort", 0, 1},
      {"crash-in-the-action", 0, 1},  // the action's own crash ends it without a second
  };
  for (const auto& c : cases) {
    const win32_test::ChildRun run =
        win32_test::RunWideAsChildCountingBeeps(c.role, win32_test::OwnCommandLine());
    EXPECT_EQ(run.exit_code, c.exit_code) << c.role;
    if (win32_test::BeepTrace::Available()) {
      EXPECT_EQ(run.beeps, c.beeps) << c.role;
    }
  }
}

TEST(Win32CrashHandler, ACrashLeavesNoTemporaryFile) {
  const win32_test::ScratchFolder scratch;
  const std::string target = scratch.path() + "clip.mkv.avs";
  win32_test::WriteFileBytes(target, "old");
  const win32_test::ChildRun run = win32_test::RunWideAsChildCountingBeeps(
      "crash-while-writing:" + target, win32_test::OwnCommandLine());
  EXPECT_EQ(run.exit_code, 0u);
  if (win32_test::BeepTrace::Available()) {
    EXPECT_EQ(run.beeps, 1);
  }
  EXPECT_EQ(win32_test::FolderNames(scratch.path()), std::vector<std::string>{"clip.mkv.avs"});
  EXPECT_EQ(win32_test::ReadFileBytes(target), "old");
}

// The programs that the program starts inherit its error mode: the handler
// must leave the process's mode as it found it and keep its own settings to
// its thread.
TEST(Win32CrashHandler, LeavesTheProcessErrorModeThatStartedProgramsInherit) {
  const win32_test::ScratchFolder scratch;
  const std::string report_file = scratch.path() + "report";
  ASSERT_EQ(win32_test::RunWideAsChild("error-modes:" + report_file, win32_test::OwnCommandLine()),
            0u);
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

// The Windows tests' main. Started by one of its own tests with a child
// role in its environment, the program plays that child instead:
//   crash            installs the crash handler, then dies of an access violation
//   crash-unhandled  dies the same way without the handler
//   abort            installs the crash handler, then calls abort()
//   beeps:<n>        beeps n times with the default beep
//   error-mode:<file> installs the crash handler and writes into <file> the
//                    process's error mode before and after, then the
//                    thread's after, in decimal, each ended by a NUL byte
//   startup:<file>   writes what its Startup reports into <file>: the
//                    executable's path, then per argument "1" (exact) or "0"
//                    and its bytes; each field ended by a NUL byte
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/startup.h"
#include "tests/win32/test_support.h"

namespace {

[[noreturn]] void DieOfAccessViolation() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 0;
  std::abort();
}

int PlayChild(const std::string& role) {
  if (role == "crash" || role == "abort") InstallCrashHandler();
  if (role == "crash" || role == "crash-unhandled") DieOfAccessViolation();
  if (role == "abort") std::abort();
  const std::string beeps_prefix = "beeps:";
  if (role.rfind(beeps_prefix, 0) == 0) {
    for (int beeps = std::stoi(role.substr(beeps_prefix.size())); beeps > 0; --beeps)
      MessageBeep(MB_OK);
    return 0;
  }
  const std::string error_mode_prefix = "error-mode:";
  if (role.rfind(error_mode_prefix, 0) == 0) {
    const UINT before = GetErrorMode();
    InstallCrashHandler();
    const std::string report = std::to_string(before) + '\0' + std::to_string(GetErrorMode()) +
                               '\0' + std::to_string(GetThreadErrorMode()) + '\0';
    win32_test::WriteFileBytes(role.substr(error_mode_prefix.size()), report);
    return 0;
  }
  const std::string startup_prefix = "startup:";
  if (role.rfind(startup_prefix, 0) == 0) {
    const TextRules rules = SystemTextRules();
    const std::unique_ptr<Startup> startup = Win32Startup(rules);
    std::string report = startup->ExecutablePath() + '\0';
    for (const ProgramArgument& argument : startup->Arguments())
      report += (argument.exact ? "1" : "0") + argument.bytes + '\0';
    win32_test::WriteFileBytes(role.substr(startup_prefix.size()), report);
    return 0;
  }
  return 99;
}

}  // namespace

int main(int argc, char** argv) {
  char role[32 * 1024];
  const DWORD length = GetEnvironmentVariableA(win32_test::kChildRoleVariable, role, sizeof role);
  if (length > 0 && length < sizeof role) return PlayChild(role);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Start-up facts, text rules and the crash handler on Windows. Only Win32
// code lives here.
#include "platform/startup.h"

#include <atomic>
#include <climits>
#include <csignal>

#include "platform/win32_util.h"

namespace {

// The lead bytes of the ANSI code page when the system uses a double-byte
// one; no ranges otherwise.
LeadBytes AnsiLeadBytes() {
  LeadBytes lead;
  if (GetSystemMetrics(SM_DBCSENABLED) == 0) return lead;
  CPINFO info;
  if (!GetCPInfo(CP_ACP, &info)) return lead;
  // At most six ranges, as pairs of first and last byte, ended by a 0 pair.
  for (int i = 0; i + 1 < MAX_LEADBYTES; i += 2) {
    if (info.LeadByte[i] == 0 && info.LeadByte[i + 1] == 0) break;
    lead.AddRange(info.LeadByte[i], info.LeadByte[i + 1]);
  }
  return lead;
}

// Equality without regard to case as the user's locale defines it.
bool LocaleEqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() > INT_MAX || b.size() > INT_MAX) return false;
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                        b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

class Win32ProgramStartup : public Startup {
 public:
  explicit Win32ProgramStartup(const TextRules& rules) : rules_(rules) {}

  // Each argument as a full path that names the file the user named, in
  // bytes of the ANSI code page; not exact where no such spelling exists.
  std::vector<ProgramArgument> Arguments() override {
    std::vector<ProgramArgument> arguments;
    for (const CommandLineArgument& argument :
         ArgumentsOfCommandLines(GetCommandLineA(), GetCommandLineW(), rules_.lead_bytes))
      arguments.push_back(PathArgumentOf(argument));
    return arguments;
  }

  // Spelled by the same rule as the video: a folder name the code page
  // cannot spell would otherwise turn into a look-alike, the folder of
  // some other program.
  std::string ExecutablePath() override { return OwnProgramPath(); }

 private:
  const TextRules& rules_;
};

std::atomic_flag crashed = ATOMIC_FLAG_INIT;

// One beep, then the process ends with exit code 0 at once: no clean-up runs
// in a process whose state can no longer be trusted. A crash inside the
// beep itself comes back here and ends the process without a second one.
[[noreturn]] void BeepOnceAndEnd() {
  if (!crashed.test_and_set()) MessageBeep(MB_OK);
  TerminateProcess(GetCurrentProcess(), 0);
  ExitProcess(0);  // not reached; TerminateProcess does not return for itself
}

LONG WINAPI BeepOnUnhandledException(EXCEPTION_POINTERS*) { BeepOnceAndEnd(); }

void BeepOnAbort(int) { BeepOnceAndEnd(); }

}  // namespace

std::unique_ptr<Startup> Win32Startup(const TextRules& rules) {
  return std::make_unique<Win32ProgramStartup>(rules);
}

TextRules SystemTextRules() {
  TextRules rules;
  rules.paths = kWindowsPaths;
  rules.lead_bytes = AnsiLeadBytes();
  rules.equals_ignoring_case = LocaleEqualsIgnoringCase;
  return rules;
}

void InstallCrashHandler() {
  // No system error box for a crash or a missing disk on this, the only,
  // thread; the filter decides. The process's own error mode stays as it
  // came: the tools inherit it, and theirs is not ours to switch off.
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX, nullptr);
  // Room on the stack for the filter after a stack overflow.
  ULONG reserve = 64 * 1024;
  SetThreadStackGuarantee(&reserve);
  SetUnhandledExceptionFilter(BeepOnUnhandledException);
  // The run-time library's abort() (std::terminate among others) ends the
  // same way instead of with its own message.
  std::signal(SIGABRT, BeepOnAbort);
}

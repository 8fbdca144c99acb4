// The end-to-end harness on Windows (under Wine when cross-built). Only
// Win32 code lives here. The program runs in a job object, so that the
// harness knows when it and every tool it started have ended; its message
// boxes are found on the desktop by its process and answered by button;
// the stand-in tools are copies of tests/win32/stand_in_tool.cpp, which
// record their command line and current directory beside themselves; its
// beeps and its notices in the notification area are read from Wine's
// relay trace (win32_test::BeepTrace), and the lines that say why from Wine's
// debug output trace (win32_test::DebugOutputTrace). A notice is closed as
// soon as it is up, as a user who clicks it away does, unless the start
// leaves it up.
#include "tests/e2e/harness.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <set>
#include <stdexcept>

#include "platform/notification_area.h"
#include "tests/win32/test_support.h"
#include "text/command_line.h"

#ifndef VIDBINDER_E2E_PROGRAM
#error "VIDBINDER_E2E_PROGRAM must name the built program"
#endif

namespace e2e {
namespace {

constexpr char kProgramName[] = "Vidbinder.exe";
// Long enough for a program that keeps its notice up for 10 s after its
// work.
constexpr DWORD kTimeLimitMs = 20000;

// The program the harness copies: the built one, or the one that
// VIDBINDER_E2E_PROGRAM names (a host path, or one of Windows), so that the
// same rows can be run against another build.
std::string ProgramToCopy() {
  const char* chosen = std::getenv("VIDBINDER_E2E_PROGRAM");
  return win32_test::HostPath(chosen && *chosen ? chosen : VIDBINDER_E2E_PROGRAM);
}

// Lines of a message box are separated by CR; the records use LF.
std::string WithLineFeeds(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

// The command line that passes each argument as one word: every argument in
// double quotes, which is all a Windows command line offers.
std::string CommandLineOf(const std::string& program, const std::vector<std::string>& arguments) {
  std::string line = "\"" + program + "\"";
  for (const std::string& argument : arguments) line += " \"" + argument + "\"";
  return line;
}

}  // namespace

Harness::Harness(const std::string& program_folder, const std::string& program_file)
    : program_file_(program_file.empty() ? kProgramName : program_file) {
  root_ = win32_test::MakeScratchFolder("vidbinder-e2e");
  program_dir_ = root_ + program_folder + "\\";
  video_dir_ = root_ + "videos\\";
  MakeDir(program_dir_);
  MakeDir(video_dir_);
  // Copied: the program's folder is where its file really lies.
  const std::string program = ProgramToCopy();
  if (!CopyFileA(program.c_str(), (program_dir_ + program_file_).c_str(), FALSE))
    throw std::runtime_error("cannot copy " + program);
}

Harness::~Harness() {
  try {
    win32_test::RemoveTree(root_);
  } catch (const std::exception&) {
    // A tool still holding a file must not end the whole test program.
  }
}

// Not offered here: the tables skip that case on Windows.
bool Harness::MoveProgramBeyondPathLimit() { return false; }

std::string ProgramName() { return "Vidbinder"; }

bool Harness::IsRunRecord(const std::string& path) {
  for (const std::string end : {".runs", ".reads"})
    if (path.size() > end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0)
      return true;
  return false;
}
bool Harness::CrashesAreSignals() { return false; }
bool Harness::BeepsObservable() { return win32_test::BeepTrace::Available(); }
bool Harness::ReasonsObservable() { return win32_test::DebugOutputTrace::Available(); }
bool Harness::ArgumentsMayHoldQuotesAndControlBytes() { return false; }
// Windows has no signals, descriptors or file size limits to start with,
// and the stand-in tools note nothing beyond their runs.
bool Harness::StartConditionsAvailable() { return false; }
bool Harness::IndexersOnSearchPath() { return false; }
bool Harness::NamesCountedInUtf16Units() { return true; }
bool Harness::ToolNotesAvailable() { return false; }

std::string Harness::SettingsBase() const {
  return program_dir_ + program_file_.substr(0, program_file_.rfind('.'));
}
std::string Harness::SamplePath() const { return SettingsBase(); }

std::string Harness::LogHome() const { return root_ + "localappdata"; }
std::string Harness::LogDir() const { return LogHome() + "\\Vidbinder\\"; }
std::string Harness::LogPath() const { return LogDir() + "vidbinder.log"; }

bool Harness::MakeSymlink(const std::string& path, const std::string& target) const {
  constexpr DWORD kAllowUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  // Wine says it made the link and makes nothing: only a link there counts.
  return CreateSymbolicLinkA(path.c_str(), target.c_str(), kAllowUnprivileged) != 0 &&
         KindOf(path) == "link";
}

bool Harness::MakeHardLink(const std::string& path, const std::string& existing) const {
  return CreateHardLinkA(path.c_str(), existing.c_str(), nullptr) != 0;
}

bool Harness::MakeFifo(const std::string&) const { return false; }

bool Harness::MakeFolderReadOnly(const std::string&) { return false; }

std::string Harness::KindOf(const std::string& path) const {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "missing";
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "link";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "folder";
  return "file";
}

std::vector<std::string> Harness::NotesOf(const std::string&, const std::string&) const {
  throw std::logic_error("the stand-in tools take no notes here");
}

bool Harness::RunsAtOnceAvailable() { return true; }

std::vector<ProgramRun> Harness::RunTogether(const std::vector<std::string>& arguments, int count) {
  return RunStarts(std::vector<Start>(static_cast<std::size_t>(count), Start{arguments}));
}

void Harness::AddTool(const std::string&, ToolEnding, const ToolOutput&) {
  throw std::logic_error("the Windows stand-ins write nothing");
}

void Harness::AddTool(const std::string& path, ToolEnding ending) {
  win32_test::PlaceStandIn(path, ending.crashes ? "crash" : std::to_string(ending.exit_code));
  win32_test::SetStandInHold(path, static_cast<DWORD>(std::max(ending.hold_ms, 0)));
  if (ending.writes_avi) win32_test::SetStandInWrites(path, kAviBytes);
  if (ending.acts_as_the_indexer) win32_test::SetStandInActs(path);
  tools_.push_back(path);
}

void Harness::AddIndexingTool(const std::string& path, ToolEnding ending, const IndexWrite& index) {
  AddTool(path, ending);
  win32_test::SetStandInIndex(path, index.after, index.suffix, index.bytes);
}

void Harness::AddBrokenTool(const std::string& path) const {
  WriteFile(path, "this is not a program\r\n");
}

std::vector<ToolRun> Harness::RunsOf(const std::string& tool_path) const {
  if (std::find(tools_.begin(), tools_.end(), tool_path) == tools_.end())
    throw std::logic_error("no stand-in at " + tool_path);
  std::vector<ToolRun> runs;
  for (const win32_test::StandInRun& run : win32_test::StandInRuns(tool_path))
    runs.push_back({run.Arguments(), run.Directory(), run.overlapped});
  return runs;
}

namespace {

// Posts WM_CLOSE to each notice in the notification area that a process of
// group has up and that is not in closed yet, and adds it there.
void CloseNotices(const win32_test::ProcessGroup& group, std::set<HWND>* closed) {
  HWND window = nullptr;
  while ((window = FindWindowExW(HWND_MESSAGE, window, platform::kAreaNoticeWindowClass,
                                 nullptr)) != nullptr) {
    if (closed->count(window) > 0) continue;
    DWORD process_id = 0;
    GetWindowThreadProcessId(window, &process_id);
    // Wine answers IsProcessInJob only with this right, not the limited one.
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, process_id);
    BOOL in_group = FALSE;
    if (process) {
      IsProcessInJob(process, group.get(), &in_group);
      CloseHandle(process);
    }
    if (in_group && PostMessageW(window, WM_CLOSE, 0, 0)) closed->insert(window);
  }
}

std::vector<Notice> NoticesOf(const win32_test::BeepTrace& trace, DWORD process_id) {
  std::vector<Notice> notices;
  for (const win32_test::TracedNotice& notice : trace.NoticesOf(process_id))
    notices.push_back({notice.title, notice.body, notice.whole, notice.removed});
  return notices;
}

// The program that start() starts, suspended, observed in a group of its own
// until it and every tool it started have ended: its boxes answered, its
// notices closed unless they are to be left up, its beeps counted, its
// reasons read.
template <class Start>
ProgramRun Observe(const Start& start, bool answer_yes, bool notice_left_up = false) {
  win32_test::ProcessGroup group;
  PROCESS_INFORMATION process{};
  const win32_test::BeepTrace trace;
  const win32_test::DebugOutputTrace debug_output;
  start(&process);
  // Suspended until it is in the group, so that nothing it starts escapes.
  AssignProcessToJobObject(group.get(), process.hProcess);
  ResumeThread(process.hThread);

  ProgramRun run;
  bool killed = false;
  std::set<HWND> answered, closed;
  const ULONGLONG deadline = GetTickCount64() + kTimeLimitMs;
  while (group.ActiveProcesses() > 0) {
    if (!notice_left_up) CloseNotices(group, &closed);
    for (const HWND box : win32_test::MessageBoxesOf(process.dwProcessId)) {
      if (!answered.insert(box).second) continue;
      const win32_test::MessageBoxView view = win32_test::ViewOf(box);
      const bool question = view.yes || view.no;
      run.boxes.push_back({view.caption, WithLineFeeds(view.text), question});
      win32_test::PressButton(box, question ? (answer_yes ? IDYES : IDNO) : IDOK);
    }
    if (GetTickCount64() > deadline) {
      group.KillAll();
      killed = true;
      break;
    }
    Sleep(20);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  run.ended = !killed;
  run.exit_code = static_cast<int>(exit_code);
  // Those of every process the run made, as on a terminal: a start that
  // its indexer made beeps for the user too.
  run.beeps = trace.BeepsOf(0);
  run.notices = NoticesOf(trace, 0);
  // A line the trace cut is kept as far as it goes: its start still says
  // what failed.
  for (const win32_test::DebugOutputTrace::Line& reason :
       debug_output.LinesOf(process.dwProcessId)) {
    run.reasons.push_back(reason.bytes);
    run.reasons_utf8.push_back(reason.utf8);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

std::wstring WideOf(const std::string& ansi) {
  if (ansi.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), size);
  return wide;
}

// This process's environment as a UTF-16 block for CreateProcess, with
// LOCALAPPDATA set to local_app_data, then the changes ("NAME=value" sets,
// a bare "NAME" removes), later ones winning.
std::wstring EnvironmentWith(const std::wstring& local_app_data,
                             const std::vector<std::string>& changes = {}) {
  std::vector<std::wstring> variables;
  wchar_t* const strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; entry && *entry; entry += wcslen(entry) + 1)
    variables.push_back(entry);
  if (strings) FreeEnvironmentStringsW(strings);
  std::vector<std::wstring> wide_changes{L"LOCALAPPDATA=" + local_app_data};
  for (const std::string& change : changes) wide_changes.push_back(WideOf(change));
  for (const std::wstring& change : wide_changes) {
    const std::wstring name = change.substr(0, change.find(L'=')) + L"=";
    variables.erase(std::remove_if(variables.begin(), variables.end(),
                                   [&name](const std::wstring& variable) {
                                     return _wcsnicmp(variable.c_str(), name.c_str(),
                                                      name.size()) == 0;
                                   }),
                    variables.end());
    if (change.find(L'=') != std::wstring::npos) variables.push_back(change);
  }
  std::wstring block;
  for (const std::wstring& variable : variables) block += variable + L'\0';
  return block + L'\0';
}

// Whether conditions ask for nothing but changes of the environment, the
// one start condition offered here.
bool OnlyEnvironment(const StartConditions& conditions) {
  StartConditions rest = conditions;
  rest.environment.clear();
  return rest.IsUsual();
}

}  // namespace

ProgramRun Harness::Run(const std::vector<std::string>& arguments, bool answer_yes,
                        const StartConditions& conditions) {
  if (!OnlyEnvironment(conditions)) throw std::logic_error("no such start conditions here");
  for (const std::string& tool : tools_) win32_test::ForgetStandInRuns(tool);
  std::string line = CommandLineOf(program_dir_ + program_file_, arguments);
  return Observe(
      [&](PROCESS_INFORMATION* process) {
        // Taken now: the traces have set what they need in it.
        std::wstring environment = EnvironmentWith(WideOf(LogHome()), conditions.environment);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                            CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                            video_dir_.c_str(), &startup, process))
          throw std::runtime_error("cannot start " + line);
      },
      answer_yes, conditions.notice_left_up);
}

std::vector<ProgramRun> Harness::RunStarts(const std::vector<Start>& starts) {
  for (const std::string& tool : tools_) win32_test::ForgetStandInRuns(tool);
  // One group per start, so that each is known to have ended with its
  // tools; one trace for all, read by process.
  struct Running {
    std::unique_ptr<win32_test::ProcessGroup> group;
    PROCESS_INFORMATION process{};
    std::set<HWND> answered, closed;
    bool killed = false;
    ULONGLONG ended_at = 0;
  };
  std::vector<Running> running(starts.size());
  const win32_test::BeepTrace trace;
  const win32_test::DebugOutputTrace debug_output;
  const auto has_run = [&](const std::string& tool) {
    return tool.empty() || !RunsOf(tool).empty();
  };
  const ULONGLONG began = GetTickCount64();
  const ULONGLONG deadline = began + kTimeLimitMs;
  std::size_t next = 0;
  while (true) {
    if (next < starts.size() &&
        (has_run(starts[next].after_run_of) || GetTickCount64() > deadline)) {
      Running& start = running[next];
      if (!OnlyEnvironment(starts[next].conditions))
        throw std::logic_error("no such start conditions here");
      std::wstring environment =
          EnvironmentWith(WideOf(LogHome()), starts[next].conditions.environment);
      std::string line = CommandLineOf(program_dir_ + program_file_, starts[next].arguments);
      STARTUPINFOA startup{};
      startup.cb = sizeof startup;
      if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                          CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                          video_dir_.c_str(), &startup, &start.process))
        throw std::runtime_error("cannot start " + line);
      start.group = std::make_unique<win32_test::ProcessGroup>();
      AssignProcessToJobObject(start.group->get(), start.process.hProcess);
      ResumeThread(start.process.hThread);
      ++next;
      continue;
    }
    bool busy = next < starts.size();
    for (std::size_t i = 0; i < next; ++i) {
      Running& start = running[i];
      if (start.group->ActiveProcesses() > 0) busy = true;
      if (start.ended_at == 0 && WaitForSingleObject(start.process.hProcess, 0) == WAIT_OBJECT_0)
        start.ended_at = GetTickCount64();
      if (start.ended_at != 0) continue;
      if (!starts[i].conditions.notice_left_up) CloseNotices(*start.group, &start.closed);
      if (!start.killed && !starts[i].killed_once_run_of.empty() &&
          has_run(starts[i].killed_once_run_of))
        start.killed = TerminateProcess(start.process.hProcess, 9) != 0;
      for (const HWND box : win32_test::MessageBoxesOf(start.process.dwProcessId)) {
        if (!start.answered.insert(box).second) continue;
        const win32_test::MessageBoxView view = win32_test::ViewOf(box);
        win32_test::PressButton(box, view.yes || view.no ? IDNO : IDOK);
      }
    }
    if (!busy) break;
    if (GetTickCount64() > deadline) {
      for (std::size_t i = 0; i < next; ++i) running[i].group->KillAll();
      break;
    }
    Sleep(10);
  }
  std::vector<ProgramRun> runs;
  for (Running& start : running) {
    ProgramRun run;
    if (start.process.hProcess) {
      WaitForSingleObject(start.process.hProcess, INFINITE);
      DWORD exit_code = 0;
      GetExitCodeProcess(start.process.hProcess, &exit_code);
      run.ended = !start.killed && start.ended_at != 0;
      run.exit_code = static_cast<int>(exit_code);
      if (run.ended) run.ended_ms = static_cast<long long>(start.ended_at - began);
      run.beeps = trace.BeepsOf(start.process.dwProcessId);
      run.notices = NoticesOf(trace, start.process.dwProcessId);
      for (const win32_test::DebugOutputTrace::Line& reason :
           debug_output.LinesOf(start.process.dwProcessId))
        run.reasons.push_back(reason.bytes);
      CloseHandle(start.process.hThread);
      CloseHandle(start.process.hProcess);
    }
    runs.push_back(run);
  }
  return runs;
}

ProgramRun Harness::RunWide(const std::vector<std::wstring>& arguments, bool answer_yes) {
  for (const std::string& tool : tools_) win32_test::ForgetStandInRuns(tool);
  std::wstring line = L"\"" + WideOf(program_dir_ + program_file_) + L"\"";
  for (const std::wstring& argument : arguments) line += L" \"" + argument + L"\"";
  const std::wstring video_dir = WideOf(video_dir_);
  return Observe(
      [&](PROCESS_INFORMATION* process) {
        std::wstring environment = EnvironmentWith(WideOf(LogHome()));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                            CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                            video_dir.c_str(), &startup, process))
          throw std::runtime_error("cannot start the program with a UTF-16 command line");
      },
      answer_yes);
}

}  // namespace e2e

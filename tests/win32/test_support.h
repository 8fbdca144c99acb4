#pragma once

// Helpers for tests that run Windows programs for real: a scratch folder,
// files by their ANSI names, stand-in tools (tests/win32/stand_in_tool.cpp)
// and programs started with a UTF-16 command line.

#include <windows.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace win32_test {

// A path of the build host as a Windows program sees it. Cross-built tests
// run under Wine, which shows the host's root directory as drive Z:.
std::string HostPath(const std::string& path);

// A fresh, empty folder in the system's temporary folder; its path ends in
// a backslash.
std::string MakeScratchFolder(const std::string& name_prefix);

// A folder made by MakeScratchFolder, removed with all it holds when the
// object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name_prefix = "vidbinder-test");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }  // ends in a backslash

 private:
  std::string path_;
};

// Files and folders by ANSI path. ReadFileBytes gives nullopt for anything
// that cannot be read as a file; FolderNames lists a folder, sorted.
std::optional<std::string> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
void MakeFolder(const std::string& path);
std::vector<std::string> FolderNames(const std::string& folder);
void RemoveTree(const std::string& path);

// One run of a stand-in tool, as the tool saw it.
struct StandInRun {
  std::string command_line;       // byte for byte
  std::string current_directory;  // as GetCurrentDirectoryA gives it
  std::string show_window;        // decimal, or "none" when none was set
  UINT error_mode = 0;            // as GetErrorMode gives it
  bool overlapped = false;        // another run of the copy was still going as it started

  // The words after the program itself, by the program's own splitting
  // rule, and the current directory ending in a backslash.
  std::vector<std::string> Arguments() const;
  std::string Directory() const;
};

// A copy of the stand-in tool at path that ends with `ending` (an exit code
// in decimal, or "crash") and has recorded no run yet. Its record, ending,
// hold and lock files lie beside it, so a folder listing shows them from
// the start.
void PlaceStandIn(const std::string& path, const std::string& ending = "0");
void SetStandInEnding(const std::string& path, const std::string& ending);
// How long each run of the stand-in at path goes on before it ends.
void SetStandInHold(const std::string& path, DWORD hold_ms);
// What each run of the stand-in at path writes to the file its word after
// "-v" names (at most 64 bytes): none unless this is set.
void SetStandInWrites(const std::string& path, const std::string& bytes);
// Each run of the stand-in at path reads its line as the real indexer of
// its file name does, and acts as it would (stand_in_tool.cpp).
void SetStandInActs(const std::string& path);
// What each run of the stand-in at path writes as its index, to the file
// its command line names after `after`, with suffix added (see
// stand_in_tool.cpp): none unless this is set.
void SetStandInIndex(const std::string& path, const std::string& after, const std::string& suffix,
                     const std::string& bytes);
std::vector<StandInRun> StandInRuns(const std::string& path);
// What each run of an acting stand-in read its line as: "key=value" lines.
std::vector<std::string> StandInReadings(const std::string& path);
void ForgetStandInRuns(const std::string& path);
// Waits until the stand-in at path has recorded `count` runs; false when
// that has not happened within timeout_ms.
bool WaitForStandInRuns(const std::string& path, std::size_t count, DWORD timeout_ms = 10000);

// The error mode that a program started from this process gets when nothing
// in between changes it: this process's own where the system passes it on
// (Windows), the system's default where it does not (Wine). Found once, by
// starting a stand-in.
UINT ErrorModeGivenToChildren();

// A job object that ends everything in it when it goes.
class ProcessGroup {
 public:
  ProcessGroup();
  ~ProcessGroup();
  ProcessGroup(const ProcessGroup&) = delete;
  ProcessGroup& operator=(const ProcessGroup&) = delete;

  HANDLE get() const { return job_; }
  DWORD ActiveProcesses() const;
  void KillAll();

 private:
  HANDLE job_;
};

// Starts command_line (UTF-16, the program as its first word) with the
// caller's environment and current directory and waits for it, closing any
// notice it puts in the notification area once it is up. Returns its exit
// code, or nullopt when it could not be started or had to be killed after
// timeout_ms.
std::optional<DWORD> RunWide(const std::wstring& command_line, DWORD timeout_ms = 30000);

// A notice that a program put in the notification area, as the trace of
// its calls shows it.
struct TracedNotice {
  std::string title;     // UTF-8
  std::string body;      // UTF-8, lines separated by "\n"
  bool whole = true;     // false: the trace cut a text, so a field holds only its start
  bool removed = false;  // the program took it away again
};

// The default beeps of programs this process starts, and their notices in
// the notification area. A beep makes no sound to test, but under Wine the
// relay trace of a program records each call of MessageBeep, and of
// Shell_NotifyIconW with the lstrcpynW calls that fill the notice's texts.
// cmake/wine-run.sh, which runs the Windows tests, limits that trace to
// those calls (and the wide debug output) in its prefix and sends this
// process's standard error to a file that it names in WINE_RUN_STDERR;
// programs started from here write their trace there too.
class BeepTrace {
 public:
  // Whether beeps can be counted here: under Wine, started by wine-run.sh.
  static bool Available();
  static bool UnderWine();

  // Marks the end of the trace so far; programs that this process starts
  // while the object lives are traced.
  BeepTrace();
  ~BeepTrace();
  BeepTrace(const BeepTrace&) = delete;
  BeepTrace& operator=(const BeepTrace&) = delete;

  // The beeps of that process since the mark (of every process where it is
  // 0); 0 where none can be counted.
  int BeepsOf(DWORD process_id) const;
  // The notices that process added (NIM_ADD) since the mark, in order (of
  // every process where it is 0); none where they cannot be read. Their
  // texts are the fields of the structure that the call was given, as the
  // copies into it left them.
  std::vector<TracedNotice> NoticesOf(DWORD process_id) const;

 private:
  std::string path_;  // the trace file; empty where there is none
  ULONGLONG mark_ = 0;
  std::optional<std::string> previous_setting_;
};

// Calls that programs this process starts make of some functions of the
// system's DLLs, from Wine's relay trace (see BeepTrace): while the object
// lives, the prefix's relay filter (RelayInclude) also takes in those
// functions ("kernel32.FlushFileBuffers"); the filter is put back when it
// goes. Each line as Wine writes it, without the ids of process and thread:
//   Call KERNEL32.CreateFileA(0021fb10 "C:\\v\\a",40000000,...) ret=1400015f3
//   Ret  KERNEL32.CreateFileA() retval=00000058 ret=1400015f3
// Texts in quotes are escaped as in the debug output's trace.
class RelayTrace {
 public:
  static bool Available() { return BeepTrace::Available(); }

  explicit RelayTrace(const std::vector<std::string>& functions);
  ~RelayTrace();
  RelayTrace(const RelayTrace&) = delete;
  RelayTrace& operator=(const RelayTrace&) = delete;

  // The lines since the mark, in order, by the id of the process that
  // wrote them; none where they cannot be read.
  std::map<DWORD, std::vector<std::string>> LinesByProcess() const;

 private:
  std::string path_;  // the trace file; empty where there is none
  ULONGLONG mark_ = 0;
  std::optional<std::string> previous_setting_;
  std::optional<std::string> previous_filter_;
};

// The lines that programs this process starts write with OutputDebugStringA
// or OutputDebugStringW. Windows hands them only to a debugger, and a
// debugger changes how the program crashes. Under Wine, the debugstr trace
// (WINEDEBUG=warn+debugstr) records each ANSI line in the same file as
// BeepTrace, and the relay trace each wide one (the prefix's filter takes
// OutputDebugStringW in, see cmake/wine-run.sh), escaped, and cut after
// about 290 bytes of escaped text.
class DebugOutputTrace {
 public:
  static bool Available() { return BeepTrace::Available(); }

  // Marks the end of the trace so far; programs that this process starts
  // while the object lives are traced.
  DebugOutputTrace();
  ~DebugOutputTrace();
  DebugOutputTrace(const DebugOutputTrace&) = delete;
  DebugOutputTrace& operator=(const DebugOutputTrace&) = delete;

  struct Line {
    // As the program wrote them, without the final null; a wide line in the
    // ANSI code page, with "?" for what it cannot spell.
    std::string bytes;
    std::string utf8;   // the same line in UTF-8, a wide one exactly
    bool whole = true;  // false: the trace cut the line, bytes are its start
  };
  // The lines of that process since the mark, in order; none where they
  // cannot be read.
  std::vector<Line> LinesOf(DWORD process_id) const;

 private:
  std::string path_;  // the trace file; empty where there is none
  ULONGLONG mark_ = 0;
  std::optional<std::string> previous_setting_;
};

// A debug-output viewer, as DebugView is one: while the object lives, it
// owns the system-wide buffer (DBWIN_BUFFER) through which every program's
// OutputDebugString reaches a viewer when no debugger runs it, one line of
// at most 4 KiB at a time, in the ANSI code page, and keeps each line. Wine
// serves such a viewer as Windows does. Only one viewer can own the buffer,
// and a program that writes while one goes away waits for it a while: a
// test that makes one runs alone.
class DebugOutputViewer {
 public:
  DebugOutputViewer();
  ~DebugOutputViewer();
  DebugOutputViewer(const DebugOutputViewer&) = delete;
  DebugOutputViewer& operator=(const DebugOutputViewer&) = delete;

  // Whether it owns the buffer (no other viewer ran).
  bool owns() const { return view_ != nullptr; }
  // The lines that every program wrote so far, in order.
  std::vector<std::string> Lines() const;

 private:
  static DWORD WINAPI Serve(void* viewer);

  HANDLE mutex_ = nullptr, buffer_ready_ = nullptr, data_ready_ = nullptr, mapping_ = nullptr;
  const char* view_ = nullptr;
  HANDLE thread_ = nullptr;
  std::atomic<bool> stop_{false};
  mutable CRITICAL_SECTION lock_;
  std::vector<std::pair<DWORD, std::string>> lines_;
};

// A message box as a user sees it on the desktop.
struct MessageBoxView {
  std::string caption;
  std::string text;  // as the box holds it: lines separated by CR
  bool ok = false, cancel = false, yes = false, no = false;  // buttons shown
  bool icon = false;
};

// The message boxes that the process shows now, once they are fully drawn.
// By process, not only by caption: tests running at the same time may show
// boxes with the same caption.
std::vector<HWND> MessageBoxesOf(DWORD process_id);
MessageBoxView ViewOf(HWND box);
// Presses a button of the box the way a click does (never WM_CLOSE, which
// Wine answers with IDCANCEL).
void PressButton(HWND box, int button);

// This test program's own path in quotes: the first word of a command line
// that starts it again, as a child (see below).
std::wstring OwnCommandLine();

// A test program started by its own tests plays the child whose role this
// environment variable names, instead of running tests: "name" or
// "name:argument".
constexpr char kChildRoleVariable[] = "VIDBINDER_TEST_CHILD";

// A child role: given the text after the role's name and its colon, it
// plays the child and gives the exit code.
using ChildRole = int (*)(const std::string& argument);

// Makes name a role that the test program can play. Meant for a namespace
// scope constant of the test file that starts the role, so that the role
// is known before main runs:
//   const bool kRegistered = win32_test::AddChildRole("crash", Crash);
bool AddChildRole(const std::string& name, ChildRole role);

// Plays the role that setting ("name" or "name:argument") names; nullopt
// when no such role was added.
std::optional<int> PlayChildRole(const std::string& setting);

// RunWide, with the child's role set in its environment; *process_id (where
// given) is the child's id, 0 where it was not started.
std::optional<DWORD> RunWideAsChild(const std::string& role, const std::wstring& command_line,
                                    DWORD timeout_ms = 30000, DWORD* process_id = nullptr);

// RunWideAsChild, with the child's beeps counted where BeepTrace can.
struct ChildRun {
  std::optional<DWORD> exit_code;
  int beeps = 0;
};
ChildRun RunWideAsChildCountingBeeps(const std::string& role, const std::wstring& command_line,
                                     DWORD timeout_ms = 30000);

}  // namespace win32_test

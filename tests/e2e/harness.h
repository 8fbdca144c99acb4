#pragma once

// The end-to-end harness: runs the real, built program in a fresh program
// folder beside stand-in tools, answers its question and reports what the
// user saw and what the tools were given. One implementation per system
// (harness_posix.cpp, harness_win32.cpp); the scenario tables use only this
// header, so the same tables run everywhere.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

// What a video added by Harness::AddVideo holds.
inline const std::string kVideoBytes = "not really a video\n";

// What a stand-in that writes_avi writes to the file after its "-v".
inline const std::string kAviBytes = "not really an AVI\n";

// The index a stand-in writes, as an indexer does: bytes, into the file its
// command line names after `after` with suffix added. That file is the
// word after the word `after` ("-o"); for an `after` that ends in "[", what
// follows it up to the next "]" (DGIndex's "-OF=[...]"); for an empty one,
// the last word (ffmsindex's). An existing file is written in place.
struct IndexWrite {
  std::string after;
  std::string suffix;
  std::string bytes;
};

// How a stand-in tool ends its run.
struct ToolEnding {
  int exit_code = 0;
  bool crashes = false;  // dies as a crashed program does instead of exiting
  int hold_ms = 0;       // runs this long before it ends
  // Writes kAviBytes to the file its word after "-v" names, as the AVI
  // wrapper writes its AVI.
  bool writes_avi = false;
  // Reads what it is given as the real indexer of its file name does and
  // does what that would, its output and exit code included, instead of
  // exit_code (tests/support/indexer_models.h): Windows, DGIndex.exe,
  // DGAVCIndex.exe, DGIndexNV.exe and ffmsindex.exe; POSIX, ffmsindex.
  bool acts_as_the_indexer = false;
};

// What a stand-in writes before it ends (POSIX): each percentage as
// "\rIndexing, please wait... N%" on its standard output, each after a
// pause of pause_ms, then error_text on its standard error, then each of
// said in turn, then it runs shell.
struct ToolOutput {
  std::vector<int> progress;
  int pause_ms = 0;
  std::string error_text;
  enum class On { kOutput, kErrors };
  struct Said {
    On on;
    std::string text;  // written as it is
    int pause_ms = 0;  // before it
  };
  std::vector<Said> said{};
  std::string shell{};  // shell code, for what the fields cannot say
};

// One run of a stand-in tool, as the tool itself saw it.
struct ToolRun {
  std::vector<std::string> arguments;  // the words after the tool's own name
  std::string working_dir;             // ends in the separator, like ProgramDir()
  // Another run of the same stand-in was still going when this one
  // started (not compared by ==).
  bool overlapped = false;
};

// How the program is started, where a careless or hostile parent leaves
// things other than a shell would. Only where StartConditionsAvailable().
struct StartConditions {
  long file_size_limit = -1;                 // bytes a file may grow to; -1: no limit
  bool child_signal_ignored = false;         // SIGCHLD ignored
  bool standard_descriptors_closed = false;  // descriptors 0 to 2 closed

  // The program's environment beyond the harness's own: "NAME=value" sets a
  // variable, a bare "NAME" removes it (PATH included). Offered on Windows
  // too.
  std::vector<std::string> environment{};
  // Started as from a desktop: in a session of its own without a
  // controlling terminal, standard input and output on the null device.
  // Nothing is shown then (boxes stay empty, beeps uncounted); what the
  // program writes to standard error is in ProgramRun::reasons.
  bool without_terminal = false;
  // WAYLAND_DISPLAY (in XDG_RUNTIME_DIR) names a local socket that takes
  // connections and answers each request with a few bytes, as a display
  // server does, so that the program finds a display; the stand-in desktop
  // tools never open it. DBUS_SESSION_BUS_ADDRESS then names no bus, unless
  // environment names one: no run reaches the desktop of the user who runs
  // the tests.
  bool display_reachable = false;
  // The same socket, but one that takes connections and never answers, as
  // a stopped or wedged display server does.
  bool display_silent = false;
  // A dynamic loader that starts the program ("loader program arguments"),
  // or "".
  std::string loader{};
  long address_space_limit = -1;  // bytes of address space; -1: no limit
  // Calls that change a file's permission bits or owner fail with ENOSYS,
  // as on a file system that has none (a seccomp filter; x86-64 only).
  bool permission_calls_fail = false;
  // Files without a name (O_TMPFILE) cannot be made, as on a file system
  // that has none (a seccomp filter; x86-64 only).
  bool unnamed_files_fail = false;
  // The video folder holds files named ".vidbinder-<pid>-<n>.tmp", n from 0
  // to 99, for the program's own process id: the names a program that names
  // its temporary files after its process id would choose.
  bool process_id_names_taken = false;
  // The program's file replaced by a copy of itself once the system has
  // started it, before the program runs (Linux: ptrace), as an update does
  // while it starts; /proc then names its code's file "... (deleted)".
  bool replaced_once_started = false;
  // A signal sent to the program once it has written a MiB (into a file it
  // writes), or 0.
  int signal_once_writing = 0;
  // Windows: the program's notice in the notification area is left to go
  // by itself, instead of being closed as soon as it is up, as the harness
  // closes every other.
  bool notice_left_up = false;

  // Whether nothing is asked beyond a shell's usual start.
  bool IsUsual() const {
    return file_size_limit < 0 && !child_signal_ignored && !standard_descriptors_closed &&
           environment.empty() && !without_terminal && !display_reachable && !display_silent &&
           loader.empty() && address_space_limit < 0 && !permission_calls_fail &&
           !unnamed_files_fail && !process_id_names_taken && signal_once_writing == 0 &&
           !replaced_once_started;
  }
};

// A notice or a question the program showed.
struct Box {
  std::string caption;
  std::string text;  // lines separated by "\n"
  bool question = false;
};

// A notice the program put in the notification area (Windows).
struct Notice {
  std::string title;
  std::string body;      // lines separated by "\n"
  bool whole = true;     // false: what the harness could read of it is the start of each text
  bool removed = false;  // taken away again before the program ended
};

// What one run of the program did in front of the user.
struct ProgramRun {
  bool ended = false;  // by itself, within the harness's time limit
  int exit_code = -1;
  std::vector<Box> boxes;  // in the order shown
  int beeps = 0;           // counted only where BeepsObservable(); of Run, those of every
                           // process it made
  // The lines that said why it beeped, where ReasonsObservable(): POSIX,
  // its standard error; Windows, its debug output (in the ANSI code page,
  // "?" for what that cannot spell).
  std::vector<std::string> reasons;
  // Windows: the same lines in UTF-8, as the wide debug output gives them,
  // every name exact. POSIX: none.
  std::vector<std::string> reasons_utf8;
  int signal = 0;  // the signal that ended it, where one did (POSIX)
  // How many bytes it read from files and pipes, where the system counts
  // them for the harness (Linux); else -1.
  long long bytes_read = -1;
  // When it ended, in milliseconds after the first of the starts RunStarts
  // ran at once; -1 where it did not end or was run otherwise.
  long long ended_ms = -1;
  // Its notices in the notification area, in UTF-8, counted only where
  // BeepsObservable() (Windows); of Run, those of every process it made.
  std::vector<Notice> notices;
};

// One of the starts of the program that Harness::RunStarts runs at once.
struct Start {
  std::vector<std::string> arguments;
  // Started only once the stand-in at this path has a run recorded; "":
  // at once.
  std::string after_run_of{};
  // Killed (the program alone, not what it started) once the stand-in at
  // this path has a run recorded; "": never. A killed start runs without
  // a terminal, so that its tools run on.
  std::string killed_once_run_of{};
  // How it is started: POSIX, without a terminal, with a display and with
  // environment as for Harness::Run; Windows, with environment only.
  StartConditions conditions{};
};

class Harness {
 public:
  // A fresh temporary folder holding the program, copied into a folder named
  // program_folder under the name program_file ("" for the usual one), and
  // an empty video folder. The destructor removes it.
  explicit Harness(const std::string& program_folder = "program",
                   const std::string& program_file = "");
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // What this system lets the harness see and pass.
  static bool BeepsObservable();
  static bool ReasonsObservable();
  // Whether path is where a stand-in records its runs (beside itself on
  // Windows), which is no file of the program's.
  static bool IsRunRecord(const std::string& path);
  // Whether a crashed program ends by a signal (POSIX), not with an
  // exception's exit code (Windows).
  static bool CrashesAreSignals();
  static bool ArgumentsMayHoldQuotesAndControlBytes();
  // Whether an indexer that a template names is also looked for in the full
  // folders of PATH (POSIX), not only beside the program.
  static bool IndexersOnSearchPath();
  // Whether the file system counts a name's length in UTF-16 units
  // (Windows), not bytes.
  static bool NamesCountedInUtf16Units();
  static bool StartConditionsAvailable();
  // Whether the stand-in tools take the notes that NotesOf() gives.
  static bool ToolNotesAvailable();

  // Paths as the program spells them; folders end in the separator.
  std::string ProgramDir() const;
  std::string VideoDir() const;      // also the program's current directory
  std::string SettingsBase() const;  // ProgramDir() + the program's name without extension
  std::string SamplePath() const;    // where the program writes its sample template
  // Where the program keeps its log: every run is given XDG_STATE_HOME
  // (POSIX) or LOCALAPPDATA (Windows) naming LogHome(), a folder in the
  // temporary folder, so that no run writes into the user's own log. A run
  // whose StartConditions set XDG_STATE_HOME or HOME itself is the
  // exception. LogHome() has no final separator.
  std::string LogHome() const;
  std::string LogDir() const;   // the program's folder in LogHome()
  std::string LogPath() const;  // the log in LogDir()
  // The record of kept indexes in LogDir().
  std::string KeptIndexesPath() const { return LogDir() + "kept-indexes"; }

  // Files and folders, by those paths. ReadFile gives nullopt for anything
  // but a readable regular file; Names lists a folder's entries, sorted.
  void WriteFile(const std::string& path, const std::string& bytes) const;
  // A video file of that name in the video folder (a few bytes, which the
  // program never reads); its path.
  std::string AddVideo(const std::string& name) const;
  std::optional<std::string> ReadFile(const std::string& path) const;
  void MakeDir(const std::string& path) const;
  // The file's modification time moved a second on, its bytes as they are.
  void Touch(const std::string& path) const;
  // Another file with bytes put in path's place, given its modification
  // time first: the same name and time, another file.
  void ReplaceKeepingTimes(const std::string& path, const std::string& bytes) const;
  std::vector<std::string> Names(const std::string& dir) const;

  // Special files, where the system has them; each returns false where it
  // cannot be made here. KindOf says what path names without following a
  // link: "missing", "file", "folder", "fifo", "link to <target>" (or
  // "link" where the target cannot be read) or "other".
  bool MakeSymlink(const std::string& path, const std::string& target) const;
  bool MakeHardLink(const std::string& path, const std::string& existing) const;
  bool MakeFifo(const std::string& path) const;
  // Makes dir, and every file in it, unwritable for this user until the
  // harness goes: nothing can be added, renamed, removed or written there.
  bool MakeFolderReadOnly(const std::string& dir);
  std::string KindOf(const std::string& path) const;

  // A stand-in tool at path that records each of its runs and ends as told.
  void AddTool(const std::string& path, ToolEnding ending = {});
  // The same, writing output first; POSIX only.
  void AddTool(const std::string& path, ToolEnding ending, const ToolOutput& output);
  // The same, writing index after its hold, whatever way it then ends.
  void AddIndexingTool(const std::string& path, ToolEnding ending, const IndexWrite& index);
  // A file at path that looks like a tool but cannot be run.
  void AddBrokenTool(const std::string& path) const;
  // The runs of the stand-in tool at path during the last Run().
  std::vector<ToolRun> RunsOf(const std::string& tool_path) const;
  // One note per run of the stand-in at path during the last run(s), in no
  // particular order: "input" is what the file after its "-i" held (runs
  // without such a file give none), "descriptors" which of 0, 1 and 2 it
  // found open ("012" when all were).
  std::vector<std::string> NotesOf(const std::string& tool_path, const std::string& note) const;

  // Moves the program into folders nested so deeply below ProgramDir() that
  // the system cannot report the program's own path; Run() then starts it
  // there. False where this cannot be done.
  bool MoveProgramBeyondPathLimit();

  // Runs the program with these arguments, each passed as one argument, and
  // answers every question with Yes or No. Returns when the program and
  // every tool it started have ended, or when the time limit has passed.
  ProgramRun Run(const std::vector<std::string>& arguments, bool answer_yes = false,
                 const StartConditions& conditions = {});
  // Run, with every argument passed in UTF-16, as Explorer passes the names
  // of files: names that the ANSI code page cannot hold reach the program.
  // Windows only: POSIX programs get bytes.
  ProgramRun RunWide(const std::vector<std::wstring>& arguments, bool answer_yes = false);
  // Whether several starts can be run at once (RunTogether, RunStarts).
  static bool RunsAtOnceAvailable();
  // count runs of the program with the same arguments, all started at once;
  // returns when all have ended. Only where RunsAtOnceAvailable().
  std::vector<ProgramRun> RunTogether(const std::vector<std::string>& arguments, int count);
  // The starts, each as it says, answering every question with No; returns
  // when all and every tool they started have ended (or the time limit has
  // passed), their runs in the order given. Only where
  // RunsAtOnceAvailable().
  std::vector<ProgramRun> RunStarts(const std::vector<Start>& starts);

 private:
  // The environment every run is given beyond the harness's own.
  std::vector<std::string> UsualChanges() const;
  // AddTool and AddIndexingTool (POSIX).
  void AddStandIn(const std::string& path, const ToolEnding& ending, const ToolOutput& output,
                  const IndexWrite* index);
  std::string root_;          // the temporary folder
  std::string program_file_;  // the program's file name in program_dir_
  std::string program_dir_;
  std::vector<std::string> read_only_;  // what MakeFolderReadOnly locked
  std::string video_dir_;
  std::vector<std::string> tools_;  // stand-in paths; the index names the record
  int deep_program_dir_ = -1;       // open folder the program was moved into, if it was
};

// The program's name in the lines it writes: its file's name without the
// extension ("vidbinder", "Vidbinder").
std::string ProgramName();

bool operator==(const ToolRun& a, const ToolRun& b);
bool operator==(const Box& a, const Box& b);
void PrintTo(const ToolRun& run, std::ostream* out);
void PrintTo(const Box& box, std::ostream* out);

}  // namespace e2e

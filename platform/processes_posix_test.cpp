// Running and starting programs on POSIX systems. The children are
// recording stand-ins (tests/posix/recording_tool.h) written into a
// temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/processes.h"
#include "tests/posix/recording_tool.h"
#include "tests/posix/scratch_folder.h"

namespace {

using Words = std::vector<std::string>;
namespace fs = std::filesystem;
using platform::ProgramEnd;
using posix_test::RecordsIn;
using posix_test::ToolRecord;
using posix_test::WriteRecordingTool;
using test_files::Slurp;

class PosixProcesses : public ::testing::Test {
 protected:
  ~PosixProcesses() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // A recording stand-in at dir_ + name; its runs are Runs(name).
  std::string AddTool(const std::string& name, const std::string& ending = "exit 0",
                      const std::string& before = "") {
    fs::create_directories(dir_ + "records/" + name);
    WriteRecordingTool(dir_ + name, dir_ + "records/" + name + "/", ending, before);
    return dir_ + name;
  }
  std::vector<ToolRecord> Runs(const std::string& name, std::size_t wait_for = 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<ToolRecord> runs = RecordsIn(dir_ + "records/" + name + "/");
    while (runs.size() < wait_for && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      runs = RecordsIn(dir_ + "records/" + name + "/");
    }
    return runs;
  }
  void Put(const std::string& name, const std::string& bytes, fs::perms perms) {
    test_files::WriteBytes(dir_ + name, bytes);
    fs::permissions(dir_ + name, perms);
  }

  const std::string dir_ = posix_test::MakeScratchFolder("vidbinder-processes");
};

TEST_F(PosixProcesses, RunAndWaitTellsHowTheProgramEnded) {
  struct Case {
    const char* ending;
    ProgramEnd::Kind kind;
    std::int32_t code;
  } cases[] = {
      {"exit 0", ProgramEnd::Kind::kExited, 0},
      {"exit 3", ProgramEnd::Kind::kExited, 3},
      {"exit 255", ProgramEnd::Kind::kExited, 255},
      {"kill -s TERM $$", ProgramEnd::Kind::kKilled, SIGTERM},
      {"ulimit -c 0; kill -s SEGV $$", ProgramEnd::Kind::kKilled, SIGSEGV},
  };
  for (const Case& c : cases) {
    const ProgramEnd end = platform::RunAndWait(AddTool("tool", c.ending), {"", ""});
    EXPECT_EQ(end.kind, c.kind) << c.ending;
    EXPECT_EQ(end.code, c.code) << c.ending;
  }
}

TEST_F(PosixProcesses, AProgramThatCannotRunIsNotStartedWithTheReason) {
  Put("plain", "#!/bin/sh\nexit 0\n", fs::perms::owner_read | fs::perms::owner_write);
  Put("garbage", "this is not a program\n", fs::perms::owner_all);
  fs::create_directories(dir_ + "folder");
  const std::string cases[] = {
      dir_ + "missing",
      dir_ + "plain",    // not executable
      dir_ + "garbage",  // executable bit, but no program format
      dir_ + "folder",  "",
      "true",  // a bare name is never looked up here
  };
  for (const std::string& program : cases) {
    const ProgramEnd end = platform::RunAndWait(program, {"x", ""});
    EXPECT_EQ(end.kind, ProgramEnd::Kind::kNotStarted) << program;
    EXPECT_NE(end.error.code, 0) << program;
  }
}

TEST_F(PosixProcesses, OnlyTheParametersAreSplitByTheProgramsOwnRuleNeverByAShell) {
  // A folder name that a re-split command line would cut at its quote.
  const std::string folder = "dq\" -i x \"%1 \\b/";
  fs::create_directories(dir_ + folder);
  const std::string tool = AddTool(folder + "my tool");
  const std::string parameters = "-i \"" + dir_ + "a b.mkv\" $(touch " + dir_ + "x) ; `touch " +
                                 dir_ + "y` a\"b c\"d \"\" '' |\tt\x01u >" + dir_ +
                                 "z -IF=[/v/a  b.mkv]";
  EXPECT_EQ(platform::RunAndWait(tool, {parameters, ""}).kind, ProgramEnd::Kind::kExited);
  const std::vector<ToolRecord> runs = Runs(folder + "my tool");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].arguments,
            Words({"-i", dir_ + "a b.mkv", "$(touch", dir_ + "x)", ";", "`touch", dir_ + "y`",
                   "ab cd", "''", "|", "t", "u", ">" + dir_ + "z", "-IF=[/v/a  b.mkv]"}));
  EXPECT_EQ(runs[0].cwd, fs::current_path().string());
  for (const char* name : {"x", "y", "z"}) EXPECT_FALSE(fs::exists(dir_ + name)) << name;
}

// While it lives, this process ignores SIGPIPE and SIGXFSZ, handles SIGUSR2
// and blocks SIGUSR1 and SIGTERM, as a program may do for itself.
class SignalsOfTheCaller {
 public:
  SignalsOfTheCaller() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved_pipe_);
    sigaction(SIGXFSZ, &ignore, &saved_xfsz_);
    struct sigaction handle {};
    handle.sa_handler = [](int) {};
    sigaction(SIGUSR2, &handle, &saved_usr2_);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &saved_mask_);
  }
  ~SignalsOfTheCaller() {
    sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    sigaction(SIGPIPE, &saved_pipe_, nullptr);
    sigaction(SIGXFSZ, &saved_xfsz_, nullptr);
    sigaction(SIGUSR2, &saved_usr2_, nullptr);
  }
  SignalsOfTheCaller(const SignalsOfTheCaller&) = delete;
  SignalsOfTheCaller& operator=(const SignalsOfTheCaller&) = delete;

 private:
  struct sigaction saved_pipe_ {
  }, saved_xfsz_{}, saved_usr2_{};
  sigset_t saved_mask_;
};

TEST_F(PosixProcesses, ProgramsStartWithDefaultSignalsAndNoneBlocked) {
  // Ignored signals survive exec: a tool that inherited an ignored SIGPIPE
  // would never die of a closed pipe. The tool (awk, which leaves its
  // signals alone, unlike a shell) reports its ignored and blocked signals
  // as the kernel sees them, then moves the report into place.
  const std::string records = dir_ + "signals/";
  fs::create_directories(records);
  Put("tool.exe",
      "#!/usr/bin/awk -f\n"
      "BEGIN { out = \"" +
          records +
          "\" ARGV[1]\n"
          "  while ((getline line < \"/proc/self/status\") > 0)\n"
          "    if (line ~ /^Sig(Ign|Blk):/) print line > (out \".tmp\")\n"
          "  close(out \".tmp\"); system(\"mv '\" out \".tmp' '\" out \"'\") }\n",
      fs::perms::owner_all);
  const std::string clean = "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n";
  {
    const SignalsOfTheCaller signals;
    platform::SystemError error;
    EXPECT_EQ(platform::RunAndWait(dir_ + "tool.exe", {"waited", ""}).kind,
              ProgramEnd::Kind::kExited);
    EXPECT_EQ(
        platform::RunWithArguments(dir_ + "tool.exe", {"with-arguments"}, std::chrono::seconds(5))
            .kind,
        ProgramEnd::Kind::kExited);
    EXPECT_TRUE(platform::StartDetached(dir_ + "tool.exe", {"started", ""}, dir_, &error));
  }
  EXPECT_EQ(Slurp(records + "waited"), clean);
  EXPECT_EQ(Slurp(records + "with-arguments"), clean);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!fs::exists(records + "started") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Slurp(records + "started"), clean);
}

TEST_F(PosixProcesses, ADetachedStartIsInTheDirectoryInASessionOfItsOwnWithoutInput) {
  fs::create_directories(dir_ + "my tools");
  const std::string tool = AddTool("my tools/wrap.exe");
  platform::SystemError error;
  ASSERT_TRUE(platform::StartDetached(
      tool, {"-i \"%1\" $(touch " + dir_ + "x) ;", dir_ + "a b.avs"}, dir_ + "my tools/", &error));
  const std::vector<ToolRecord> runs = Runs("my tools/wrap.exe", 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].arguments, Words({"-i", dir_ + "a b.avs", "$(touch", dir_ + "x)", ";"}));
  EXPECT_EQ(runs[0].cwd, dir_ + "my tools");
  EXPECT_EQ(runs[0].sid, runs[0].pid) << "a session leader";
  EXPECT_NE(std::to_string(getsid(0)), runs[0].sid);
  EXPECT_EQ(runs[0].input, "/dev/null");
  EXPECT_FALSE(fs::exists(dir_ + "x"));
}

TEST_F(PosixProcesses, ADetachedStartDoesNotWaitForTheProgram) {
  // The tool stays until it is released (or five seconds have passed).
  const std::string tool = AddTool("wrap.exe", "exit 0",
                                   "i=0; while [ ! -e '" + dir_ +
                                       "release' ] && [ $i -lt 500 ]; do "
                                       "sleep 0.01; i=$((i+1)); done");
  platform::SystemError error;
  ASSERT_TRUE(platform::StartDetached(tool, {"", ""}, dir_, &error));
  EXPECT_EQ(Runs("wrap.exe").size(), 0u) << "the start waited for the tool";
  test_files::WriteBytes(dir_ + "release", "");
  EXPECT_EQ(Runs("wrap.exe", 1).size(), 1u);
}

TEST_F(PosixProcesses, AnExecFailureIsSeenEvenWithDescriptorsZeroToTwoClosed) {
  // The exec report must not be lost where the tool's input is set up.
  Put("garbage.exe", "this is not a program\n", fs::perms::owner_all);
  const std::string wrap = AddTool("wrap.exe");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int fd = 0; fd <= 2; ++fd) close(fd);
    int failures = 0;
    platform::SystemError error;
    if (platform::StartDetached(dir_ + "garbage.exe", {"", ""}, dir_, &error)) failures |= 1;
    if (platform::RunAndWait(dir_ + "garbage.exe", {"", ""}).kind != ProgramEnd::Kind::kNotStarted)
      failures |= 2;
    if (!platform::StartDetached(wrap, {"", ""}, dir_, &error)) failures |= 4;
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: garbage started, 2: garbage ran, 4: wrap not started";
  EXPECT_EQ(Runs("wrap.exe", 1).size(), 1u);
}

TEST_F(PosixProcesses, AWaitWithALimitLeavesAProgramThatHangsRunning) {
  const std::string tool = AddTool("player", "exit 0",
                                   "i=0; while [ ! -e '" + dir_ +
                                       "release' ] && [ $i -lt 500 ]; do "
                                       "sleep 0.01; i=$((i+1)); done");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::RunWithArguments(tool, {"a b", ""}, std::chrono::milliseconds(200)).kind,
            ProgramEnd::Kind::kStillRunning);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  test_files::WriteBytes(dir_ + "release", "");
  const std::vector<ToolRecord> runs = Runs("player", 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].arguments, Words({"a b", ""})) << "each argument exactly, empty ones too";
}

// What a program says on its standard error while it is waited for is
// kept, however much it says; the caller's own standard error gets none.
TEST_F(PosixProcesses, AWaitedProgramsStandardErrorIsKept) {
  const std::string tool = AddTool("talker", "exit 1",
                                   "echo 'cannot open display: :77' >&2; "
                                   "head -c 200000 /dev/zero | tr '\\0' x >&2");
  std::string errors;
  const ProgramEnd end = platform::RunWithArguments(tool, {}, std::chrono::seconds(5), &errors);
  EXPECT_EQ(end.kind, ProgramEnd::Kind::kExited);
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(errors.rfind("cannot open display: :77\n", 0), 0u) << errors.substr(0, 40);
  EXPECT_EQ(errors.size(), 64u * 1024) << "only the first 64 KiB are kept";
}

// A program that closes the stream being caught and runs on is waited for
// without this process spinning on the closed pipe.
TEST_F(PosixProcesses, AWaitedProgramThatClosedTheCaughtStreamCostsNoTime) {
  Put("closer", "#!/bin/sh\nexec >&- 2>&-\nexec /bin/sleep 1\n", fs::perms::owner_all);
  const auto cpu_ms = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
  };
  for (const bool errors : {true, false}) {
    std::string caught;
    const long long before = cpu_ms();
    const ProgramEnd end =
        errors ? platform::RunWithArguments(dir_ + "closer", {}, std::chrono::seconds(5), &caught)
               : platform::RunWithin(dir_ + "closer", {}, std::chrono::seconds(5), &caught);
    EXPECT_EQ(end.kind, ProgramEnd::Kind::kExited) << errors;
    EXPECT_LT(cpu_ms() - before, 300) << errors;
  }
}

// Without PATH the system's default path serves, as execvp does; the
// current directory is never searched by itself.
TEST_F(PosixProcesses, TheSearchPathIsTheSystemsDefaultWithoutPath) {
  const char* saved = std::getenv("PATH");
  const std::string kept = saved ? saved : "";
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    if (value)
      setenv("PATH", value, 1);
    else
      unsetenv("PATH");
    const std::vector<std::string> folders = platform::ProgramSearchPath();
    EXPECT_FALSE(folders.empty());
    for (const std::string& folder : folders) {
      EXPECT_FALSE(folder.empty());
      EXPECT_EQ(folder.front(), '/') << folder;
    }
  }
  setenv("PATH", "/a::b:", 1);
  EXPECT_EQ(platform::ProgramSearchPath(), Words({"/a", "", "b", ""})) << "as written";
  setenv("PATH", kept.c_str(), 1);
}

// A watched program's bytes reach this process's own streams unchanged and
// the watcher too: standard error always, standard output where asked.
// Run in a child whose streams are files, so that what passed through can
// be read back.
TEST_F(PosixProcesses, RunAndWatchPassesTheBytesOnAndHearsThem) {
  const std::string tool = dir_ + "talker";
  Put("talker",
      "#!/bin/sh\nprintf 'out 1%%\\r' ; printf 'err line\\n' >&2; printf 'out 2%%' ; "
      "printf '\\377 last' >&2; exit 4\n",
      fs::perms::owner_all);
  for (const bool output : {false, true}) {
    const std::string out = dir_ + "out", err = dir_ + "err", heard = dir_ + "heard";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(120);
      std::string record;
      const ProgramEnd end = platform::RunAndWatch(
          tool, {"", ""}, output, [&record](OutputStream stream, std::string_view piece) {
            record += stream == OutputStream::kOutput ? "O[" : "E[";
            record.append(piece).append("]");
          });
      test_files::WriteBytes(heard, record);
      _exit(end.kind == ProgramEnd::Kind::kExited ? end.code : 99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 4) << output;
    EXPECT_EQ(Slurp(out), "out 1%\rout 2%") << output;
    EXPECT_EQ(Slurp(err), "err line\n\377 last") << output;
    std::string heard_errors, heard_output;
    const std::string record = Slurp(heard);
    for (std::size_t at = 0; at < record.size();) {
      const std::size_t end = record.find(']', at);
      (record[at] == 'O' ? heard_output : heard_errors) += record.substr(at + 2, end - at - 2);
      at = end + 1;
    }
    EXPECT_EQ(heard_errors, "err line\n\377 last") << output;
    EXPECT_EQ(heard_output, output ? "out 1%\rout 2%" : "") << output;
  }
}

// How a watched run in a child of the test ended: the program's exit code
// as RunAndWatch told it (99 for any other end, -1 where the child was
// still running after limit and was killed), how many bytes the watcher
// heard, and the time it took.
struct WatchedRun {
  int code = -1;
  std::size_t heard = 0;
  long long took_ms = 0;
};

long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// RunAndWatch of tool, watching both streams, in a child whose standard
// output and error are the descriptors given and which, like the program,
// ignores SIGPIPE.
WatchedRun WatchInChild(const std::string& tool, int output_fd, int errors_fd,
                        const std::string& heard_file, std::chrono::seconds limit) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    signal(SIGPIPE, SIG_IGN);
    if (dup2(output_fd, STDOUT_FILENO) < 0 || dup2(errors_fd, STDERR_FILENO) < 0) _exit(120);
    std::size_t heard = 0;
    const ProgramEnd end = platform::RunAndWatch(
        tool, {"", ""}, true,
        [&heard](OutputStream, std::string_view piece) { heard += piece.size(); });
    test_files::WriteBytes(heard_file, std::to_string(heard));
    _exit(end.kind == ProgramEnd::Kind::kExited ? end.code : 99);
  }
  WatchedRun run;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - start > limit) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.took_ms = MillisecondsSince(start);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.took_ms = MillisecondsSince(start);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string heard = Slurp(heard_file);
  if (!heard.empty()) run.heard = std::stoul(heard);
  return run;
}

// A program that leaves a child of its own holding its streams is waited
// for until it ends itself, not until that child does, however much that
// child says.
TEST_F(PosixProcesses, RunAndWatchEndsWithTheProgramNotWithWhatItLeftRunning) {
  struct Case {
    const char* why;
    std::string left_running;  // shell code run in the background
  } cases[] = {
      {"a silent child", "/bin/sleep 30"},
      {"a child that writes more often than the end is looked for",
       "i=0; while [ $i -lt 300 ]; do echo x; /bin/sleep 0.01; i=$((i+1)); done"},
  };
  for (const Case& c : cases) {
    const std::string left = dir_ + "left";
    Put("leaver", "#!/bin/sh\n(" + c.left_running + ") &\necho $! > '" + left + "'\nexit 3\n",
        fs::perms::owner_all);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null_fd, 0);
    const WatchedRun run =
        WatchInChild(dir_ + "leaver", null_fd, null_fd, dir_ + "heard", std::chrono::seconds(20));
    close(null_fd);
    EXPECT_EQ(run.code, 3) << c.why;
    EXPECT_LT(run.took_ms, 2000) << c.why;
    const std::string child = Slurp(left);
    if (!child.empty()) kill(std::stoi(child), SIGKILL);
  }
}

// The program's standard error (heard even at a terminal) may lead where
// nobody reads: a pipe whose reader has stopped, blocking or not, or is
// gone. What the watched program says is still read and heard, and neither
// it nor this process waits for ever.
TEST_F(PosixProcesses, RunAndWatchIsNotHeldByAStreamNobodyReads) {
  Put("talker", "#!/bin/sh\nhead -c 1048576 /dev/zero >&2\necho done\nexit 5\n",
      fs::perms::owner_all);
  struct Case {
    const char* why;
    bool non_blocking;
    bool reader_gone;
  } cases[] = {
      {"a full pipe", false, false},
      {"a full pipe that does not block", true, false},
      {"a pipe without a reader", false, true},
  };
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  for (const Case& c : cases) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    if (c.non_blocking) fcntl(ends[1], F_SETFL, O_NONBLOCK);
    if (c.reader_gone) close(ends[0]);
    const WatchedRun run =
        WatchInChild(dir_ + "talker", null_fd, ends[1], dir_ + "heard", std::chrono::seconds(30));
    close(ends[1]);
    if (!c.reader_gone) close(ends[0]);
    EXPECT_EQ(run.code, 5) << c.why;
    EXPECT_EQ(run.heard, std::size_t{1048576} + 5) << c.why;
    EXPECT_LT(run.took_ms, 10000) << c.why;
  }
  close(null_fd);
}

// Reaps what earlier cases left to end on its own, so that a child found
// afterwards is one the case left.
void ReapEarlierChildren() {
  int status;
  while (waitpid(-1, &status, WNOHANG) > 0) {
  }
}

TEST_F(PosixProcesses, RunWithinKillsAndReapsWhatOverrunsAndKeepsTheOutput) {
  struct Case {
    const char* body;
    ProgramEnd::Kind kind;
    std::string output;
  } cases[] = {
      {"echo '(uint32 7,)'; exit 0", ProgramEnd::Kind::kExited, "(uint32 7,)\n"},
      {"echo partial; exec /bin/sleep 30", ProgramEnd::Kind::kStillRunning, "partial\n"},
  };
  for (const Case& c : cases) {
    Put("bounded", std::string("#!/bin/sh\n") + c.body + "\n", fs::perms::owner_all);
    std::string output;
    ReapEarlierChildren();
    const auto start = std::chrono::steady_clock::now();
    const ProgramEnd end =
        platform::RunWithin(dir_ + "bounded", {}, std::chrono::milliseconds(300), &output);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.body;
    EXPECT_EQ(end.kind, c.kind) << c.body;
    EXPECT_EQ(output, c.output) << c.body;
    int status;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child left unreaped: " << c.body;
  }
}

TEST_F(PosixProcesses, ABackgroundProgramRunsBesideAndIsNeverLeftBehind) {
  const std::string pid_file = dir_ + "pid";
  ReapEarlierChildren();
  Put("player", "#!/bin/sh\necho $$ > '" + pid_file + "'\nexec /bin/sleep 30\n",
      fs::perms::owner_all);
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<platform::BackgroundProgram> player =
      platform::BackgroundProgram::Start(dir_ + "player", {});
  ASSERT_TRUE(player);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "not waited for";
  EXPECT_TRUE(player->Running());
  player->Finish(std::chrono::milliseconds(200));
  EXPECT_FALSE(player->Running());
  const std::string pid = Slurp(pid_file);
  ASSERT_FALSE(pid.empty());
  EXPECT_NE(kill(std::stoi(pid), 0), 0) << "still there";
  EXPECT_FALSE(platform::BackgroundProgram::Start(dir_ + "missing", {}));

  Put("short", "#!/bin/sh\nexit 0\n", fs::perms::owner_all);
  std::unique_ptr<platform::BackgroundProgram> short_one =
      platform::BackgroundProgram::Start(dir_ + "short", {});
  ASSERT_TRUE(short_one);
  short_one->Finish(std::chrono::seconds(5));
  EXPECT_FALSE(short_one->Running());
  int status;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child left unreaped";
}

}  // namespace

// Running and starting tools on POSIX systems. The tools are recording
// stand-ins (tests/posix/recording_tool.h) and small shell scripts written
// into a temporary folder.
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
using platform::Lifetime;
using platform::RunRequest;
using platform::Stream;
using platform::StreamUse;
using platform::ToolEnd;
using posix_test::RecordsIn;
using posix_test::ToolRecord;
using posix_test::WriteRecordingTool;
using test_files::Slurp;
using How = ToolEnd::How;
using Clock = std::chrono::steady_clock;

RunRequest RequestFor(const std::string& path, Words words = {}) {
  RunRequest request;
  request.path = path;
  request.command.words = std::move(words);
  return request;
}

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Reaps what earlier cases left to end on its own, so that a child found
// afterwards is one the case left.
void ReapEarlierChildren() {
  int status;
  while (waitpid(-1, &status, WNOHANG) > 0) {
  }
}

// Records what a run hears, each piece as "O[...]" or "E[...]", and counts
// the calls meanwhile.
class Recorder : public platform::Hearing {
 public:
  void Heard(Stream stream, std::string_view piece) override {
    record += stream == Stream::kOutput ? "O[" : "E[";
    record.append(piece).append("]");
    (stream == Stream::kOutput ? output : errors) += piece;
  }
  void Meanwhile() override { meanwhile.push_back(Clock::now()); }

  std::string record, output, errors;
  std::vector<Clock::time_point> meanwhile;
};

class PosixProcesses : public ::testing::Test {
 protected:
  ~PosixProcesses() override {
    // With an error code given, remove_all reports a failure instead of throwing; an exception
    // leaving a destructor would end the whole test program.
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
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    std::vector<ToolRecord> runs = RecordsIn(dir_ + "records/" + name + "/");
    while (runs.size() < wait_for && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      runs = RecordsIn(dir_ + "records/" + name + "/");
    }
    return runs;
  }
  // A file at dir_ + name; its path.
  std::string Put(const std::string& name, const std::string& bytes,
                  fs::perms perms = fs::perms::owner_all) {
    test_files::WriteBytes(dir_ + name, bytes);
    fs::permissions(dir_ + name, perms);
    return dir_ + name;
  }
  // A tool at dir_ + name that runs script.
  std::string Script(const std::string& name, const std::string& script) {
    return Put(name, "#!/bin/sh\n" + script + "\n");
  }

  const std::string dir_ = posix_test::MakeScratchFolder("vidbinder-processes");
};

TEST_F(PosixProcesses, RunTellsHowTheToolEnded) {
  struct Case {
    const char* ending;
    How how;
    std::int32_t code;
  } cases[] = {
      {"exit 0", How::kExited, 0},
      {"exit 3", How::kExited, 3},
      {"exit 255", How::kExited, 255},
      {"kill -s TERM $$", How::kSignalled, SIGTERM},
      {"ulimit -c 0; kill -s SEGV $$", How::kSignalled, SIGSEGV},
  };
  for (const Case& c : cases) {
    for (const StreamUse use : {StreamUse::kOwn, StreamUse::kKeep}) {
      RunRequest request = RequestFor(AddTool("tool", c.ending));
      request.errors = use;
      const platform::Result<ToolEnd> end = platform::Run(request);
      ASSERT_TRUE(end) << c.ending;
      EXPECT_EQ(end->how, c.how) << c.ending;
      EXPECT_EQ(end->code, c.code) << c.ending;
    }
  }
}

TEST_F(PosixProcesses, AToolThatCannotStartIsAFailureWithTheReason) {
  const std::string plain = Put("plain", "#!/bin/sh\nexit 0\n", fs::perms::owner_read);
  const std::string garbage = Put("garbage", "this is not a program\n");
  const std::string tool = AddTool("tool");
  fs::create_directories(dir_ + "folder");
  const struct {
    const char* why;
    std::string path;
    Words words;
  } cases[] = {
      {"missing", dir_ + "missing", {}},
      {"not executable", plain, {}},
      {"no program format", garbage, {}},
      {"a folder", dir_ + "folder", {}},
      {"no path", "", {}},
      {"a bare name, never looked up", "true", {}},
      {"a NUL in a word", tool, {"a", std::string("b\0c", 3)}},
      {"a NUL in the path", tool + std::string("\0x", 2), {}},
  };
  for (const auto& c : cases) {
    for (const Lifetime lifetime : {Lifetime::kWithThisProgram, Lifetime::kOutlivesThisProgram}) {
      RunRequest request = RequestFor(c.path, c.words);
      request.lifetime = lifetime;
      request.output = StreamUse::kKeep;
      const platform::Result<platform::StartedTool> started = platform::Start(request);
      ASSERT_FALSE(started) << c.why;
      EXPECT_EQ(started.failure().what, "start") << c.why;
      EXPECT_EQ(started.failure().path, c.path) << c.why;
      EXPECT_NE(started.failure().reason.code, 0) << c.why;
    }
  }
  EXPECT_EQ(Runs("tool").size(), 0u);
}

TEST_F(PosixProcesses, EachWordReachesTheToolAsItIsNeverThroughAShell) {
  // A folder name that a shell or a re-split line would cut at its quote.
  const std::string folder = "dq\" -i x \"%1 \\b/";
  fs::create_directories(dir_ + folder);
  const std::string tool = AddTool(folder + "my tool");
  const Words words = {"-i",
                       dir_ + "a b.mkv",
                       "$(touch " + dir_ + "x)",
                       ";",
                       "`touch y`",
                       "a\"b c\"d",
                       "",
                       "''",
                       "|\tt\x01u",
                       ">z",
                       "-IF=[/v/a  b.mkv]"};
  for (const std::string& in : {std::string(), dir_ + folder}) {
    RunRequest request = RequestFor(tool, words);
    request.folder = in;
    const platform::Result<ToolEnd> end = platform::Run(request);
    ASSERT_TRUE(end) << in;
    EXPECT_EQ(end->how, How::kExited);
  }
  const std::vector<ToolRecord> runs = Runs(folder + "my tool");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].arguments, words);
  EXPECT_EQ(runs[0].cwd, fs::current_path().string()) << "this program's folder";
  EXPECT_EQ(runs[1].cwd + "/", dir_ + folder) << "the folder asked for";
  for (const char* name : {"x", "y", "z"}) EXPECT_FALSE(fs::exists(dir_ + name)) << name;
}

// While it lives, this process ignores SIGPIPE and SIGXFSZ, handles SIGUSR2
// and blocks SIGUSR1 and SIGTERM, as a program may do for itself.
class SignalsOfTheCaller {
 public:
  SignalsOfTheCaller() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // Each call stores the former action as it sets the new one, so the destructor can put back
    // exactly what was there.
    sigaction(SIGPIPE, &ignore, &saved_pipe_);
    sigaction(SIGXFSZ, &ignore, &saved_xfsz_);
    struct sigaction handle {};
    // A handler cannot outlive exec, which resets it to the default action; ignored and blocked
    // signals do pass through it.
    handle.sa_handler = [](int) {};
    sigaction(SIGUSR2, &handle, &saved_usr2_);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &saved_mask_);
  }
  ~SignalsOfTheCaller() {
    // Setting the saved mask, rather than unblocking the two signals, leaves a signal blocked that
    // was already blocked before.
    sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    sigaction(SIGPIPE, &saved_pipe_, nullptr);
    sigaction(SIGXFSZ, &saved_xfsz_, nullptr);
    sigaction(SIGUSR2, &saved_usr2_, nullptr);
  }
  // A copy would restore the saved state a second time, possibly in the middle of the original's
  // life.
  SignalsOfTheCaller(const SignalsOfTheCaller&) = delete;
  SignalsOfTheCaller& operator=(const SignalsOfTheCaller&) = delete;

 private:
  struct sigaction saved_pipe_ {
  }, saved_xfsz_{}, saved_usr2_{};
  sigset_t saved_mask_;
};

TEST_F(PosixProcesses, ToolsStartWithDefaultSignalsAndNoneBlocked) {
  // Ignored signals survive exec: a tool that inherited an ignored SIGPIPE
  // would never die of a closed pipe. The tool (awk, which leaves its
  // signals alone, unlike a shell) reports its ignored and blocked signals
  // as the kernel sees them, then moves the report into place.
  const std::string records = dir_ + "signals/";
  fs::create_directories(records);
  const std::string tool = Put("tool.exe",
                               "#!/usr/bin/awk -f\n"
                               "BEGIN { out = \"" +
                                   records +
                                   "\" ARGV[1]\n"
                                   "  while ((getline line < \"/proc/self/status\") > 0)\n"
                                   "    if (line ~ /^Sig(Ign|Blk):/) print line > (out \".tmp\")\n"
                                   "  close(out \".tmp\"); system(\"mv '\" out \".tmp' '\" out "
                                   "\"'\") }\n");
  const std::string clean = "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n";
  {
    const SignalsOfTheCaller signals;
    RunRequest run = RequestFor(tool, {"run"});
    run.errors = StreamUse::kPassOnAndHear;
    EXPECT_TRUE(platform::Run(run));
    platform::Result<platform::StartedTool> beside = platform::Start(RequestFor(tool, {"beside"}));
    ASSERT_TRUE(beside);
    EXPECT_TRUE(beside->Finish(std::chrono::seconds(5)));
    RunRequest outliving = RequestFor(tool, {"outliving"});
    outliving.lifetime = Lifetime::kOutlivesThisProgram;
    EXPECT_TRUE(platform::Start(outliving));
  }
  EXPECT_EQ(Slurp(records + "run"), clean);
  EXPECT_EQ(Slurp(records + "beside"), clean);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!fs::exists(records + "outliving") && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Slurp(records + "outliving"), clean);
}

// The AVI wrapper's way: in the folder given, in a session of its own,
// without input, not waited for.
TEST_F(PosixProcesses, AToolThatOutlivesThisProgramRunsInASessionOfItsOwnWithoutInput) {
  fs::create_directories(dir_ + "my tools");
  // The tool stays until it is released (or five seconds have passed).
  const std::string tool = AddTool("my tools/wrap.exe", "exit 0",
                                   "i=0; while [ ! -e '" + dir_ +
                                       "release' ] && [ $i -lt 500 ]; do "
                                       "sleep 0.01; i=$((i+1)); done");
  RunRequest request = RequestFor(tool, {"-i", dir_ + "a b.avs"});
  request.folder = dir_ + "my tools/";
  request.lifetime = Lifetime::kOutlivesThisProgram;
  {
    platform::Result<platform::StartedTool> started = platform::Start(request);
    ASSERT_TRUE(started);
    EXPECT_FALSE(started->Running()) << "not followed";
    EXPECT_EQ(Runs("my tools/wrap.exe").size(), 0u) << "the start waited for the tool";
  }  // dropped: it runs on
  test_files::WriteBytes(dir_ + "release", "");
  const std::vector<ToolRecord> runs = Runs("my tools/wrap.exe", 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].arguments, Words({"-i", dir_ + "a b.avs"}));
  EXPECT_EQ(runs[0].cwd, dir_ + "my tools");
  EXPECT_EQ(runs[0].sid, runs[0].pid) << "a session leader";
  EXPECT_NE(std::to_string(getsid(0)), runs[0].sid);
  EXPECT_EQ(runs[0].input, "/dev/null");
}

// Where this process's standard descriptors are closed, the pipes it makes
// take their numbers: the exec report must still be seen, and a caught
// stream must still reach the tool as that stream.
TEST_F(PosixProcesses, ClosedStandardDescriptorsLoseNeitherTheExecReportNorACaughtStream) {
  const std::string garbage = Put("garbage.exe", "this is not a program\n");
  const std::string wrap = AddTool("wrap.exe");
  const std::string talker = Script("talker", "echo out; echo err >&2");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int fd = 0; fd <= 2; ++fd) close(fd);
    int failures = 0;
    RunRequest outliving = RequestFor(garbage);
    outliving.lifetime = Lifetime::kOutlivesThisProgram;
    if (platform::Start(outliving)) failures |= 1;
    RunRequest caught = RequestFor(garbage);
    caught.output = caught.errors = StreamUse::kKeep;
    if (platform::Run(RequestFor(garbage)) || platform::Run(caught)) failures |= 2;
    outliving.path = wrap;
    if (!platform::Start(outliving)) failures |= 4;
    RunRequest kept = RequestFor(talker);
    kept.output = kept.errors = StreamUse::kKeep;
    const platform::Result<ToolEnd> end = platform::Run(kept);
    if (!end || end->output != "out\n" || end->errors != "err\n") failures |= 8;
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: garbage started, 2: garbage ran, 4: wrap not started, 8: streams lost";
  EXPECT_EQ(Runs("wrap.exe", 1).size(), 1u);
}

// A kept stream holds what the tool said first, however much it says, and
// the tool is not held up by it; the other stream is left alone.
TEST_F(PosixProcesses, AKeptStreamHoldsItsFirstBytes) {
  const std::string tool = Script("talker",
                                  "echo 'cannot open display: :77' >&$1; "
                                  "head -c 200000 /dev/zero | tr '\\0' x >&$1; exit 1");
  for (const Stream stream : {Stream::kOutput, Stream::kErrors}) {
    const bool output = stream == Stream::kOutput;
    RunRequest request = RequestFor(tool, {output ? "1" : "2"});
    (output ? request.output : request.errors) = StreamUse::kKeep;
    const platform::Result<ToolEnd> end = platform::Run(request);
    ASSERT_TRUE(end) << output;
    EXPECT_EQ(end->how, How::kExited) << output;
    EXPECT_EQ(end->code, 1) << output;
    const std::string& kept = output ? end->output : end->errors;
    EXPECT_EQ(kept.rfind("cannot open display: :77\n", 0), 0u) << kept.substr(0, 40);
    EXPECT_EQ(kept.size(), platform::kKeptBytes) << "only the first 64 KiB are kept";
    EXPECT_EQ((output ? end->errors : end->output), "") << "the other stream is not caught";
  }
}

// A tool that closes its caught streams and runs on is waited for without
// this process spinning on the closed pipes, with a limit or without.
TEST_F(PosixProcesses, AToolThatClosedItsCaughtStreamsCostsNoTime) {
  const std::string closer = Script("closer", "exec >&- 2>&-\nexec /bin/sleep 1");
  const auto cpu_ms = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
  };
  Recorder recorder;
  for (const bool limited : {true, false}) {
    RunRequest request = RequestFor(closer);
    request.output = StreamUse::kKeep;
    request.errors = StreamUse::kPassOnAndHear;
    request.hearing = &recorder;
    if (limited) request.limit = std::chrono::seconds(5);
    const long long before = cpu_ms();
    const platform::Result<ToolEnd> end = platform::Run(request);
    ASSERT_TRUE(end) << limited;
    EXPECT_EQ(end->how, How::kExited) << limited;
    EXPECT_LT(cpu_ms() - before, 300) << limited;
  }
}

// Without PATH the system's default path serves, as execvp does; the
// current folder is never searched by itself.
TEST_F(PosixProcesses, TheSearchPathIsTheSystemsDefaultWithoutPath) {
  const char* saved = std::getenv("PATH");
  const std::string kept = saved ? saved : "";
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    if (value)
      setenv("PATH", value, 1);
    else
      unsetenv("PATH");
    const std::vector<std::string> folders = platform::SearchPathFolders();
    EXPECT_FALSE(folders.empty());
    for (const std::string& folder : folders) {
      EXPECT_FALSE(folder.empty());
      EXPECT_EQ(folder.front(), '/') << folder;
    }
  }
  setenv("PATH", "/a::b:", 1);
  EXPECT_EQ(platform::SearchPathFolders(), Words({"/a", "", "b", ""})) << "as written";
  setenv("PATH", kept.c_str(), 1);
  EXPECT_EQ(platform::RegisteredTool("sh"), std::nullopt);
}

// What the tool writes reaches this process's own streams unchanged, and
// the hearing too, each stream as it was asked for. Run in a child whose
// streams are files, so that what passed through can be read back.
TEST_F(PosixProcesses, WhatIsPassedOnIsWrittenOnAndHeardByteForByte) {
  const std::string tool =
      Script("talker",
             "printf 'out 1%%\\r' ; printf 'err line\\n' >&2; printf 'out 2%%' ; "
             "printf '\\377 last' >&2; exit 4");
  const struct {
    StreamUse output, errors;
  } cases[] = {
      {StreamUse::kPassOnAndHear, StreamUse::kPassOnAndHear},
      {StreamUse::kOwn, StreamUse::kPassOnAndHear},
      {StreamUse::kPassOnAndHear, StreamUse::kKeep},
  };
  for (const auto& c : cases) {
    const std::string out = dir_ + "out", err = dir_ + "err", heard = dir_ + "heard";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(120);
      Recorder recorder;
      RunRequest request = RequestFor(tool);
      request.output = c.output;
      request.errors = c.errors;
      request.hearing = &recorder;
      const platform::Result<ToolEnd> end = platform::Run(request);
      test_files::WriteBytes(heard, recorder.output + "|" + recorder.errors);
      _exit(end && end->how == How::kExited ? end->code : 99);
    }
    const std::string why = std::to_string(static_cast<int>(c.output)) + "," +
                            std::to_string(static_cast<int>(c.errors));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 4) << why;
    const bool hear_output = c.output == StreamUse::kPassOnAndHear;
    const bool hear_errors = c.errors == StreamUse::kPassOnAndHear;
    // A stream of its own reaches the same file; a kept one none.
    EXPECT_EQ(Slurp(out), "out 1%\rout 2%") << why;
    EXPECT_EQ(Slurp(err), c.errors == StreamUse::kKeep ? "" : "err line\n\377 last") << why;
    EXPECT_EQ(Slurp(heard), std::string(hear_output ? "out 1%\rout 2%" : "") + "|" +
                                (hear_errors ? "err line\n\377 last" : ""))
        << why;
  }
}

// How a run in a child of the test ended: the tool's exit code as Run told
// it (99 for any other end, -1 where the child was still running after
// limit and was killed), how many bytes were heard, and the time it took.
struct RunInChild {
  int code = -1;
  std::size_t heard = 0;
  long long took_ms = 0;
};

// Run of tool, both streams passed on and heard, in a child whose standard
// output and error are the descriptors given and which, like the program,
// ignores SIGPIPE.
RunInChild RunHeardInChild(const std::string& tool, int output_fd, int errors_fd,
                           const std::string& heard_file, std::chrono::seconds limit) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    signal(SIGPIPE, SIG_IGN);
    if (dup2(output_fd, STDOUT_FILENO) < 0 || dup2(errors_fd, STDERR_FILENO) < 0) _exit(120);
    Recorder recorder;
    RunRequest request = RequestFor(tool);
    request.output = request.errors = StreamUse::kPassOnAndHear;
    request.hearing = &recorder;
    const platform::Result<ToolEnd> end = platform::Run(request);
    test_files::WriteBytes(heard_file,
                           std::to_string(recorder.output.size() + recorder.errors.size()));
    _exit(end && end->how == How::kExited ? end->code : 99);
  }
  RunInChild run;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() - start > limit) {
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

// A tool that leaves a child of its own holding its streams is waited for
// until it ends itself, not until that child does, however much that
// child says.
TEST_F(PosixProcesses, ARunEndsWithTheToolNotWithWhatItLeftRunning) {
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
    Script("leaver", "(" + c.left_running + ") &\necho $! > '" + left + "'\nexit 3");
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null_fd, 0);
    const RunInChild run = RunHeardInChild(dir_ + "leaver", null_fd, null_fd, dir_ + "heard",
                                           std::chrono::seconds(20));
    close(null_fd);
    EXPECT_EQ(run.code, 3) << c.why;
    EXPECT_LT(run.took_ms, 2000) << c.why;
    const std::string child = Slurp(left);
    if (!child.empty()) kill(std::stoi(child), SIGKILL);
  }
}

// This program's stream may lead where nobody reads: a pipe whose reader
// has stopped, blocking or not, or is gone. What the tool says on either
// stream is still read and heard, and neither it nor this process waits
// for ever.
TEST_F(PosixProcesses, AStreamNobodyReadsHoldsNothingUp) {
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
  for (const bool on_output : {false, true}) {
    Script("talker", std::string("head -c 1048576 /dev/zero") + (on_output ? "" : " >&2") +
                         "\necho done\nexit 5");
    for (const Case& c : cases) {
      int ends[2];
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      if (c.non_blocking) fcntl(ends[1], F_SETFL, O_NONBLOCK);
      if (c.reader_gone) close(ends[0]);
      const RunInChild run = on_output ? RunHeardInChild(dir_ + "talker", ends[1], null_fd,
                                                         dir_ + "heard", std::chrono::seconds(30))
                                       : RunHeardInChild(dir_ + "talker", null_fd, ends[1],
                                                         dir_ + "heard", std::chrono::seconds(30));
      close(ends[1]);
      if (!c.reader_gone) close(ends[0]);
      EXPECT_EQ(run.code, 5) << c.why << (on_output ? ", output" : ", errors");
      EXPECT_EQ(run.heard, std::size_t{1048576} + 5) << c.why;
      EXPECT_LT(run.took_ms, 10000) << c.why;
    }
  }
  close(null_fd);
}

TEST_F(PosixProcesses, ALimitEndsAndReapsWhatOverrunsAndKeepsWhatItSaid) {
  struct Case {
    const char* body;
    StreamUse output;
    How how;
    std::string output_kept;
  } cases[] = {
      {"echo '(uint32 7,)'; exit 0", StreamUse::kKeep, How::kExited, "(uint32 7,)\n"},
      {"echo partial; exec /bin/sleep 30", StreamUse::kKeep, How::kEndedAtLimit, "partial\n"},
      {"exec /bin/sleep 30", StreamUse::kOwn, How::kEndedAtLimit, ""},
  };
  for (const Case& c : cases) {
    RunRequest request = RequestFor(Script("bounded", c.body));
    request.output = c.output;
    request.limit = std::chrono::milliseconds(300);
    ReapEarlierChildren();
    const auto start = Clock::now();
    const platform::Result<ToolEnd> end = platform::Run(request);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << c.body;
    ASSERT_TRUE(end) << c.body;
    EXPECT_EQ(end->how, c.how) << c.body;
    EXPECT_EQ(end->output, c.output_kept) << c.body;
    int status;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child left unreaped: " << c.body;
  }
}

TEST_F(PosixProcesses, AStartedToolRunsBesideAndIsNeverLeftBehind) {
  const std::string pid_file = dir_ + "pid";
  const std::string player = Script("player", "echo $$ > '" + pid_file + "'\nexec /bin/sleep 30");
  const auto gone = [&pid_file] {
    const std::string pid = Slurp(pid_file);
    return !pid.empty() && kill(std::stoi(pid), 0) != 0;
  };
  ReapEarlierChildren();
  const auto start = Clock::now();
  {
    platform::Result<platform::StartedTool> started = platform::Start(RequestFor(player));
    ASSERT_TRUE(started);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << "not waited for";
    EXPECT_TRUE(started->Running());
    const platform::Result<ToolEnd> end = started->Finish(std::chrono::milliseconds(200));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->how, How::kEndedAtLimit);
    EXPECT_FALSE(started->Running());
    EXPECT_TRUE(gone()) << "still there";
  }
  fs::remove(pid_file);
  {
    platform::Result<platform::StartedTool> dropped = platform::Start(RequestFor(player));
    ASSERT_TRUE(dropped);
    while (Slurp(pid_file).empty() && Clock::now() - start < std::chrono::seconds(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone()) << "left running when dropped";

  platform::Result<platform::StartedTool> short_one =
      platform::Start(RequestFor(Script("short", "exit 6")));
  ASSERT_TRUE(short_one);
  const platform::Result<ToolEnd> end = short_one->Finish(std::chrono::seconds(5));
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 6);
  EXPECT_FALSE(short_one->Running());
  int status;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child left unreaped";
}

// Work beside the run gets its turn every interval, whether the tool is
// silent or floods its pipes.
TEST_F(PosixProcesses, TheHearingIsCalledMeanwhileHoweverMuchTheToolSays) {
  const struct {
    const char* why;
    std::string script;
  } cases[] = {
      {"silent", "exec /bin/sleep 0.6"},
      {"a flood", "timeout 0.6 sh -c 'while :; do head -c 65536 /dev/zero; done' >&2; exit 0"},
  };
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  const int saved_errors = dup(STDERR_FILENO);
  dup2(null_fd, STDERR_FILENO);
  for (const auto& c : cases) {
    Recorder recorder;
    RunRequest request = RequestFor(Script("tool", c.script));
    request.errors = StreamUse::kPassOnAndHear;
    request.hearing = &recorder;
    const auto start = Clock::now();
    const platform::Result<ToolEnd> end = platform::Run(request);
    const auto took = Clock::now() - start;
    EXPECT_TRUE(end) << c.why;
    std::vector<Clock::time_point> times = {start};
    times.insert(times.end(), recorder.meanwhile.begin(), recorder.meanwhile.end());
    times.push_back(start + took);
    // At least every interval, give or take a busy machine's moment.
    for (std::size_t at = 1; at < times.size(); ++at)
      EXPECT_LT(times[at] - times[at - 1], 3 * platform::kMeanwhileInterval)
          << c.why << ", gap " << at;
    EXPECT_GE(recorder.meanwhile.size(), 3u) << c.why;
  }
  dup2(saved_errors, STDERR_FILENO);
  close(saved_errors);
  close(null_fd);
}

// A stream's pipe that cannot be made (no descriptor left) either keeps
// the tool from starting, or lets it run with the stream left as ours,
// saying why, as the request asks.
TEST_F(PosixProcesses, APipeThatCannotBeMadeFailsTheStartOrLeavesTheStreamAsOurs) {
  const std::string tool = Script("talker", "echo said; exit 2");
  const std::string out = dir_ + "out";
  for (const platform::NoPipe no_pipe : {platform::NoPipe::kFail, platform::NoPipe::kRunUnheard}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (!freopen(out.c_str(), "w", stdout)) _exit(120);
      // Every descriptor taken but two: enough for the exec report's pipe.
      rlimit limit{64, 64};
      setrlimit(RLIMIT_NOFILE, &limit);
      std::vector<int> taken;
      for (int fd; (fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)) >= 0;) taken.push_back(fd);
      if (taken.size() < 2) _exit(121);
      close(taken.back());
      close(taken[taken.size() - 2]);
      RunRequest request = RequestFor(tool);
      request.output = StreamUse::kPassOnAndHear;
      request.no_pipe = no_pipe;
      const platform::Result<ToolEnd> end = platform::Run(request);
      if (no_pipe == platform::NoPipe::kFail)
        _exit(!end && end.failure().what == "make a pipe for" && end.failure().reason.code == EMFILE
                  ? 0
                  : 1);
      _exit(end && end->code == 2 && end->unheard && end->unheard->reason.code == EMFILE ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const bool unheard = no_pipe == platform::NoPipe::kRunUnheard;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << unheard;
    EXPECT_EQ(Slurp(out), unheard ? "said\n" : "") << unheard;
  }
}

}  // namespace

// Tests of starting programs on POSIX systems. The children are small shell
// scripts written into a temporary folder; they record what they were given.
#include "platform/process_launcher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/posix/scratch_folder.h"
#include "tests/text_fixtures.h"

namespace {

using Words = std::vector<std::string>;
namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Put(const std::string& path, const std::string& bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary) << bytes;
  chmod(path.c_str(), mode);
}

// What one run of a recording tool saw.
struct Record {
  Words arguments;    // after its own name
  std::string cwd;    // physical, no trailing "/"
  std::string facts;  // "pid sid stdin-target marker", see RecorderScript
};

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = posix_test::MakeScratchFolder("vidbinder-launcher");
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // A tool at path that first runs before, then records its arguments,
  // working directory, process and session ids, what its standard input is
  // and VIDBINDER_TEST_MARK under the name record, and then runs ending.
  // The record appears complete, at once.
  void AddRecorder(const std::string& path, const std::string& record,
                   const std::string& ending = "exit 0", const std::string& before = "") {
    const std::string base = dir_ + "records/" + record;
    fs::create_directories(dir_ + "records");
    Put(path,
        "#!/bin/sh\n" + before +
            "\n"
            "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
            base +
            ".args'\n"
            "pwd -P > '" +
            base +
            ".cwd'\n"
            "read -r stat < /proc/$$/stat; set -- ${stat##*) }\n"  // state ppid pgrp session
            "echo \"$$ $4 $(readlink /proc/$$/fd/0) $VIDBINDER_TEST_MARK\" > '" +
            base +
            ".tmp'\n"
            "mv '" +
            base + ".tmp' '" + base + ".facts'\n" + ending + "\n",
        0755);
  }

  // The record, once it is complete; waits up to five seconds for a tool
  // that was not waited for.
  std::optional<Record> RecordOf(const std::string& record, bool wait = false) {
    const std::string base = dir_ + "records/" + record;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fs::exists(base + ".facts")) {
      if (!wait || std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Record r{SplitAtNul(Slurp(base + ".args")), Slurp(base + ".cwd"), Slurp(base + ".facts")};
    if (!r.cwd.empty() && r.cwd.back() == '\n') r.cwd.pop_back();
    if (!r.facts.empty() && r.facts.back() == '\n') r.facts.pop_back();
    return r;
  }

  std::string dir_;  // a fresh folder, with its trailing "/"
  std::string saved_path_;
  RealProcessLauncher launcher_;
};

using RunAndWaitTest = LauncherTest;
using OpenMinimisedTest = LauncherTest;

TEST_F(RunAndWaitTest, GivesTheExitCodeOrMinusTheSignal) {
  struct Case {
    const char* tail;
    std::int32_t result;
  } cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -s TERM $$", -SIGTERM},
      {"ulimit -c 0; kill -s SEGV $$", -SIGSEGV},
  };
  for (const Case& c : cases) {
    AddRecorder(dir_ + "tool", "tool", c.tail);
    EXPECT_EQ(launcher_.RunAndWait(dir_ + "tool", ""), c.result) << c.tail;
  }
}

TEST_F(RunAndWaitTest, MinusOneWhenTheProgramCannotRun) {
  Put(dir_ + "plain", "#!/bin/sh\nexit 0\n", 0644);
  Put(dir_ + "garbage", "this is not a program\n", 0755);
  fs::create_directories(dir_ + "folder");
  const std::string cases[] = {
      dir_ + "missing",
      dir_ + "plain",    // not executable
      dir_ + "garbage",  // executable bit, but no program format
      dir_ + "folder",  "",
      "true",  // a bare name is not looked for on PATH
  };
  for (const std::string& program : cases)
    EXPECT_EQ(launcher_.RunAndWait(program, "x"), -1) << program;
}

TEST_F(RunAndWaitTest, SplitsOnlyTheParametersByTheProgramsOwnRuleAndNeverUsesAShell) {
  // A folder name that a re-split command line would cut at its quote.
  const std::string folder = dir_ + "dq\" -i x \"%1 \\b/";
  fs::create_directories(folder);
  AddRecorder(folder + "my tool", "tool");
  setenv("VIDBINDER_TEST_MARK", "inherited", 1);
  const std::string parameters = "-i \"" + dir_ + "a b.mkv\" $(touch " + dir_ + "x) ; `touch " +
                                 dir_ + "y` a\"b c\"d \"\" '' |\tt\x01u >" + dir_ + "z";
  EXPECT_EQ(launcher_.RunAndWait(folder + "my tool", parameters), 0);
  unsetenv("VIDBINDER_TEST_MARK");
  const std::optional<Record> run = RecordOf("tool");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->arguments, Words({"-i", dir_ + "a b.mkv", "$(touch", dir_ + "x)", ";", "`touch",
                                   dir_ + "y`", "ab cd", "''", "|", "t", "u", ">" + dir_ + "z"}));
  EXPECT_EQ(run->cwd, fs::current_path().string());
  EXPECT_NE(run->facts.find(" inherited"), std::string::npos) << run->facts;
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

 private:
  struct sigaction saved_pipe_ {
  }, saved_xfsz_{}, saved_usr2_{};
  sigset_t saved_mask_;
};

TEST_F(LauncherTest, ToolsStartWithDefaultSignalsAndNoneBlocked) {
  // Ignored signals survive exec: a tool that inherited an ignored SIGPIPE
  // would never die of a closed pipe. The tool (awk, which leaves its
  // signals alone, unlike a shell) reports its ignored and blocked signals
  // as the kernel sees them, then moves the report into place.
  const std::string records = dir_ + "records/";
  fs::create_directories(records);
  Put(dir_ + "tool.exe",
      "#!/usr/bin/awk -f\n"
      "BEGIN { out = \"" +
          records +
          "\" ARGV[1]\n"
          "  while ((getline line < \"/proc/self/status\") > 0)\n"
          "    if (line ~ /^Sig(Ign|Blk):/) print line > (out \".tmp\")\n"
          "  close(out \".tmp\"); system(\"mv '\" out \".tmp' '\" out \"'\") }\n",
      0755);
  const std::string clean = "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n";
  {
    const SignalsOfTheCaller signals;
    EXPECT_EQ(launcher_.RunAndWait(dir_ + "tool.exe", "waited"), 0);
    EXPECT_TRUE(launcher_.OpenMinimised("tool.exe", "started", dir_));
  }
  EXPECT_EQ(Slurp(records + "waited"), clean);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!fs::exists(records + "started") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Slurp(records + "started"), clean);
}

TEST_F(OpenMinimisedTest, StartsInTheDirectoryInASessionOfItsOwnWithoutInput) {
  fs::create_directories(dir_ + "my tools");
  AddRecorder(dir_ + "my tools/wrap.exe", "wrap");
  ASSERT_TRUE(launcher_.OpenMinimised(
      "wrap.exe", "-i \"" + dir_ + "a b.avs\" $(touch " + dir_ + "x) ;", dir_ + "my tools/"));
  const std::optional<Record> run = RecordOf("wrap", true);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->arguments, Words({"-i", dir_ + "a b.avs", "$(touch", dir_ + "x)", ";"}));
  EXPECT_EQ(run->cwd, dir_ + "my tools");
  std::istringstream facts(run->facts);
  std::string pid, sid, input;
  facts >> pid >> sid >> input;
  EXPECT_EQ(sid, pid) << "a session leader";
  EXPECT_NE(std::to_string(getsid(0)), sid);
  EXPECT_EQ(input, "/dev/null");
  EXPECT_FALSE(fs::exists(dir_ + "x"));
}

TEST_F(OpenMinimisedTest, ExecFailureIsSeenEvenWithDescriptorsZeroToTwoClosed) {
  // The exec report must not be lost where the tool's input is set up.
  Put(dir_ + "garbage.exe", "this is not a program\n", 0755);
  AddRecorder(dir_ + "wrap.exe", "wrap");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int fd = 0; fd <= 2; ++fd) close(fd);
    int failures = 0;
    if (launcher_.OpenMinimised("garbage.exe", "", dir_)) failures |= 1;
    if (launcher_.RunAndWait(dir_ + "garbage.exe", "") != -1) failures |= 2;
    if (!launcher_.OpenMinimised("wrap.exe", "", dir_)) failures |= 4;
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: garbage started, 2: garbage ran, 4: wrap not started";
  EXPECT_TRUE(RecordOf("wrap", true));
}

TEST_F(OpenMinimisedTest, ReturnsWithoutWaitingForTheProgram) {
  // The tool stays until it is released (or five seconds have passed).
  AddRecorder(dir_ + "wrap.exe", "wrap", "exit 0",
              "i=0; while [ ! -e '" + dir_ +
                  "release' ] && [ $i -lt 500 ]; do "
                  "sleep 0.01; i=$((i+1)); done");
  ASSERT_TRUE(launcher_.OpenMinimised("wrap.exe", "", dir_));
  EXPECT_FALSE(RecordOf("wrap")) << "the launcher waited for the tool";
  Put(dir_ + "release", "", 0644);
  EXPECT_TRUE(RecordOf("wrap", true));
}

TEST_F(OpenMinimisedTest, BareNameIsLookedForInTheDirectoryThenOnPath) {
  fs::create_directories(dir_ + "program");
  fs::create_directories(dir_ + "on path");
  setenv("PATH", (dir_ + "on path:/usr/bin:/bin").c_str(), 1);
  AddRecorder(dir_ + "program/wrap.exe", "in directory");
  AddRecorder(dir_ + "on path/wrap.exe", "on path");
  AddRecorder(dir_ + "on path/other.exe", "other on path");

  ASSERT_TRUE(launcher_.OpenMinimised("wrap.exe", "", dir_ + "program"));  // "/" implied
  ASSERT_TRUE(launcher_.OpenMinimised("other.exe", "", dir_ + "program/"));
  ASSERT_TRUE(RecordOf("in directory", true));
  const std::optional<Record> other = RecordOf("other on path", true);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->cwd, dir_ + "program") << "the directory is the working directory";
  EXPECT_FALSE(RecordOf("on path"));
}

TEST_F(OpenMinimisedTest, NameWithASlashIsTakenRelativeToTheDirectory) {
  fs::create_directories(dir_ + "program/sub");
  AddRecorder(dir_ + "program/sub/wrap.exe", "relative");
  AddRecorder(dir_ + "absolute.exe", "absolute");
  ASSERT_TRUE(launcher_.OpenMinimised("sub/wrap.exe", "", dir_ + "program/"));
  ASSERT_TRUE(launcher_.OpenMinimised(dir_ + "absolute.exe", "", dir_ + "program/"));
  EXPECT_TRUE(RecordOf("relative", true));
  EXPECT_TRUE(RecordOf("absolute", true));
}

TEST_F(OpenMinimisedTest, FalseUnlessTheProgramWasReallyExecuted) {
  fs::create_directories(dir_ + "program/folder.exe");
  fs::create_directories(dir_ + "on path");
  setenv("PATH", (dir_ + "on path:/usr/bin:/bin").c_str(), 1);
  Put(dir_ + "program/plain.exe", "#!/bin/sh\nexit 0\n", 0644);
  Put(dir_ + "program/garbage.exe", "this is not a program\n", 0755);
  Put(dir_ + "on path/plain.exe", "#!/bin/sh\nexit 0\n", 0644);
  Put(dir_ + "cwd-only.exe", "#!/bin/sh\nexit 0\n", 0755);
  const char* cases[] = {
      "",
      "missing.exe",  // neither in the directory nor on PATH
      "sub/missing.exe",
      "plain.exe",    // not executable, here or on PATH
      "garbage.exe",  // executable bit, but no program format: exec fails
      "./garbage.exe",
      "folder.exe",
      "./folder.exe",
  };
  const fs::path saved_cwd = fs::current_path();
  fs::current_path(dir_);  // a file in the caller's folder does not count
  for (const char* program : cases)
    EXPECT_FALSE(launcher_.OpenMinimised(program, "", dir_ + "program/")) << program;
  EXPECT_FALSE(launcher_.OpenMinimised("./cwd-only.exe", "", dir_ + "program/"));
  fs::current_path(saved_cwd);
}

}  // namespace

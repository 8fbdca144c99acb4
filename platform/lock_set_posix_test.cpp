// The lock set on POSIX systems, between real processes: record locks
// bind processes, so every other holder here is a child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/appending_file.h"
#include "platform/lock_set.h"
#include "platform/processes.h"
#include "tests/posix/scratch_folder.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using platform::LockSet;

class PosixLockSet : public ::testing::Test {
 protected:
  ~PosixLockSet() override {
    for (const pid_t child : children_) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::unique_ptr<LockSet> Open() {
    platform::Result<std::unique_ptr<LockSet>> set = LockSet::Open(place_);
    if (!set) {
      ADD_FAILURE() << set.failure().reason.code << " " << set.failure().reason.reason;
      return nullptr;
    }
    return std::move(*set);
  }

  // A child that opens the set, does what act says and writes one byte to
  // the pipe; then it stays until it is killed, or ends as act returns
  // (true: at once). The byte is read before this returns where wait_for_it.
  pid_t Child(const std::function<bool(LockSet&)>& act, bool wait_for_it = true) {
    int report[2];
    if (pipe(report) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      platform::Result<std::unique_ptr<LockSet>> set = LockSet::Open(place_);
      if (!set) _exit(1);
      const bool end = act(**set);
      if (write(report[1], "x", 1) != 1) _exit(2);
      if (end) _exit(0);
      while (true) pause();
    }
    close(report[1]);
    children_.push_back(child);
    report_ = report[0];
    if (wait_for_it) {
      EXPECT_TRUE(Reported(std::chrono::seconds(5)));
    }
    return child;
  }
  // Whether the last child has written its byte within limit.
  bool Reported(std::chrono::milliseconds limit) {
    pollfd ready{report_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0) return false;
    char byte;
    return read(report_, &byte, 1) == 1;
  }
  static void Reap(pid_t child) { waitpid(child, nullptr, 0); }

  const std::string dir_ = posix_test::MakeScratchFolder("vidbinder-locks");
  const std::string place_ = dir_ + "state/deeper/locks";
  std::vector<pid_t> children_;
  int report_ = -1;
};

TEST_F(PosixLockSet, ALockIsHeldByOneProcessAtATime) {
  constexpr std::uint64_t kHighest = LockSet::kNumberLimit - 1;
  std::unique_ptr<LockSet> set = Open();
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->Hold(7));
  EXPECT_EQ(set->HeldBelow(100), std::nullopt) << "this process's own lock is not another's";
  EXPECT_FALSE(set->IsHeld(7)) << "this process's own lock is not another's";
  const pid_t child = Child([](LockSet& other) {
    const bool refused = !other.Hold(7) && other.HeldBelow(8) == std::uint64_t{7} &&
                         other.HeldBelow(7) == std::nullopt && other.IsHeld(7) &&
                         !other.IsHeld(6) && !other.IsHeld(8) && other.Hold(3) &&
                         other.Hold(kHighest);
    return !refused;  // a child that was not refused ends at once
  });
  ASSERT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the second holder was not refused";
  EXPECT_FALSE(set->Hold(3));
  EXPECT_EQ(set->HeldBelow(100), std::uint64_t{3});
  EXPECT_TRUE(set->IsHeld(3));
  EXPECT_TRUE(set->IsHeld(kHighest));
  EXPECT_FALSE(set->IsHeld(kHighest - 1));
  EXPECT_FALSE(set->IsHeld(LockSet::kNumberLimit));
  set->Release(7);
  Child([](LockSet& other) { return other.Hold(7); });
}

TEST_F(PosixLockSet, TheGuardMakesASecondProcessWait) {
  std::unique_ptr<LockSet> set = Open();
  ASSERT_TRUE(set);
  ASSERT_TRUE(set->LockGuard());
  Child([](LockSet& other) { return static_cast<bool>(other.LockGuard()); }, /*wait_for_it=*/false);
  EXPECT_FALSE(Reported(std::chrono::milliseconds(200))) << "both held the guard";
  set->UnlockGuard();
  EXPECT_TRUE(Reported(std::chrono::seconds(5)));
}

TEST_F(PosixLockSet, ALockIsDroppedWithTheProcessThatHoldsIt) {
  const pid_t holder = Child([](LockSet& other) {
    other.Hold(4);
    return false;
  });
  std::unique_ptr<LockSet> set = Open();
  ASSERT_TRUE(set);
  EXPECT_EQ(set->HeldBelow(5), std::uint64_t{4});
  std::thread killer([holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(holder, SIGKILL);
  });
  set->WaitUntilFree(4);  // returns with the holder's death
  killer.join();
  Reap(holder);
  EXPECT_EQ(set->HeldBelow(5), std::nullopt);
  EXPECT_FALSE(set->IsHeld(4));
  EXPECT_TRUE(set->Hold(4));
}

// A program started by the holder outlives it and holds nothing: the lock
// is free as soon as the holder has ended.
TEST_F(PosixLockSet, AProgramTheHolderStartedNeverHoldsItsLocks) {
  const std::string tool = dir_ + "long";
  test_files::WriteBytes(tool, "#!/bin/sh\necho $$ > '" + dir_ + "pid'\nexec sleep 3\n");
  chmod(tool.c_str(), 0755);
  const pid_t holder = Child([&](LockSet& other) {
    other.Hold(2);
    (void)other.LockGuard();
    platform::RunRequest request;
    request.path = tool;
    request.folder = dir_;
    request.lifetime = platform::Lifetime::kOutlivesThisProgram;
    return static_cast<bool>(platform::Start(request));
  });
  Reap(holder);
  std::unique_ptr<LockSet> set = Open();
  ASSERT_TRUE(set);
  EXPECT_EQ(set->HeldBelow(10), std::nullopt);
  EXPECT_TRUE(set->Hold(2));
  EXPECT_TRUE(set->LockGuard());
  std::string pid;
  for (int tries = 0; tries < 500 && pid.find('\n') == std::string::npos; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pid = test_files::Slurp(dir_ + "pid");
  }
  while (!pid.empty() && pid.back() == '\n') pid.pop_back();
  ASSERT_FALSE(pid.empty());
  // Where the system shows a process's descriptors: none is on the file.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + pid + "/fd", error))
    EXPECT_NE(fs::read_symlink(entry.path(), error).string(), place_) << "inherited";
  kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
}

TEST_F(PosixLockSet, TheNumberIsKeptAcrossProcesses) {
  std::unique_ptr<LockSet> set = Open();
  ASSERT_TRUE(set);
  EXPECT_EQ(set->Number(), 0u) << "a new set";
  Child([](LockSet& other) { return static_cast<bool>(other.SetNumber(0x0123456789ULL)); });
  EXPECT_EQ(set->Number(), 0x0123456789ULL);
}

TEST_F(PosixLockSet, TheFileIsPrivateAndNeverALinkOrAPipe) {
  ASSERT_TRUE(Open());
  struct stat info;
  ASSERT_EQ(stat(place_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir_ + "state/deeper").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const std::string link = dir_ + "link", fifo = dir_ + "fifo";
  ASSERT_EQ(symlink(place_.c_str(), link.c_str()), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& place : {link, fifo, dir_ + "state", std::string("relative")}) {
    EXPECT_FALSE(LockSet::Open(place)) << place;
  }

  if (geteuid() != 0) return;  // only the superuser can give a folder away
  const std::string theirs = dir_ + "theirs";
  ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  const platform::Result<std::unique_ptr<LockSet>> set = LockSet::Open(theirs + "/vidbinder/turns");
  ASSERT_FALSE(set);
  EXPECT_TRUE(platform::IsAnotherUsersFolder(set.failure().reason)) << set.failure().reason.reason;
  EXPECT_TRUE(fs::is_empty(theirs)) << "nothing made in another user's folder";
}

}  // namespace

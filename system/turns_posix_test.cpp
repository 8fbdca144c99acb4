// Turns between real processes on POSIX systems: the tickets over the
// system's record locks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/lock_set.h"
#include "tests/fakes.h"
#include "tests/posix/scratch_folder.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

class PosixTurns : public ::testing::Test {
 protected:
  ~PosixTurns() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The number of tickets drawn so far.
  std::uint64_t TicketsDrawn() {
    const platform::Result<std::unique_ptr<platform::LockSet>> set =
        platform::LockSet::Open(place_);
    return set ? (*set)->Number() : 0;
  }
  void AwaitTickets(std::uint64_t count) {
    for (int tries = 0; tries < 1000 && TicketsDrawn() < count; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  // A start in a child: takes its turn, notes id in the file "order",
  // holds the turn a moment and gives it back; exits 3 where it saw
  // another start in its turn.
  pid_t StartInChild(char id) {
    const pid_t child = fork();
    if (child != 0) return child;
    RecordingEventLog log;
    const std::unique_ptr<Turns> turns = SystemTurns(place_, log);
    turns->Take("video", nullptr);
    const std::string mark = dir_ + "in-turn";
    const bool alone = fs::create_directory(mark);
    {
      std::FILE* order = std::fopen((dir_ + "order").c_str(), "a");
      if (order) {
        std::fputc(id, order);
        std::fclose(order);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (alone) fs::remove(mark);
    turns->GiveBack();
    _exit(alone ? 0 : 3);
  }

  // A start in a child that takes its turn, waiting for it, and keeps it
  // until SIGUSR1 (then gives it back and ends) or SIGKILL.
  pid_t HoldingChild() {
    const pid_t child = fork();
    if (child != 0) return child;
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, nullptr);
    RecordingEventLog log;
    const std::unique_ptr<Turns> turns = SystemTurns(place_, log);
    turns->Take("video", nullptr);
    int signal_number = 0;
    sigwait(&usr1, &signal_number);
    turns->GiveBack();
    _exit(0);
  }

  const std::string dir_ = posix_test::MakeScratchFolder("vidbinder-turns");
  const std::string place_ = dir_ + "state/turns";
};

// Starts that ask one after the other get their turns in that order, one
// at a time, whatever order the system wakes them in; a start killed while
// it waits, and one killed in its turn, hold no one up.
TEST_F(PosixTurns, StartsTakeTheirTurnsInTheOrderTheyAsked) {
  // Every start is a child: a descriptor of the file that this process
  // closed would drop the locks it holds.
  const pid_t holder = HoldingChild();
  AwaitTickets(1);
  std::vector<pid_t> starts;
  const std::string ids = "abcdef";
  std::uint64_t tickets = 1;
  pid_t killed_waiter = -1;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    starts.push_back(StartInChild(ids[i]));
    AwaitTickets(++tickets);
    if (i == 2) {
      killed_waiter = HoldingChild();  // waits between c and d, then is killed
      AwaitTickets(++tickets);
    }
  }
  ASSERT_EQ(TicketsDrawn(), tickets);
  kill(killed_waiter, SIGKILL);
  waitpid(killed_waiter, nullptr, 0);
  kill(holder, SIGUSR1);  // gives its turn back and ends
  waitpid(holder, nullptr, 0);
  for (const pid_t start : starts) {
    int status = 0;
    ASSERT_EQ(waitpid(start, &status, 0), start);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "two starts in their turns";
  }
  EXPECT_EQ(test_files::Slurp(dir_ + "order"), ids);
}

TEST_F(PosixTurns, AStartKilledInItsTurnHoldsNoOneUp) {
  const pid_t holder = HoldingChild();
  AwaitTickets(1);
  const pid_t next = StartInChild('n');
  AwaitTickets(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(waitpid(next, nullptr, WNOHANG), 0) << "the next start did not wait";
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  int status = 0;
  ASSERT_EQ(waitpid(next, &status, 0), next);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(test_files::Slurp(dir_ + "order"), "n");
}

}  // namespace

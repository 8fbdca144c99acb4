// Turns on Windows over the named mutexes. A mutex's owner is a thread, so
// each start here is a thread with locks of its own; one that ends without
// giving its turn back stands for a killed start.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/lock_set.h"
#include "platform/system_error.h"
#include "system/turns.h"
#include "tests/fakes.h"

namespace {

std::string FreshPlace() {
  static int count = 0;
  return "Local\\turns-test-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++count);
}

// The turns of one start over the system's locks. The threads share one
// environment, so the mark a start's turn leaves for its tools
// (TurnsMarkedForTools) is left out here.
class ThreadTurns : public TicketTurns {
 public:
  ThreadTurns(const std::string& place, EventLog& log)
      : TicketTurns([place, &log] { return SystemTurnLocks(place, log); }, log) {}
};

class Win32Turns : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Result<std::unique_ptr<platform::LockSet>> numbers = platform::LockSet::Open(place_);
    ASSERT_TRUE(numbers);
    numbers_ = std::move(*numbers);  // keeps the names alive
  }
  void AwaitTickets(std::uint64_t count) {
    for (int tries = 0; tries < 1000 && numbers_->Number() < count; ++tries) Sleep(5);
  }

  const std::string place_ = FreshPlace();
  std::unique_ptr<platform::LockSet> numbers_;
};

TEST_F(Win32Turns, StartsTakeTheirTurnsInTheOrderTheyAskedAndTheEndedHoldNoOneUp) {
  RecordingEventLog log;
  HANDLE holder_may_end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The holder ends without giving its turn back.
  const auto ends_holding = [&](HANDLE may_end) {
    return std::thread([&, may_end] {
      auto turns = std::make_unique<ThreadTurns>(place_, log);
      turns->Take(nullptr);
      WaitForSingleObject(may_end, INFINITE);
      turns.release();
    });
  };
  std::thread holder = ends_holding(holder_may_end);
  AwaitTickets(1);
  std::mutex mutex;
  std::string order;
  std::atomic<int> in_turn{0}, overlaps{0};
  std::vector<std::thread> starts;
  std::thread waiter;
  const std::string ids = "abcde";
  std::uint64_t tickets = 1;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    starts.emplace_back([&, id = ids[i]] {
      ThreadTurns turns(place_, log);
      turns.Take(nullptr);
      if (++in_turn != 1) ++overlaps;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        order += id;
      }
      Sleep(10);
      --in_turn;
      turns.GiveBack();
    });
    AwaitTickets(++tickets);
    if (i == 1) {
      // A waiter that draws its ticket and ends at once, its lock
      // abandoned.
      waiter = std::thread([&] {
        platform::Result<std::unique_ptr<platform::LockSet>> opened =
            platform::LockSet::Open(place_);
        if (!opened || !(*opened)->LockGuard()) return;
        platform::LockSet& set = **opened;
        const std::uint64_t number = set.Number();
        set.Hold(number);
        (void)set.SetNumber(number + 1);
        set.UnlockGuard();
        opened->release();
      });
      waiter.join();
      AwaitTickets(++tickets);
    }
  }
  SetEvent(holder_may_end);
  holder.join();
  for (std::thread& start : starts) start.join();
  EXPECT_EQ(order, ids);
  EXPECT_EQ(overlaps, 0);
  EXPECT_TRUE(log.lines.empty());
  CloseHandle(holder_may_end);
}

// The log names the place and the system's words exactly: under a code
// page of another language they are not read as its bytes once more.
TEST(Win32TurnsLog, LocksThatCannotBeOpenedAreLoggedInTheSystemsWords) {
  const std::string place = "Local\\no-such-folder\\turns";
  const platform::Result<std::unique_ptr<platform::LockSet>> set = platform::LockSet::Open(place);
  ASSERT_FALSE(set);
  RecordingEventLog log;
  EXPECT_EQ(SystemTurnLocks(place, log), nullptr);
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"ohne Reihenfolge: kann " + place + " nicht öffnen: " +
                                      platform::DescribeSystemError(set.failure().reason)}));
}

}  // namespace

// The lock set on Windows: a mutex's owner is a thread, so other holders
// here are threads, and a child process for a holder that dies.
#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/code_page_win32.h"
#include "platform/lock_set.h"
#include "tests/win32/test_support.h"

namespace {

using platform::LockSet;

// A place of names no other test uses.
std::string FreshPlace() {
  static int count = 0;
  return "Local\\lock-set-test-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++count);
}

std::unique_ptr<LockSet> OpenAt(const std::string& place) {
  platform::Result<std::unique_ptr<LockSet>> set = LockSet::Open(place);
  if (!set) {
    ADD_FAILURE() << set.failure().reason.code;
    return nullptr;
  }
  return std::move(*set);
}

TEST(Win32LockSet, ALockIsHeldByOneHolderAtATime) {
  const std::string place = FreshPlace();
  std::unique_ptr<LockSet> set = OpenAt(place);
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->Hold(7));
  EXPECT_EQ(set->HeldBelow(100), std::nullopt) << "its own lock is not another's";
  EXPECT_FALSE(set->IsHeld(7)) << "its own lock is not another's";
  bool refused = false;
  std::thread other([&] {
    std::unique_ptr<LockSet> theirs = OpenAt(place);
    refused = theirs && !theirs->Hold(7) && theirs->HeldBelow(8) == std::uint64_t{7} &&
              theirs->HeldBelow(7) == std::nullopt && theirs->IsHeld(7) && !theirs->IsHeld(6) &&
              !theirs->IsHeld(LockSet::kNumberLimit);
  });
  other.join();
  EXPECT_TRUE(refused);
  set->Release(7);
  bool taken = false;
  std::thread next([&] {
    std::unique_ptr<LockSet> theirs = OpenAt(place);
    taken = theirs && !theirs->IsHeld(7) && theirs->Hold(7);
    if (theirs) theirs->Release(7);
  });
  next.join();
  EXPECT_TRUE(taken);
}

// The processor time the calling thread has used so far, in milliseconds.
ULONGLONG ThreadProcessorMs() {
  FILETIME created, ended, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return (ticks(kernel) + ticks(user)) / 10000;  // 100 ns ticks
}

// A start waiting for its turn may wait for minutes: it sleeps in the
// system until the holder lets go, and spends no processor time on it. (A
// wait that polls spends a third of the time waited or more, Wine's
// server taking the rest.)
TEST(Win32LockSet, AWaitForALockSleepsUntilItsHolderLetsGo) {
  constexpr DWORD kHeldMs = 1000;
  const std::string place = FreshPlace();
  std::unique_ptr<LockSet> set = OpenAt(place);
  ASSERT_TRUE(set);
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    std::unique_ptr<LockSet> theirs = OpenAt(place);
    const bool holds = theirs && theirs->Hold(2);
    SetEvent(held);
    if (!holds) return;
    Sleep(kHeldMs);
    theirs->Release(2);
  });
  WaitForSingleObject(held, INFINITE);
  ASSERT_TRUE(set->IsHeld(2));
  const ULONGLONG began = GetTickCount64(), processor_before = ThreadProcessorMs();
  set->WaitUntilFree(2);
  const ULONGLONG waited = GetTickCount64() - began,
                  processor = ThreadProcessorMs() - processor_before;
  holder.join();
  CloseHandle(held);
  EXPECT_GE(waited, kHeldMs / 2) << "it did not wait";
  EXPECT_LT(processor, 100u) << "of " << waited << " ms waited";
}

// The child: takes lock number <n> of the set at <place> ("<n>:<place>"),
// exit code 0 where it could.
int TakeLock(const std::string& argument) {
  const std::size_t colon = argument.find(':');
  const platform::Result<std::unique_ptr<LockSet>> set = LockSet::Open(argument.substr(colon + 1));
  return set && (*set)->Hold(std::stoull(argument.substr(0, colon))) ? 0 : 1;
}
const bool kTakeLockRole = win32_test::AddChildRole("take-lock", TakeLock);

// Looking whether a lock is held takes a free one for a moment: it must
// give it back, or no other process could take that number again and
// every later start would wait behind a lock nobody holds.
TEST(Win32LockSet, LookingWhetherALockIsHeldKeepsNone) {
  const std::string place = FreshPlace();
  std::unique_ptr<LockSet> set = OpenAt(place);
  ASSERT_TRUE(set);
  // Locks 3 and 4 there but free: each held by a thread that ended without
  // letting it go, its set (and so the name) kept.
  std::thread holder([&] {
    std::unique_ptr<LockSet> theirs = OpenAt(place);
    if (theirs && theirs->Hold(3) && theirs->Hold(4)) theirs.release();
  });
  holder.join();
  EXPECT_EQ(set->HeldBelow(5), std::nullopt);
  EXPECT_FALSE(set->IsHeld(4));
  for (const char* number : {"3", "4"}) {
    const std::optional<DWORD> code = win32_test::RunWideAsChild(
        std::string("take-lock:") + number + ":" + place, win32_test::OwnCommandLine());
    EXPECT_EQ(code, DWORD{0}) << "lock " << number << " was kept by the look";
  }
}

TEST(Win32LockSet, TheGuardMakesASecondHolderWaitAndTheNumberIsShared) {
  const std::string place = FreshPlace();
  std::unique_ptr<LockSet> set = OpenAt(place);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->Number(), 0u) << "a new set";
  ASSERT_TRUE(set->LockGuard());
  std::atomic<bool> got{false};
  std::thread other([&] {
    std::unique_ptr<LockSet> theirs = OpenAt(place);
    if (!theirs || !theirs->LockGuard()) return;
    got = true;
    (void)theirs->SetNumber(0x0123456789ULL);
    theirs->UnlockGuard();
  });
  Sleep(200);
  EXPECT_FALSE(got) << "both held the guard";
  set->UnlockGuard();
  other.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(set->Number(), 0x0123456789ULL);
}

// A holder that ends without giving its locks back leaves them abandoned:
// they count as free.
TEST(Win32LockSet, ALockIsFreeOnceItsHolderHasEnded) {
  const std::string place = FreshPlace();
  std::unique_ptr<LockSet> set = OpenAt(place);
  ASSERT_TRUE(set);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> held{false};
  std::thread holder([&] {
    std::unique_ptr<LockSet> theirs = OpenAt(place);
    held = theirs && theirs->Hold(4) && theirs->LockGuard();
    WaitForSingleObject(release, INFINITE);
    theirs.release();  // the thread ends as a killed one would: nothing given back
  });
  while (!held) Sleep(5);
  EXPECT_EQ(set->HeldBelow(5), std::uint64_t{4});
  SetEvent(release);
  set->WaitUntilFree(4);
  holder.join();
  EXPECT_EQ(set->HeldBelow(5), std::nullopt);
  EXPECT_TRUE(set->Hold(4));
  EXPECT_TRUE(set->LockGuard()) << "an abandoned guard is taken over";
  set->UnlockGuard();
  CloseHandle(release);
}

// The child: holds lock 3 of the set its argument names, and the guard,
// then is killed with both.
int HoldAndDie(const std::string& place) {
  const platform::Result<std::unique_ptr<LockSet>> set = LockSet::Open(place);
  if (!set || !(*set)->Hold(3) || !(*set)->LockGuard()) return 1;
  TerminateProcess(GetCurrentProcess(), 9);
  return 2;
}
const bool kHoldAndDieRole = win32_test::AddChildRole("hold-and-die", HoldAndDie);

TEST(Win32LockSet, AKilledProcessHoldsNothing) {
  const std::string place = FreshPlace();
  std::unique_ptr<LockSet> set = OpenAt(place);  // keeps the names alive
  ASSERT_TRUE(set);
  const std::optional<DWORD> code =
      win32_test::RunWideAsChild("hold-and-die:" + place, win32_test::OwnCommandLine());
  ASSERT_EQ(code, DWORD{9});
  EXPECT_EQ(set->HeldBelow(10), std::nullopt);
  EXPECT_TRUE(set->Hold(3));
  EXPECT_TRUE(set->LockGuard());
  set->UnlockGuard();
}

// Another user's objects, made first under the names of a set and held
// for as long as this lives: owned by the local system account, everyone
// let in. Made on a thread of their own, as a mutex's owner is a thread.
class Squatter {
 public:
  explicit Squatter(std::vector<std::wstring> names) : names_(std::move(names)) {
    thread_ = std::thread([this] {
      PSECURITY_DESCRIPTOR descriptor = nullptr;
      ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:SYD:(A;;GA;;;WD)", SDDL_REVISION_1,
                                                           &descriptor, nullptr);
      SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
      std::vector<HANDLE> handles;
      for (const std::wstring& name : names_)
        handles.push_back(name.size() > 7 && name.compare(name.size() - 7, 7, L"-number") == 0
                              ? CreateFileMappingW(INVALID_HANDLE_VALUE, &security, PAGE_READWRITE,
                                                   0, 8, name.c_str())
                              : CreateMutexW(&security, TRUE, name.c_str()));
      made_ = true;
      WaitForSingleObject(done_, INFINITE);
      for (HANDLE handle : handles)
        if (handle) CloseHandle(handle);
      LocalFree(descriptor);
    });
    while (!made_) Sleep(5);
  }
  ~Squatter() {
    SetEvent(done_);
    thread_.join();
    CloseHandle(done_);
  }

 private:
  std::vector<std::wstring> names_;
  HANDLE done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> made_{false};
  std::thread thread_;
};

// A guard held for ever by another user would make every start wait for
// good; its number could hand out any ticket.
TEST(Win32LockSet, ASetWhoseNamesAnotherUserMadeFirstIsNotOpened) {
  for (const wchar_t* suffix : {L"-guard", L"-number"}) {
    const std::string place = FreshPlace();
    const Squatter squatter({platform::win32::WideFromUtf8(place) + suffix});
    EXPECT_FALSE(LockSet::Open(place)) << "squatted: " << suffix;
  }
}

// Another user's lock under a number is no start's: it neither counts as
// held, which would keep every later ticket waiting, nor is it handed out.
TEST(Win32LockSet, ALockAnotherUserMadeFirstIsNoStartsLock) {
  const std::string place = FreshPlace();
  std::unique_ptr<LockSet> set = OpenAt(place);
  ASSERT_TRUE(set);
  const Squatter squatter({platform::win32::WideFromUtf8(place) + L"-5"});
  EXPECT_FALSE(set->Hold(5));
  ASSERT_EQ(set->HeldBelow(9), std::nullopt);
  set->WaitUntilFree(5);  // returns at once, or never
  EXPECT_TRUE(set->Hold(6));
  set->Release(6);
}

}  // namespace

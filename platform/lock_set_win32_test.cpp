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
  platform::SystemError error;
  std::unique_ptr<LockSet> set = LockSet::Open(place, &error);
  EXPECT_TRUE(set) << error.code;
  return set;
}

TEST(Win32LockSet, ALockIsHeldByOneHolderAtATime) {
  const std::string place = FreshPlace();
  std::unique_ptr<LockSet> set = OpenAt(place);
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->Hold(7));
  EXPECT_EQ(set->HeldBelow(100), std::nullopt) << "its own lock is not another's";
  bool refused = false;
  std::thread other([&] {
    std::unique_ptr<LockSet> theirs = OpenAt(place);
    refused = theirs && !theirs->Hold(7) && theirs->HeldBelow(8) == std::uint64_t{7} &&
              theirs->HeldBelow(7) == std::nullopt;
  });
  other.join();
  EXPECT_TRUE(refused);
  set->Release(7);
  bool taken = false;
  std::thread next([&] {
    std::unique_ptr<LockSet> theirs = OpenAt(place);
    taken = theirs && theirs->Hold(7);
    if (theirs) theirs->Release(7);
  });
  next.join();
  EXPECT_TRUE(taken);
}

TEST(Win32LockSet, TheGuardMakesASecondHolderWaitAndTheNumberIsShared) {
  const std::string place = FreshPlace();
  std::unique_ptr<LockSet> set = OpenAt(place);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->Number(), 0u) << "a new set";
  ASSERT_TRUE(set->LockGuard(nullptr));
  std::atomic<bool> got{false};
  std::thread other([&] {
    std::unique_ptr<LockSet> theirs = OpenAt(place);
    if (!theirs || !theirs->LockGuard(nullptr)) return;
    got = true;
    theirs->SetNumber(0x0123456789ULL);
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
    held = theirs && theirs->Hold(4) && theirs->LockGuard(nullptr);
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
  EXPECT_TRUE(set->LockGuard(nullptr)) << "an abandoned guard is taken over";
  set->UnlockGuard();
  CloseHandle(release);
}

// The child: holds lock 3 of the set its argument names, and the guard,
// then is killed with both.
int HoldAndDie(const std::string& place) {
  std::unique_ptr<LockSet> set = LockSet::Open(place, nullptr);
  if (!set || !set->Hold(3) || !set->LockGuard(nullptr)) return 1;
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
  EXPECT_TRUE(set->LockGuard(nullptr));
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
    platform::SystemError error;
    EXPECT_EQ(LockSet::Open(place, &error), nullptr) << "squatted: " << suffix;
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

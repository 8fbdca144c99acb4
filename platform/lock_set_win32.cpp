// The lock set on Windows: named mutexes and a named shared memory for the
// number, all named from the place (the "Local\" namespace keeps them to
// the session). A mutex's owner is a thread; one whose owner ended
// without releasing it is abandoned, and the next wait takes it over. No
// handle is inheritable, so no program started holds one.
//
// Every process in the session may make names there, another user's too
// (runas, a service's helper), and could make ours first and hold them for
// ever. So the objects are made with this user as their owner and the only
// one let in, and an object of ours is told by its owner: one whose owner
// is anyone else is none of this user's starts.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <map>
#include <string>
#include <vector>

#include "platform/code_page_win32.h"
#include "platform/lock_set.h"

namespace platform {

namespace {

// The handles of one set: the guard, the number's shared memory, and the
// locks this thread holds.
struct State {
  ~State() {
    if (number) UnmapViewOfFile(const_cast<LONG64*>(number));
    if (memory) CloseHandle(memory);
    if (guard) CloseHandle(guard);
    if (descriptor) LocalFree(descriptor);
  }
  std::wstring prefix;
  PSECURITY_DESCRIPTOR descriptor = nullptr;  // this user as the owner, alone let in
  SECURITY_ATTRIBUTES security{};
  PSID user = nullptr;  // inside descriptor
  HANDLE guard = nullptr;
  HANDLE memory = nullptr;
  volatile LONG64* number = nullptr;
  std::map<std::uint64_t, HANDLE> held;  // the locks this thread holds
};

// Whether a wait's result gives the mutex to the caller: one whose owner
// died counts as free.
bool Took(DWORD result) { return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED; }

std::wstring NameOf(const std::wstring& prefix, std::uint64_t number) {
  return prefix + L"-" + std::to_wstring(number);
}

// This process's user as text ("S-1-5-21-..."); "" where it cannot be had.
std::wstring UserSidText() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<void*> user((size + sizeof(void*) - 1) / sizeof(void*));  // pointer-aligned
  const bool got = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  wchar_t* text = nullptr;
  if (!got || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text))
    return std::wstring();
  std::wstring sid(text);
  LocalFree(text);
  return sid;
}

// Whether object's owner is user. An object made without an owner (as
// Wine makes them when none is asked for) is nobody's of ours.
bool IsOwnedBy(HANDLE object, PSID user) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                      nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  const bool owned = owner && EqualSid(owner, user);
  LocalFree(descriptor);
  return owned;
}

// The mutex named name where one of this user's is there; null otherwise.
HANDLE OpenOwnMutex(const State& state, const std::wstring& name) {
  const HANDLE mutex = OpenMutexW(SYNCHRONIZE | READ_CONTROL, FALSE, name.c_str());
  if (mutex && !IsOwnedBy(mutex, state.user)) {
    CloseHandle(mutex);
    return nullptr;
  }
  return mutex;
}

// Whether another thread holds the mutex of lock number: a look that
// takes it gives it back at once, so that the look never keeps a lock. A
// mutex no process has a handle of is gone: nobody holds it.
bool HeldByAnother(const State& state, std::uint64_t number) {
  const HANDLE mutex = OpenOwnMutex(state, NameOf(state.prefix, number));
  if (!mutex) return false;
  const DWORD result = WaitForSingleObject(mutex, 0);
  if (Took(result)) ReleaseMutex(mutex);
  CloseHandle(mutex);
  return result == WAIT_TIMEOUT;
}

class SystemLockSet final : public LockSet {
 public:
  explicit SystemLockSet(std::unique_ptr<State> state) : state_(std::move(state)) {}
  ~SystemLockSet() override {
    for (const auto& [number, mutex] : state_->held) {
      ReleaseMutex(mutex);
      CloseHandle(mutex);
    }
  }
  Result<void> LockGuard() override;
  void UnlockGuard() override { ReleaseMutex(state_->guard); }
  std::uint64_t Number() override;
  Result<void> SetNumber(std::uint64_t number) override;
  bool Hold(std::uint64_t number) override;
  void Release(std::uint64_t number) override;
  std::optional<std::uint64_t> HeldBelow(std::uint64_t number) override;
  bool IsHeld(std::uint64_t number) override;
  void WaitUntilFree(std::uint64_t number) override;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace

Result<std::unique_ptr<LockSet>> LockSet::Open(const std::string& place) {
  const auto fail = [&place](SystemError why) { return Failure{"open", place, std::move(why)}; };
  auto state = std::make_unique<State>();
  state->prefix = win32::WideFromUtf8(place);
  const std::wstring user = UserSidText();
  BOOL defaulted = FALSE;
  if (user.empty() ||
      !ConvertStringSecurityDescriptorToSecurityDescriptorW(
          (L"O:" + user + L"D:P(A;;GA;;;" + user + L")").c_str(), SDDL_REVISION_1,
          &state->descriptor, nullptr) ||
      !GetSecurityDescriptorOwner(state->descriptor, &state->user, &defaulted) || !state->user)
    return fail(LastSystemError());
  // bInheritHandle FALSE: no handle is inheritable.
  state->security = {sizeof state->security, state->descriptor, FALSE};
  const SystemError taken{0, "ein anderer Benutzer hat die Namen zuerst angelegt"};
  state->guard = CreateMutexW(&state->security, FALSE, (state->prefix + L"-guard").c_str());
  if (!state->guard) return fail(LastSystemError());
  if (!IsOwnedBy(state->guard, state->user)) return fail(taken);
  state->memory = CreateFileMappingW(INVALID_HANDLE_VALUE, &state->security, PAGE_READWRITE, 0,
                                     sizeof(LONG64), (state->prefix + L"-number").c_str());
  if (!state->memory) return fail(LastSystemError());
  if (!IsOwnedBy(state->memory, state->user)) return fail(taken);
  state->number = static_cast<volatile LONG64*>(
      MapViewOfFile(state->memory, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(LONG64)));
  if (!state->number) return fail(LastSystemError());
  return std::unique_ptr<LockSet>(new SystemLockSet(std::move(state)));
}

Result<void> SystemLockSet::LockGuard() {
  if (Took(WaitForSingleObject(state_->guard, INFINITE))) return {};
  return Failure{"lock the guard of", win32::Utf8FromWide(state_->prefix), LastSystemError()};
}

// The memory is new and all zeroes in the first process that makes it.
std::uint64_t SystemLockSet::Number() {
  return static_cast<std::uint64_t>(InterlockedCompareExchange64(state_->number, 0, 0));
}

Result<void> SystemLockSet::SetNumber(std::uint64_t number) {
  InterlockedExchange64(state_->number, static_cast<LONG64>(number));
  return {};
}

bool SystemLockSet::Hold(std::uint64_t number) {
  if (number >= kNumberLimit || state_->held.count(number)) return false;
  const HANDLE mutex =
      CreateMutexW(&state_->security, FALSE, NameOf(state_->prefix, number).c_str());
  if (!mutex) return false;
  if (!IsOwnedBy(mutex, state_->user) || !Took(WaitForSingleObject(mutex, 0))) {
    CloseHandle(mutex);
    return false;
  }
  state_->held[number] = mutex;
  return true;
}

void SystemLockSet::Release(std::uint64_t number) {
  const auto found = state_->held.find(number);
  if (found == state_->held.end()) return;
  ReleaseMutex(found->second);
  CloseHandle(found->second);
  state_->held.erase(found);
}

std::optional<std::uint64_t> SystemLockSet::HeldBelow(std::uint64_t number) {
  if (number > kNumberLimit) number = kNumberLimit;
  // From the top: the lock just below is the one most likely held.
  for (std::uint64_t k = number; k-- > 0;)
    if (!state_->held.count(k) && HeldByAnother(*state_, k)) return k;
  return std::nullopt;
}

bool SystemLockSet::IsHeld(std::uint64_t number) {
  return number < kNumberLimit && !state_->held.count(number) && HeldByAnother(*state_, number);
}

// The wait sleeps in the system until the holder lets the mutex go or ends:
// no core is spent on it, however long the turn ahead lasts.
void SystemLockSet::WaitUntilFree(std::uint64_t number) {
  if (state_->held.count(number)) return;
  const HANDLE mutex = OpenOwnMutex(*state_, NameOf(state_->prefix, number));
  if (!mutex) return;
  if (Took(WaitForSingleObject(mutex, INFINITE))) ReleaseMutex(mutex);
  CloseHandle(mutex);
}

}  // namespace platform

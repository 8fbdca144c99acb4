// The lock set on Windows: named mutexes and a named shared memory for the
// number, all named from the place (the "Local\" namespace keeps them to
// the logon session). A mutex's owner is a thread; one whose owner ended
// without releasing it is abandoned, and the next wait takes it over. No
// handle is inheritable, so no program started holds one.
#include <windows.h>

#include <map>
#include <string>

#include "platform/code_page_win32.h"
#include "platform/lock_set.h"

namespace platform {

struct LockSet::State {
  std::wstring prefix;
  HANDLE guard = nullptr;
  HANDLE memory = nullptr;
  volatile LONG64* number = nullptr;
  std::map<std::uint64_t, HANDLE> held;  // the locks this thread holds
};

namespace {

// Whether a wait's result gives the mutex to the caller: one whose owner
// died counts as free.
bool Took(DWORD result) { return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED; }

std::wstring NameOf(const std::wstring& prefix, std::uint64_t number) {
  return prefix + L"-" + std::to_wstring(number);
}

}  // namespace

LockSet::LockSet(std::unique_ptr<State> state) : state_(std::move(state)) {}

LockSet::~LockSet() {
  for (const auto& [number, mutex] : state_->held) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  if (state_->number) UnmapViewOfFile(const_cast<LONG64*>(state_->number));
  if (state_->memory) CloseHandle(state_->memory);
  if (state_->guard) CloseHandle(state_->guard);
}

std::unique_ptr<LockSet> LockSet::Open(const std::string& place, SystemError* error) {
  auto state = std::make_unique<State>();
  state->prefix = win32::WideFromUtf8(place);
  // Default security attributes: the handles are not inheritable.
  state->guard = CreateMutexW(nullptr, FALSE, (state->prefix + L"-guard").c_str());
  if (state->guard)
    state->memory = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       sizeof(LONG64), (state->prefix + L"-number").c_str());
  if (state->memory)
    state->number = static_cast<volatile LONG64*>(
        MapViewOfFile(state->memory, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(LONG64)));
  if (!state->number) {
    if (error) *error = LastSystemError();
    if (state->memory) CloseHandle(state->memory);
    if (state->guard) CloseHandle(state->guard);
    return nullptr;
  }
  return std::unique_ptr<LockSet>(new LockSet(std::move(state)));
}

bool LockSet::LockGuard(SystemError* error) {
  if (Took(WaitForSingleObject(state_->guard, INFINITE))) return true;
  if (error) *error = LastSystemError();
  return false;
}

void LockSet::UnlockGuard() { ReleaseMutex(state_->guard); }

// The memory is new and all zeroes in the first process that makes it.
std::uint64_t LockSet::Number() {
  return static_cast<std::uint64_t>(InterlockedCompareExchange64(state_->number, 0, 0));
}

bool LockSet::SetNumber(std::uint64_t number) {
  InterlockedExchange64(state_->number, static_cast<LONG64>(number));
  return true;
}

bool LockSet::Hold(std::uint64_t number) {
  if (number >= kNumberLimit || state_->held.count(number)) return false;
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, NameOf(state_->prefix, number).c_str());
  if (!mutex) return false;
  if (!Took(WaitForSingleObject(mutex, 0))) {
    CloseHandle(mutex);
    return false;
  }
  state_->held[number] = mutex;
  return true;
}

void LockSet::Release(std::uint64_t number) {
  const auto found = state_->held.find(number);
  if (found == state_->held.end()) return;
  ReleaseMutex(found->second);
  CloseHandle(found->second);
  state_->held.erase(found);
}

std::optional<std::uint64_t> LockSet::HeldBelow(std::uint64_t number) {
  if (number > kNumberLimit) number = kNumberLimit;
  // From the top: the lock just below is the one most likely held.
  for (std::uint64_t k = number; k-- > 0;) {
    if (state_->held.count(k)) continue;
    // A mutex no process has a handle of is gone: nobody holds it.
    const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, NameOf(state_->prefix, k).c_str());
    if (!mutex) continue;
    const DWORD result = WaitForSingleObject(mutex, 0);
    if (Took(result)) ReleaseMutex(mutex);
    CloseHandle(mutex);
    if (result == WAIT_TIMEOUT) return k;
  }
  return std::nullopt;
}

void LockSet::WaitUntilFree(std::uint64_t number) {
  if (state_->held.count(number)) return;
  const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, NameOf(state_->prefix, number).c_str());
  if (!mutex) return;
  if (Took(WaitForSingleObject(mutex, INFINITE))) ReleaseMutex(mutex);
  CloseHandle(mutex);
}

}  // namespace platform

#pragma once

// Locks that one user's processes share: a guard, locks named by numbers,
// and one number kept beside them. Each lock is held by one process at a
// time, is never passed on to a program that process starts, and is
// dropped by the system with the process that holds it. Thin wrappers of
// the system's calls: what the numbers stand for is decided above this
// layer. The running system's set comes from Open; a test may stand in
// its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/system_error.h"

namespace platform {

class LockSet {
 public:
  // The numbers a lock may have: 0 up to, not including, kNumberLimit.
  static constexpr std::uint64_t kNumberLimit = std::uint64_t{1} << 40;

  // POSIX: place is the full path of a file (an ExactPath's text) whose
  // bytes carry record locks (fcntl, released with any descriptor of the
  // file this process closes, so the set keeps the only one); the file and
  // its folders are made private to this user as AppendingFile makes
  // them, and refused where they are a link, another user's or no
  // ordinary file. Windows: place is the start of the names of the named
  // mutexes and the shared memory ("Local\\Name" for the session); they
  // are made this user's alone, names another user made first are refused,
  // and their handles are not inheritable. Every failure is one to "open"
  // place.
  static Result<std::unique_ptr<LockSet>> Open(const std::string& place);
  virtual ~LockSet() = default;
  LockSet(const LockSet&) = delete;
  LockSet& operator=(const LockSet&) = delete;

  // Waits until this process holds the guard; a guard whose holder died is
  // taken over. Fails when the system refuses.
  virtual Result<void> LockGuard() = 0;
  virtual void UnlockGuard() = 0;

  // The number kept beside the locks: 0 in a new set, or where it cannot
  // be read. Meant to be read and set under the guard.
  virtual std::uint64_t Number() = 0;
  virtual Result<void> SetNumber(std::uint64_t number) = 0;

  // Takes lock number without waiting: false when another process holds
  // it (or number is not below kNumberLimit), an answer rather than a
  // failure. Windows: by this thread.
  virtual bool Hold(std::uint64_t number) = 0;
  virtual void Release(std::uint64_t number) = 0;

  // Some lock below number that another process holds now; nullopt when
  // there is none. (Windows: a lock that a waiter takes and gives back at
  // this moment may count as held.)
  virtual std::optional<std::uint64_t> HeldBelow(std::uint64_t number) = 0;
  // Whether another process holds lock number now (the same caveat).
  virtual bool IsHeld(std::uint64_t number) = 0;

  // Returns once no other process holds lock number: at once where none
  // does, when its holder releases it or dies. May return early (an
  // interruption the system reports): the caller looks again.
  virtual void WaitUntilFree(std::uint64_t number) = 0;

 protected:
  LockSet() = default;  // each system's set, or a test's
};

}  // namespace platform

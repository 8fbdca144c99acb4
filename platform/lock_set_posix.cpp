// The lock set on POSIX systems: record locks (fcntl) on the bytes of one
// file. Record locks, not flock: a process holds each byte range apart,
// the system queues a wait on one range, drops a process's locks when it
// ends, and never hands them to a child (fork does not inherit them, and
// the descriptor is closed on exec besides). The guard is byte 0; lock n
// is byte kFirstNumbered + n; the kept number is the file's first eight
// bytes, little-endian.
//
// The numbers reach 2^40: offsets of 64 bits, also on a 32-bit system.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64  // NOLINT(bugprone-reserved-identifier): the C library's switch
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/lock_set.h"
#include "platform/private_folder_posix.h"

namespace platform {

namespace {

// The numbered locks begin past the guard (byte 0) and the kept number
// (bytes 0 to 7), with room left for more of the set's own bytes.
constexpr off_t kFirstNumbered = 64;
static_assert(sizeof(off_t) >= 8, "lock numbers up to kNumberLimit need 64-bit offsets");

// A lock request on length bytes from start (length 0: to the end).
struct flock Range(short type, off_t start, off_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  return range;
}

// fcntl with a lock request, again after an interruption where wait is
// false; a waiting request returns on an interruption, so that the caller
// looks again.
int LockCall(int fd, int command, struct flock* range) {
  int result;
  do {
    result = fcntl(fd, command, range);
  } while (result < 0 && errno == EINTR && command != F_SETLKW);
  return result;
}

class SystemLockSet final : public LockSet {
 public:
  SystemLockSet(int fd, std::string place) : fd_(fd), place_(std::move(place)) {}
  ~SystemLockSet() override { close(fd_); }
  Result<void> LockGuard() override;
  void UnlockGuard() override;
  std::uint64_t Number() override;
  Result<void> SetNumber(std::uint64_t number) override;
  bool Hold(std::uint64_t number) override;
  void Release(std::uint64_t number) override;
  std::optional<std::uint64_t> HeldBelow(std::uint64_t number) override;
  bool IsHeld(std::uint64_t number) override;
  void WaitUntilFree(std::uint64_t number) override;

 private:
  const int fd_;
  const std::string place_;  // for a failure's words
};

}  // namespace

Result<std::unique_ptr<LockSet>> LockSet::Open(const std::string& place) {
  const auto failed = [&place](SystemError why) { return Failure{"open", place, std::move(why)}; };
  const std::size_t slash = place.rfind('/');
  if (slash == std::string::npos || slash + 1 == place.size()) return failed({EINVAL, {}});
  const Result<int> opened = OpenPrivateFolder(slash == 0 ? "/" : place.substr(0, slash));
  if (!opened) return failed(opened.failure().reason);
  const int folder = *opened;
  // O_NONBLOCK: a pipe in the file's place never holds the program up.
  const int fd =
      openat(folder, place.c_str() + slash + 1,
             O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kPrivateFile);
  const int open_error = errno;
  close(folder);
  if (fd < 0) return failed({open_error, {}});
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !IsOwnAndPrivate(fd, info, kPrivateFile)) {
    close(fd);
    return failed({0, "keine gewöhnliche Datei dieses Benutzers"});
  }
  return std::unique_ptr<LockSet>(new SystemLockSet(fd, place));
}

Result<void> SystemLockSet::LockGuard() {
  while (true) {
    struct flock range = Range(F_WRLCK, 0, 1);
    if (LockCall(fd_, F_SETLKW, &range) == 0) return {};
    if (errno != EINTR) return Failure{"lock the guard of", place_, LastSystemError()};
  }
}

void SystemLockSet::UnlockGuard() {
  struct flock range = Range(F_UNLCK, 0, 1);
  LockCall(fd_, F_SETLK, &range);
}

std::uint64_t SystemLockSet::Number() {
  unsigned char bytes[8] = {};
  ssize_t got;
  do {
    got = pread(fd_, bytes, sizeof bytes, 0);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof bytes)) return 0;
  std::uint64_t number = 0;
  for (int i = 7; i >= 0; --i) number = number << 8 | bytes[i];
  return number;
}

Result<void> SystemLockSet::SetNumber(std::uint64_t number) {
  unsigned char bytes[8];
  for (unsigned char& byte : bytes) {
    byte = static_cast<unsigned char>(number & 0xFF);
    number >>= 8;
  }
  ssize_t put;
  do {
    put = pwrite(fd_, bytes, sizeof bytes, 0);
  } while (put < 0 && errno == EINTR);
  if (put == static_cast<ssize_t>(sizeof bytes)) return {};
  return Failure{"keep the number in", place_,
                 put < 0 ? LastSystemError() : SystemError{0, "nur ein Teil ließ sich schreiben"}};
}

bool SystemLockSet::Hold(std::uint64_t number) {
  if (number >= kNumberLimit) return false;
  struct flock range = Range(F_WRLCK, kFirstNumbered + static_cast<off_t>(number), 1);
  return LockCall(fd_, F_SETLK, &range) == 0;
}

void SystemLockSet::Release(std::uint64_t number) {
  if (number >= kNumberLimit) return;
  struct flock range = Range(F_UNLCK, kFirstNumbered + static_cast<off_t>(number), 1);
  LockCall(fd_, F_SETLK, &range);
}

std::optional<std::uint64_t> SystemLockSet::HeldBelow(std::uint64_t number) {
  if (number > kNumberLimit) number = kNumberLimit;
  if (number == 0) return std::nullopt;
  // A shared request meets only the holders' exclusive locks, never the
  // shared ones of processes waiting for a lock to be free, nor this
  // process's own.
  struct flock range = Range(F_RDLCK, kFirstNumbered, static_cast<off_t>(number));
  if (LockCall(fd_, F_GETLK, &range) != 0 || range.l_type == F_UNLCK) return std::nullopt;
  return static_cast<std::uint64_t>(range.l_start - kFirstNumbered);
}

bool SystemLockSet::IsHeld(std::uint64_t number) {
  if (number >= kNumberLimit) return false;
  struct flock range = Range(F_RDLCK, kFirstNumbered + static_cast<off_t>(number), 1);
  return LockCall(fd_, F_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

void SystemLockSet::WaitUntilFree(std::uint64_t number) {
  if (number >= kNumberLimit) return;
  // Granted once no process holds the lock; let go at once.
  struct flock range = Range(F_RDLCK, kFirstNumbered + static_cast<off_t>(number), 1);
  if (LockCall(fd_, F_SETLKW, &range) == 0) {
    range.l_type = F_UNLCK;
    LockCall(fd_, F_SETLK, &range);
  } else if (errno == EDEADLK) {
    // The system saw a cycle among waits that has none here: the caller
    // looks again after a pause of a few scheduler ticks, so that the
    // look does not spin while the cycle the system sees goes away.
    const timespec pause{0, 10L * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace platform

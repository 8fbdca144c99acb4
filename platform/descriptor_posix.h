#pragma once

// Writing to a descriptor, shared by the POSIX side's files, the terminal,
// standard error and what a watched program says.

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>

namespace platform {

// Writes all of bytes to fd, again after an interruption; false on any
// other failure (a full disk, a file size limit, a closed pipe).
inline bool WriteAllTo(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (!(put < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

// How long a stream of this process (standard error, standard output) may
// take nothing before it is given nothing more: a reader that has stopped,
// a full pipe nobody empties, never holds the program up for longer.
constexpr std::chrono::milliseconds kStreamPatience{2000};

// WriteAllTo for a stream whose reader may have stopped: never more at
// once than a pipe with room takes without blocking, and false once fd
// took nothing for kStreamPatience.
inline bool WriteAllToStream(int fd, std::string_view bytes) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + kStreamPatience;
  while (!bytes.empty()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd room{fd, POLLOUT, 0};
    const int ready = poll(&room, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    const ssize_t put = write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      deadline = Clock::now() + kStreamPatience;
    } else if (put < 0 && errno != EINTR && errno != EAGAIN) {
      return false;
    }
  }
  return true;
}

}  // namespace platform

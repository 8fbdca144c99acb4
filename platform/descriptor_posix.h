#pragma once

// Writing to a descriptor, shared by the POSIX side's files, the terminal
// and standard error.

#include <unistd.h>

#include <cerrno>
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

}  // namespace platform

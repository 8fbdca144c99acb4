// The running executable's path on Linux, where /proc names it.
#include <unistd.h>

#include "platform/posix_util.h"

// Without a mounted /proc, or for a path longer than the system can report,
// the link cannot be read; anything but an absolute path is no location.
std::string OwnExecutablePath() {
  std::string path(256, '\0');
  while (true) {
    const ssize_t got = readlink("/proc/self/exe", path.data(), path.size());
    if (got <= 0) return std::string();
    if (static_cast<std::size_t>(got) < path.size()) {
      path.resize(static_cast<std::size_t>(got));
      if (path.front() != '/') return std::string();
      return path;
    }
    if (path.size() >= (1u << 20)) return std::string();
    path.resize(path.size() * 2);
  }
}

// The running executable's path on Linux, where /proc names it.
#include <unistd.h>

#include "platform/posix_util.h"

std::string OwnExecutablePath() {
  std::string path(256, '\0');
  while (true) {
    const ssize_t got = readlink("/proc/self/exe", path.data(), path.size());
    if (got < 0) return std::string();
    if (static_cast<std::size_t>(got) < path.size()) {
      path.resize(static_cast<std::size_t>(got));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

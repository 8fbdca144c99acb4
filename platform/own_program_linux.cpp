// The file that holds the program's code, on Linux: the mapping of one of
// its own functions, as /proc names it. /proc/self/exe would name the
// dynamic loader when the program was started through it
// (ld-linux-x86-64.so.2 ./program).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/process_context.h"

namespace platform {
namespace {

// What /proc/self/maps says of the mapping that holds address: its range
// as the map_files entry names it, and the device and inode of its file.
struct Mapping {
  std::string range;
  dev_t device = 0;
  ino_t inode = 0;
};

std::optional<Mapping> MappingOf(std::uintptr_t address) {
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string maps;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      close(fd);
      return std::nullopt;
    }
    maps.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  // Each line: start-end perms offset major:minor inode path.
  for (std::size_t at = 0; at < maps.size();) {
    std::size_t end = maps.find('\n', at);
    if (end == std::string::npos) end = maps.size();
    const std::string line = maps.substr(at, end - at);
    at = end + 1;
    std::uintmax_t start = 0, stop = 0, offset = 0, inode = 0;
    unsigned major = 0, minor = 0;
    char perms[8];
    if (std::sscanf(line.c_str(), "%" SCNxMAX "-%" SCNxMAX " %7s %" SCNxMAX " %x:%x %" SCNuMAX,
                    &start, &stop, perms, &offset, &major, &minor, &inode) != 7)
      continue;
    if (address < start || address >= stop) continue;
    // map_files names the range without the leading zeros that maps pads
    // low addresses with.
    char range[64];
    std::snprintf(range, sizeof range, "%" PRIxMAX "-%" PRIxMAX, start, stop);
    return Mapping{range, makedev(major, minor), static_cast<ino_t>(inode)};
  }
  return std::nullopt;
}

// The target of the link at path; "" when it cannot be read whole.
std::string LinkTarget(const std::string& path) {
  std::string target(256, '\0');
  while (true) {
    const ssize_t got = readlink(path.c_str(), target.data(), target.size());
    if (got <= 0) return std::string();
    if (static_cast<std::size_t>(got) < target.size()) {
      target.resize(static_cast<std::size_t>(got));
      return target;
    }
    // A MiB is far beyond any path the system gives.
    if (target.size() >= (1u << 20)) return std::string();
    target.resize(target.size() * 2);
  }
}

}  // namespace

std::optional<std::string> OwnProgramPath() {
  const auto here = reinterpret_cast<std::uintptr_t>(&OwnProgramPath);
  const std::optional<Mapping> mapping = MappingOf(here);
  if (!mapping) return std::nullopt;
  std::string path = LinkTarget("/proc/self/map_files/" + mapping->range);
  if (path.empty()) {
    // Where map_files cannot be read, the executable's link serves when it
    // names the same file.
    struct stat info;
    if (stat("/proc/self/exe", &info) == 0 && info.st_dev == mapping->device &&
        info.st_ino == mapping->inode)
      path = LinkTarget("/proc/self/exe");
  }
  // Anything but an absolute path (or a path longer than the system can
  // report) is no location.
  if (path.empty() || path.front() != '/') return std::nullopt;
  // A file replaced or removed since it was started is named with
  // " (deleted)" after its name: the name it had is the program's, unless
  // a file of the longer name is the program itself.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() &&
      path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || info.st_dev != mapping->device ||
        info.st_ino != mapping->inode)
      path.resize(path.size() - kDeleted.size());
  }
  return path;
}

}  // namespace platform

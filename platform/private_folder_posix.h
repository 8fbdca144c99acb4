#pragma once

// A folder private to this user, made where it is missing: shared by the
// POSIX side's files that keep a user's state.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/appending_file.h"
#include "platform/system_error.h"

namespace platform {

inline constexpr mode_t kPrivateFolder = 0700;
inline constexpr mode_t kPrivateFile = 0600;

// Makes every missing folder of path, each private, but only inside a
// folder of this user's: the superuser started with another user's HOME
// must leave nothing of its own there, which that user could neither use
// nor remove. Fails (AnotherUsersFolder) where a folder is missing and the
// one it would be made in is another user's; other failures show when the
// folder is opened.
inline Result<void> MakePrivateFolders(const std::string& path) {
  const bool full = !path.empty() && path[0] == '/';
  int at = open(full ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Folder by folder from the top, each opened through the one above it.
  for (std::size_t start = 0, end = 0; at >= 0 && start < path.size(); start = end + 1) {
    end = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, end - start);
    if (name.empty()) continue;
    int next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (next < 0 && errno == ENOENT) {
      struct stat info;
      if (fstat(at, &info) == 0 && info.st_uid != geteuid()) {
        std::string parent = path.substr(0, start);
        while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
        close(at);
        return Failure{"make", path, AnotherUsersFolder(parent.empty() ? "." : parent)};
      }
      mkdirat(at, name.c_str(), kPrivateFolder);
      next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    close(at);
    at = next;
  }
  if (at >= 0) close(at);
  return {};
}

// Whether what fd is open on belongs to this user; what others may do
// with it is taken away then, best effort (a file system without
// permissions keeps its own).
inline bool IsOwnAndPrivate(int fd, const struct stat& info, mode_t mode) {
  if (info.st_uid != geteuid()) return false;
  if ((info.st_mode & 077) != 0) (void)!fchmod(fd, mode);
  return true;
}

// folder opened (its descriptor), made where it is missing; fails when it
// cannot be, is a link or is another user's (AnotherUsersFolder), or would
// have to be made in another user's folder.
inline Result<int> OpenPrivateFolder(const std::string& folder) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(folder.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    if (Result<void> made = MakePrivateFolders(folder); !made) return made.failure();
    fd = open(folder.c_str(), kFlags);
  }
  if (fd < 0) return Failure{"open", folder, LastSystemError()};
  struct stat info;
  if (fstat(fd, &info) != 0) {
    const Failure failure{"open", folder, LastSystemError()};
    close(fd);
    return failure;
  }
  if (!IsOwnAndPrivate(fd, info, kPrivateFolder)) {
    close(fd);
    return Failure{"open", folder, AnotherUsersFolder(folder)};
  }
  return fd;
}

}  // namespace platform

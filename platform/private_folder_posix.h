#pragma once

// A folder private to this user, made where it is missing: shared by the
// POSIX side's files that keep a user's state.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/system_error.h"

namespace platform {

inline constexpr mode_t kPrivateFolder = 0700;
inline constexpr mode_t kPrivateFile = 0600;

// Makes every missing folder of path, each private; failures show when
// the folder is opened.
inline void MakePrivateFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), kPrivateFolder);
  mkdir(path.c_str(), kPrivateFolder);
}

// Whether what fd is open on belongs to this user; what others may do
// with it is taken away then, best effort (a file system without
// permissions keeps its own).
inline bool IsOwnAndPrivate(int fd, const struct stat& info, mode_t mode) {
  if (info.st_uid != geteuid()) return false;
  if ((info.st_mode & 077) != 0) (void)!fchmod(fd, mode);
  return true;
}

// folder opened, made where it is missing; -1 (and *error) when it cannot
// be, is a link or is another user's.
inline int OpenPrivateFolder(const std::string& folder, SystemError* error) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(folder.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    MakePrivateFolders(folder);
    fd = open(folder.c_str(), kFlags);
  }
  if (fd < 0) {
    if (error) *error = {errno, {}};
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !IsOwnAndPrivate(fd, info, kPrivateFolder)) {
    close(fd);
    if (error) *error = {0, "the folder belongs to another user"};
    return -1;
  }
  return fd;
}

}  // namespace platform

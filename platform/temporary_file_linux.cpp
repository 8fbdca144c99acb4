// The temporary file's Linux side: no name until it is complete.
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/temporary_file_posix.h"

namespace platform {

int OpenUnnamedFile(const std::string& folder) {
  // Not every file system has O_TMPFILE (EOPNOTSUPP, EISDIR on old kernels).
  return open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool NameUnnamedFile(int fd, const std::string& path) {
  // AT_EMPTY_PATH would need a capability; the descriptor's entry in /proc
  // names the same file without one.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
#else
  return syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u) == 0;
#endif
}

}  // namespace platform

// Where a POSIX system has no files without a name, none are made: the
// caller writes under a temporary name instead.
#include <cerrno>

#include "platform/unnamed_files_posix.h"

namespace platform {

int OpenUnnamedFile(const std::string&) {
  errno = ENOTSUP;
  return -1;
}

bool NameUnnamedFile(int, const std::string&) {
  errno = ENOTSUP;
  return false;
}

bool RenameWithoutReplacing(const std::string&, const std::string&) {
  errno = ENOSYS;
  return false;
}

}  // namespace platform

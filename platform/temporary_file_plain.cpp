// Where a POSIX system has no files without a name, none are made: the
// temporary file is written under a name of its own instead.
#include <cerrno>

#include "platform/temporary_file_posix.h"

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

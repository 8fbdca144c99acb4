// System errors on POSIX systems: errno and strerror.
#include <cerrno>
#include <cstring>

#include "platform/system_error.h"

namespace platform {

SystemError LastSystemError() { return SystemError{errno, {}}; }

std::string DescribeSystemError(const SystemError& error, std::string_view) {
  if (error.code == 0) return error.reason;
  // strerror's text depends on LC_MESSAGES, which the program leaves at "C":
  // the same English words everywhere.
  return std::strerror(static_cast<int>(error.code));
}

}  // namespace platform

#pragma once

#include <string>

namespace platform {

// Why a system operation failed: the system's own error number (errno on
// POSIX, GetLastError() on Windows), or, where the system gave none, a
// reason of the caller's own ("it is read-only"), held by the value itself
// so that it outlives whatever text it was made from.
struct SystemError {
  long code = 0;
  std::string reason;
};

// The error the last failed call of this thread left (errno,
// GetLastError()).
SystemError LastSystemError();

// The system's words for error (strerror, FormatMessageA), without a final
// period or line break; the reason where there is no code; "" for neither.
std::string DescribeSystemError(const SystemError& error);

}  // namespace platform

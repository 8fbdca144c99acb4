#pragma once

#include <string>
#include <string_view>

namespace platform {

// Why a system operation failed: the system's own error number (errno on
// POSIX, GetLastError() on Windows), or, where the system gave none, a
// reason of the caller's own (a static text, for example "it is read-only").
struct SystemError {
  long code = 0;
  std::string_view reason;
};

// The error the last failed call of this thread left (errno,
// GetLastError()).
SystemError LastSystemError();

// The system's words for error (strerror, FormatMessageA), without a final
// period or line break; the reason where there is no code; "" for neither.
std::string DescribeSystemError(const SystemError& error);

}  // namespace platform

#pragma once

#include <string>
#include <string_view>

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

// The system's words for error (strerror, FormatMessageW), without a final
// period or line break, spelled as ExactSpellingOf spells text (Windows:
// UTF-8, whatever the user's language); the reason where there is no code;
// "" for neither. Where the words leave a place for a name ("%1 is not a
// valid Win32 application"), subject, the file concerned in the same
// spelling, fills it, or else "the file".
std::string DescribeSystemError(const SystemError& error, std::string_view subject = {});

}  // namespace platform

#pragma once

// Writing to a descriptor, shared by the POSIX side's files.

#include <string_view>

namespace platform {

// Writes all of bytes to fd, again after an interruption; false on any
// other failure (a full disk, a file size limit, a closed pipe).
bool WriteAllTo(int fd, std::string_view bytes);

}  // namespace platform

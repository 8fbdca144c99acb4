// Where a POSIX system offers no way to learn the file that holds the
// program's code, the program does not guess: no location.
#include "platform/process_context.h"

namespace platform {

std::string OwnProgramPath() { return std::string(); }

}  // namespace platform

#pragma once

// The temporary file being written, removed when the program is ended by
// SIGINT, SIGTERM or SIGHUP, or crashes, so that no such file outlives it.

#include <string>

namespace platform {

// At most one at a time; "" clears it. The first one makes SIGINT, SIGTERM
// and SIGHUP remove it before they end the program as they would have (a
// signal the program was started with ignored stays ignored).
void SetPendingFile(const std::string& path);

// Removes the pending file now, if there is one; safe in a signal handler.
void RemovePendingFile();

}  // namespace platform

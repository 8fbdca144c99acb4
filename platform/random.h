#pragma once

// Random bytes from the system's own source, which no one can predict.

#include <cstddef>

namespace platform {

// Fills bytes with count random bytes; false when the system gave none.
bool FillRandom(unsigned char* bytes, std::size_t count);

}  // namespace platform

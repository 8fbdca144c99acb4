// Random bytes on POSIX systems: getentropy, at most 256 bytes a call.
#include <unistd.h>

#include <algorithm>

#include "platform/random.h"

namespace platform {

bool FillRandom(unsigned char* bytes, std::size_t count) {
  for (std::size_t done = 0; done < count;) {
    const std::size_t chunk = std::min<std::size_t>(count - done, 256);
    if (getentropy(bytes + done, chunk) != 0) return false;
    done += chunk;
  }
  return true;
}

}  // namespace platform

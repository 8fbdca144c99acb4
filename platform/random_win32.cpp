// Random bytes on Windows: RtlGenRandom (SystemFunction036) of advapi32,
// the system's generator. Not BCryptGenRandom: bcrypt.dll is no KnownDLL,
// so the loader would look for it beside the program first, where anyone
// who can leave a file could plant one that runs before main.
#include <windows.h>

#include <ntsecapi.h>

#include <algorithm>
#include <climits>

#include "platform/random.h"

namespace platform {

bool FillRandom(unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(count, ULONG_MAX));
    if (!RtlGenRandom(bytes, chunk)) return false;
    bytes += chunk;
    count -= chunk;
  }
  return true;
}

}  // namespace platform

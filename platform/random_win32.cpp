// Random bytes on Windows: the system's preferred generator.
#include <windows.h>

#include <bcrypt.h>

#include <climits>

#include "platform/random.h"

namespace platform {

bool FillRandom(unsigned char* bytes, std::size_t count) {
  if (count > ULONG_MAX) return false;
  return BCRYPT_SUCCESS(
      BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

}  // namespace platform

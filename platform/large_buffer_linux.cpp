// Memory advice on Linux.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/posix_util.h"

void AdviseLargePages(void* start, std::size_t size) {
  // Large pages only pay where at least one whole one fits.
  constexpr std::uintptr_t kLargePage = 2u << 20;
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (first + page - 1) / page * page;
  const std::uintptr_t end = (first + size) / page * page;
  if (end <= begin || end - begin < 2 * kLargePage) return;
  // Only advice: where the system has no large pages, nothing changes.
  madvise(reinterpret_cast<void*>(begin), end - begin,  // NOLINT(performance-no-int-to-ptr)
          MADV_HUGEPAGE);
}

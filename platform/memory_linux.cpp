// Memory for a large text on Linux: anonymous pages aligned to a huge page
// and marked for transparent huge pages.
#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "platform/memory.h"

namespace platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

LargeBuffer::LargeBuffer(std::size_t size) : size_(size) {
  if (size < kHugePage) {
    data_ = new char[size > 0 ? size : 1];
    return;
  }
  // One huge page more, so that the block can start on a huge page.
  mapped_ = (size + 2 * kHugePage - 1) / kHugePage * kHugePage;
  mapping_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) throw std::bad_alloc();
  // The first huge page boundary inside the mapping.
  const auto start = reinterpret_cast<std::uintptr_t>(mapping_);
  const std::size_t skip = (kHugePage - start % kHugePage) % kHugePage;
  data_ = static_cast<char*>(mapping_) + skip;
  // Only a hint: without huge pages the block works all the same.
  madvise(data_, mapped_ - static_cast<std::size_t>(data_ - static_cast<char*>(mapping_)),
          MADV_HUGEPAGE);
}

LargeBuffer::~LargeBuffer() {
  if (mapping_)
    munmap(mapping_, mapped_);
  else
    delete[] data_;
}

}  // namespace platform

#pragma once

// Memory for a large text read whole.

#include <cstddef>
#include <memory>

namespace platform {

// A block of at least size bytes, backed by large pages where the system
// gives them (Linux: transparent huge pages on request), so that filling it
// costs few page faults: on some virtual machines a fault of a small page
// costs more than copying the page. Throws std::bad_alloc when there is no
// such memory.
class LargeBuffer {
 public:
  explicit LargeBuffer(std::size_t size);
  ~LargeBuffer();
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;  // what the system gave, where it differs from data_
  std::size_t mapped_ = 0;
};

}  // namespace platform

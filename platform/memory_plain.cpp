// Memory for a large text where the system offers no large pages to ask
// for: the program's ordinary heap.
#include "platform/memory.h"

namespace platform {

LargeBuffer::LargeBuffer(std::size_t size) : data_(new char[size > 0 ? size : 1]), size_(size) {}

LargeBuffer::~LargeBuffer() { delete[] data_; }

}  // namespace platform

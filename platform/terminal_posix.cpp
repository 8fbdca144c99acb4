// The controlling terminal on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptor_posix.h"
#include "platform/terminal.h"

namespace platform {

std::unique_ptr<Terminal> Terminal::Open() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<Terminal>(new Terminal(fd));
}

Terminal::~Terminal() { close(fd_); }

void Terminal::Write(std::string_view text) { WriteAllTo(fd_, text); }

std::string Terminal::ReadLine() {
  std::string line;
  char c;
  while (true) {
    const ssize_t got = read(fd_, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') return line;
    line += c;
  }
}

bool RingTerminalBell() {
  const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t ignored = write(fd, "\a", 1);
  (void)ignored;
  close(fd);
  return true;
}

}  // namespace platform

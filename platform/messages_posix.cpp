// Talking to the user on POSIX systems: no message boxes and no system
// beep of their own; the controlling terminal, and word of what went wrong
// on standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptor_posix.h"
#include "platform/messages.h"

namespace platform {

BoxAnswer ShowMessageBox(const std::string&, const std::string&, Buttons) {
  return BoxAnswer::kNoBoxes;
}

bool SystemBeep() { return false; }

bool HasSystemBeep() { return false; }

void WriteDiagnostic(const std::string& line) {
  // One that took nothing is given no more, so that a batch of failures
  // does not wait at each.
  static bool taken = true;
  if (taken) taken = WriteAllToStream(STDERR_FILENO, line + "\n");
}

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

#pragma once

// The controlling terminal, where the process has one (POSIX /dev/tty; a
// Windows program without a console has none).

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Terminal {
 public:
  // nullptr when the process has no terminal.
  static std::unique_ptr<Terminal> Open();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Write(std::string_view text);
  // The next line typed, without its line break; "" at the end of input.
  std::string ReadLine();

 private:
  explicit Terminal(int fd) : fd_(fd) {}
  int fd_;
};

// Rings the terminal's bell; false when the process has no terminal. Safe
// to call from a signal handler.
bool RingTerminalBell();

}  // namespace platform

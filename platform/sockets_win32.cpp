// Windows runs no X or Wayland display server, whose sockets are all the
// program ever asks about: none answers.
#include "platform/sockets.h"

namespace platform {

ServerAnswer AskLocalSocket(const std::string&, std::string_view, int) {
  return ServerAnswer::kNone;
}

ServerAnswer AskTcpPort(const std::string&, int, std::string_view, int) {
  return ServerAnswer::kNone;
}

}  // namespace platform

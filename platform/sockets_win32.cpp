// Windows runs no X or Wayland display server, whose sockets are all the
// program ever asks about: none takes a connection.
#include "platform/sockets.h"

namespace platform {

bool LocalSocketTakesConnections(const std::string&) { return false; }

bool TcpPortTakesConnections(const std::string&, int) { return false; }

}  // namespace platform

// POSIX systems have no message boxes and no system beep of their own; a
// desktop session's display is found from the environment, and word of
// what went wrong goes to standard error.
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/descriptor_posix.h"
#include "platform/messages.h"

namespace platform {
namespace {

// Whether a local socket at path (a leading "@": Linux's abstract name)
// takes a connection. Never blocks: a server whose queue is full is there.
bool UnixSocketTakesConnections(const std::string& path) {
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  if (path[0] == '@') {
    address.sun_path[0] = '\0';
  } else {
    ++length;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ||
                         errno == EAGAIN || errno == EINPROGRESS;
  close(fd);
  return connected;
}

bool TcpPortTakesConnections(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool connected = false;
  for (const addrinfo* a = found; a && !connected; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    connected = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    close(fd);
  }
  freeaddrinfo(found);
  return connected;
}

bool WaylandDisplayReachable() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name || !*name) return false;
  if (name[0] == '/') return UnixSocketTakesConnections(name);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  return UnixSocketTakesConnections(std::string(runtime) + "/" + name);
}

// DISPLAY is [host]:number[.screen]: no host, or "unix", is the local
// socket of that number; "localhost" or an address its TCP port. A form
// this cannot check (another host's name, a launchd path) is taken to be
// reachable, as it was before this check.
bool X11DisplayReachable() {
  const char* value = std::getenv("DISPLAY");
  if (!value || !*value) return false;
  const std::string display = value;
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return true;
  if (host.empty() || host == "unix") {
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return UnixSocketTakesConnections(socket) || UnixSocketTakesConnections("@" + socket);
  }
  if (host == "localhost" || host.find_first_not_of("0123456789.") == std::string::npos)
    return TcpPortTakesConnections(host, 6000 + std::atoi(number.c_str()));
  return true;
}

}  // namespace

std::optional<bool> ShowMessageBox(const std::string&, const std::string&, bool) {
  return std::nullopt;
}

bool SystemBeep() { return false; }

bool DesktopDisplayReachable() {
  // The display does not come or go while the program runs.
  static const bool reachable = WaylandDisplayReachable() || X11DisplayReachable();
  return reachable;
}

void WriteDiagnostic(const std::string& line) { WriteAllTo(STDERR_FILENO, line + "\n"); }

}  // namespace platform

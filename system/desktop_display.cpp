/*
 * Tells whether a window could be shown, by trying the sockets that the environment variables
 * name. Wayland is asked first, and X11 only when Wayland gives no connection. An unset or empty
 * variable counts as no display. The answer is worked out on the first call and kept for every
 * later one.
 */
#include "system/desktop_display.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/process_context.h"
#include "platform/sockets.h"

namespace {

using platform::EnvironmentVariable;

bool WaylandDisplayReachable() {
  const std::string name = EnvironmentVariable("WAYLAND_DISPLAY").value_or("");
  if (name.empty()) return false;
  if (name[0] == '/') return platform::LocalSocketTakesConnections(name);
  const std::string runtime = EnvironmentVariable("XDG_RUNTIME_DIR").value_or("");
  if (runtime.empty()) return false;
  return platform::LocalSocketTakesConnections(runtime + "/" + name);
}

// DISPLAY is [host]:number[.screen]: no host, or "unix", is the local
// socket of that number; "localhost" or an address its TCP port.
bool X11DisplayReachable() {
  const std::string display = EnvironmentVariable("DISPLAY").value_or("");
  if (display.empty()) return false;
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return true;
  if (host.empty() || host == "unix") {
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return platform::LocalSocketTakesConnections(socket) ||
           platform::LocalSocketTakesConnections("@" + socket);
  }
  if (host == "localhost" || host.find_first_not_of("0123456789.") == std::string::npos)
    return platform::TcpPortTakesConnections(host, 6000 + std::atoi(number.c_str()));
  return true;
}

}  // namespace

bool DesktopDisplayReachable() {
  // The display does not come or go while the program runs.
  static const bool reachable = WaylandDisplayReachable() || X11DisplayReachable();
  return reachable;
}

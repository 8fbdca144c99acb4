#include "system/desktop.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/process_context.h"
#include "platform/sockets.h"

namespace {

using platform::EnvironmentVariable;
using platform::ServerAnswer;

// How long a display server has to answer: a live one does in a few
// milliseconds, even on a loaded machine.
constexpr int kAnswerLimitMs = 1500;

// wl_display.sync (object 1, opcode 0, 12 bytes) with the new callback's id
// 2; the server answers with the callback's done event. Wayland's words are
// in the machine's own byte order.
std::string WaylandSyncRequest() {
  const std::uint32_t words[3] = {1, (12u << 16) | 0u, 2};
  std::string request(sizeof words, '\0');
  std::memcpy(&request[0], words, sizeof words);
  return request;
}

// An X11 connection setup, least significant byte first ("l"), protocol
// 11.0, no authorization: every server answers it, with its setup or with
// why it refuses.
constexpr char kX11SetupBytes[] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::string_view kX11Setup(kX11SetupBytes, sizeof kX11SetupBytes);

bool WaylandDisplayReachable() {
  const std::string name = EnvironmentVariable("WAYLAND_DISPLAY").value_or("");
  if (name.empty()) return false;
  std::string socket = name;
  if (name[0] != '/') {
    const std::string runtime = EnvironmentVariable("XDG_RUNTIME_DIR").value_or("");
    if (runtime.empty()) return false;
    socket = runtime + "/" + name;
  }
  return platform::AskLocalSocket(socket, WaylandSyncRequest(), kAnswerLimitMs) ==
         ServerAnswer::kAnswered;
}

// The display number of DISPLAY, all digits; nullopt when it is so large
// that its TCP port (6000 + number) would be no port.
std::optional<int> DisplayNumber(const std::string& digits) {
  constexpr int kLargest = 65535 - 6000;
  int number = 0;
  for (const char digit : digits) {
    number = number * 10 + (digit - '0');
    if (number > kLargest) return std::nullopt;
  }
  return number;
}

// DISPLAY is [host]:number[.screen]: no host, or "unix", is the local
// socket of that number; "localhost" or an address its TCP port.
bool X11DisplayReachable() {
  const std::string display = EnvironmentVariable("DISPLAY").value_or("");
  if (display.empty()) return false;
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  const std::string digits = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return true;
  const std::optional<int> number = DisplayNumber(digits);
  if (!number) return false;
  if (host.empty() || host == "unix") {
    // The server listens at the file and at the abstract name of the same
    // path; whichever takes the connection speaks for it.
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(*number);
    ServerAnswer answer = platform::AskLocalSocket(socket, kX11Setup, kAnswerLimitMs);
    if (answer == ServerAnswer::kNone)
      answer = platform::AskLocalSocket("@" + socket, kX11Setup, kAnswerLimitMs);
    return answer == ServerAnswer::kAnswered;
  }
  const int port = 6000 + *number;
  // localhost as its addresses: a lookup of the name may wait for a name
  // server where the hosts file lacks it.
  if (host == "localhost") {
    ServerAnswer answer = platform::AskTcpPort("127.0.0.1", port, kX11Setup, kAnswerLimitMs);
    if (answer == ServerAnswer::kNone)
      answer = platform::AskTcpPort("::1", port, kX11Setup, kAnswerLimitMs);
    return answer == ServerAnswer::kAnswered;
  }
  // Figures and dots that are no address ("1.2.3.4.5") are no display.
  if (host.find_first_not_of("0123456789.") == std::string::npos)
    return platform::AskTcpPort(host, port, kX11Setup, kAnswerLimitMs) == ServerAnswer::kAnswered;
  return true;
}

}  // namespace

bool DesktopDisplayReachable() {
  // The display does not come or go while the program runs.
  static const bool reachable = WaylandDisplayReachable() || X11DisplayReachable();
  return reachable;
}

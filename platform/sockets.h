#pragma once

// Whether a server answers: the one question the program asks of sockets,
// to tell whether a desktop's display server is there and alive before a
// desktop tool tries to open a window on it. A wedged server still has the
// system queue connections for it, so a connection alone proves nothing:
// the server must answer a request. No call waits beyond its time limit.

#include <string>
#include <string_view>

namespace platform {

// What came of a request sent to a server on a new connection.
enum class ServerAnswer {
  kNone,      // no connection, or one closed without a byte
  kSilent,    // a connection (or a full queue), but no byte within the limit
  kAnswered,  // at least one byte of a reply within the limit
};

// Connects to the local (Unix domain) socket at path, a leading "@" naming
// a Linux abstract socket, sends request and waits for the first byte of
// the reply, all within limit_ms. kNone where the system has no such
// sockets.
ServerAnswer AskLocalSocket(const std::string& path, std::string_view request, int limit_ms);

// The same over TCP to address's port. address is an IPv4 or IPv6 address
// in figures, never a name: a name server may take longer than any limit
// to answer, and no limit can be set on the lookup. kNone for a name.
ServerAnswer AskTcpPort(const std::string& address, int port, std::string_view request,
                        int limit_ms);

}  // namespace platform

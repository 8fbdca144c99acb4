#pragma once

// Whether a server listens: the one question the program asks of sockets,
// to tell whether a desktop's display server is there before a desktop tool
// tries to open a window on it. Neither call ever blocks for long.

#include <string>

namespace platform {

// Whether the local (Unix domain) socket at path takes a connection; a
// leading "@" names a Linux abstract socket. A server whose queue is full
// counts as there. False where the system has no such sockets.
bool LocalSocketTakesConnections(const std::string& path);

// Whether host's TCP port takes a connection. host is looked up without
// asking a name server only where it is an address or "localhost".
bool TcpPortTakesConnections(const std::string& host, int port);

}  // namespace platform

// Sockets on POSIX systems: non-blocking throughout, each wait bounded by
// the caller's deadline.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

#include "platform/sockets.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline, never negative.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Whether fd became ready for events before deadline.
bool AwaitReady(int fd, short events, Clock::time_point deadline) {
  while (true) {
    pollfd ready{fd, events, 0};
    const int got = poll(&ready, 1, MillisecondsLeft(deadline));
    if (got > 0) return true;
    if (got == 0 || errno != EINTR) return false;
  }
}

// Connects fd to address, sends request and waits for a byte back, all
// before deadline. A local socket whose queue is full refuses at once
// (EAGAIN): its server is there but does not take connections, so it is
// asked again until the deadline.
ServerAnswer Ask(int fd, const sockaddr* address, socklen_t length, std::string_view request,
                 Clock::time_point deadline) {
  while (connect(fd, address, length) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      if (MillisecondsLeft(deadline) == 0) return ServerAnswer::kSilent;
      // A server that takes connections again takes one within a few
      // scheduler ticks; looking more often would only spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    if (errno != EINPROGRESS) return ServerAnswer::kNone;
    if (!AwaitReady(fd, POLLOUT, deadline)) return ServerAnswer::kSilent;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
      return ServerAnswer::kNone;
    break;
  }
  // A request that cannot be sent whole may still have drawn a reply (a
  // server that answers before it reads), so the reply is waited for
  // either way.
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t put = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (put > 0) {
      sent += static_cast<std::size_t>(put);
    } else if (put < 0 &&
               (errno == EINTR || (errno == EAGAIN && AwaitReady(fd, POLLOUT, deadline)))) {
      continue;
    } else {
      break;
    }
  }
  while (AwaitReady(fd, POLLIN, deadline)) {
    char byte;
    const ssize_t got = recv(fd, &byte, 1, 0);
    if (got > 0) return ServerAnswer::kAnswered;
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) return ServerAnswer::kNone;
  }
  return ServerAnswer::kSilent;
}

}  // namespace

ServerAnswer AskLocalSocket(const std::string& path, std::string_view request, int limit_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof address.sun_path) return ServerAnswer::kNone;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  if (path[0] == '@') {
    address.sun_path[0] = '\0';
  } else {
    ++length;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return ServerAnswer::kNone;
  const ServerAnswer answer =
      Ask(fd, reinterpret_cast<const sockaddr*>(&address), length, request, deadline);
  close(fd);
  return answer;
}

ServerAnswer AskTcpPort(const std::string& address, int port, std::string_view request,
                        int limit_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
    return ServerAnswer::kNone;
  ServerAnswer answer = ServerAnswer::kNone;
  for (const addrinfo* a = found; a && answer == ServerAnswer::kNone; a = a->ai_next) {
    const int fd =
        socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    answer = Ask(fd, a->ai_addr, a->ai_addrlen, request, deadline);
    close(fd);
  }
  freeaddrinfo(found);
  return answer;
}

}  // namespace platform

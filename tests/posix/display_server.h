#pragma once

// A stand-in display server on a listening socket (local or TCP on the
// loopback address): it reads each connection's request, then answers it
// with a few bytes, never answers (the connection held open until the
// server goes), or closes the connection at once. A wedged X server or
// compositor is the silent one. And a TCP port whose queue is full, and a
// local X display that nothing serves.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace posix_test {

enum class DisplayReply { kAnswers, kSilent, kClosesAtOnce };

class DisplayServer {
 public:
  // At the local socket path; a leading "@" names an abstract socket.
  DisplayServer(const std::string& path, DisplayReply reply) : path_(path), reply_(reply) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    if (path[0] == '@') {
      address.sun_path[0] = '\0';
    } else {
      ++length;
    }
    Listen(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
  }
  // On a free TCP port of 127.0.0.1 at or above lowest_port (see Port()).
  DisplayServer(int lowest_port, DisplayReply reply) : reply_(reply) {
    for (int port = lowest_port; port < 65536 && fd_ < 0; ++port) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      try {
        Listen(AF_INET, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        port_ = port;
      } catch (const std::runtime_error&) {
      }
    }
    if (fd_ < 0) throw std::runtime_error("no free TCP port");
  }
  ~DisplayServer() {
    stop_ = true;
    thread_.join();
    for (const int connection : held_) close(connection);
    close(fd_);
    if (!path_.empty() && path_[0] != '@') unlink(path_.c_str());
  }
  DisplayServer(const DisplayServer&) = delete;
  DisplayServer& operator=(const DisplayServer&) = delete;

  int Port() const { return port_; }

 private:
  void Listen(int family, const sockaddr* address, socklen_t length) {
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (family == AF_INET) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (fd < 0 || bind(fd, address, length) != 0 || listen(fd, 16) != 0) {
      if (fd >= 0) close(fd);
      throw std::runtime_error("cannot listen");
    }
    fd_ = fd;
    thread_ = std::thread([this] { Serve(); });
  }

  void Serve() {
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0) continue;
      const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      if (reply_ == DisplayReply::kSilent) {
        held_.push_back(connection);
        continue;
      }
      if (reply_ == DisplayReply::kAnswers) {
        // The request first: a connection closed with unread bytes would
        // reach the client as a reset instead of the reply.
        pollfd request{connection, POLLIN, 0};
        char bytes[256];
        if (poll(&request, 1, 1000) > 0 && recv(connection, bytes, sizeof bytes, 0) > 0) {
          const char reply[8] = {1, 0, 11, 0, 0, 0, 0, 0};
          send(connection, reply, sizeof reply, MSG_NOSIGNAL);
          shutdown(connection, SHUT_WR);
          while (poll(&request, 1, 200) > 0 && recv(connection, bytes, sizeof bytes, 0) > 0) {
          }
        }
      }
      close(connection);
    }
  }

  std::string path_;
  int port_ = -1;
  DisplayReply reply_;
  int fd_ = -1;
  std::vector<int> held_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A TCP port of 127.0.0.1 that takes no more connections: listening with
// the shortest queue, which two connections never accepted fill, so that
// a further one is neither taken nor refused.
class FullQueuePort {
 public:
  FullQueuePort() {
    for (int port = 6100; port < 7000 && fd_ < 0; ++port) {
      sockaddr_in address = Loopback(port);
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
          listen(fd, 0) == 0) {
        fd_ = fd;
        port_ = port;
      } else {
        close(fd);
      }
    }
    if (fd_ < 0) throw std::runtime_error("no free TCP port");
    for (int i = 0; i < 2; ++i) {
      const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      sockaddr_in address = Loopback(port_);
      connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      clients_.push_back(client);
    }
    usleep(50000);  // the handshakes done
  }
  ~FullQueuePort() {
    for (const int client : clients_) close(client);
    close(fd_);
  }
  int Port() const { return port_; }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }
  int fd_ = -1;
  int port_ = -1;
  std::vector<int> clients_;
};

// A local X display (":<number>") that nothing serves, and that nothing
// can begin to serve while this object lives, whatever the machine runs:
// no socket file of that number is there, and the abstract name a server
// would listen at is bound here, never listening, so that a connection to
// it is refused. The numbers are far from those the other tests take.
class AbsentDisplay {
 public:
  AbsentDisplay() {
    constexpr int kFirst = 50100, kNumbers = 9000;  // 6000 + 59100 is still a port
    for (int tried = 0; tried < kNumbers && fd_ < 0; ++tried) {
      const int number = kFirst + (static_cast<int>(getpid()) + tried) % kNumbers;
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
      struct stat info;
      if (lstat(path.c_str(), &info) == 0) continue;
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, path.data(), path.size());
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        fd_ = fd;
        number_ = number;
      } else if (fd >= 0) {
        close(fd);
      }
    }
    if (fd_ < 0) throw std::runtime_error("no display number is free");
  }
  ~AbsentDisplay() { close(fd_); }
  AbsentDisplay(const AbsentDisplay&) = delete;
  AbsentDisplay& operator=(const AbsentDisplay&) = delete;

  // Its name for DISPLAY.
  std::string Name() const { return ":" + std::to_string(number_); }

 private:
  int fd_ = -1;
  int number_ = -1;
};

}  // namespace posix_test

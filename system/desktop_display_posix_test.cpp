// Whether a display answers, against stand-in display servers: each case in
// a child of its own, since the answer is kept for the whole process.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/desktop.h"
#include "tests/posix/display_server.h"
#include "tests/posix/failing_calls.h"
#include "tests/posix/scratch_folder.h"

namespace {

using posix_test::DisplayReply;
using posix_test::DisplayServer;

// What a child with only this display's variables set found, and how long
// it took. Where the tests can filter calls, a lookup of a name (which a
// name server may keep waiting past any limit) ends the child.
struct Found {
  bool reachable = false;
  std::chrono::milliseconds took{0};
};

Found FoundWith(const std::vector<std::pair<const char*, std::string>>& variables) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const auto& [name, value] : variables) setenv(name, value.c_str(), 1);
    posix_test::FailingCalls calls;
    calls.name_lookups_end_the_process = true;
    if (posix_test::CallsCanBeMadeToFail() && !posix_test::FailCalls(calls)) _exit(3);
    _exit(DesktopDisplayReachable() ? 0 : 1);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Found found;
  found.reachable = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  found.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "the child crashed: " << status;
  return found;
}

// A display number whose abstract X socket no other test uses.
int FreeDisplayNumber(int offset) { return 20000 + (getpid() % 10000) * 3 + offset; }

TEST(DesktopDisplay, OnlyAServerThatAnswersIsADisplay) {
  const std::string dir = posix_test::MakeScratchFolder("vidbinder-display");
  struct Case {
    const char* why;
    // Makes the server, if any, and gives the variables that name it.
    std::function<std::vector<std::pair<const char*, std::string>>(
        std::unique_ptr<DisplayServer>&, std::unique_ptr<posix_test::FullQueuePort>&)>
        arrange;
    bool reachable;
  } const cases[] = {
      {"Wayland, answers",
       [&](auto& server, auto&) {
         server = std::make_unique<DisplayServer>(dir + "wayland-1", DisplayReply::kAnswers);
         return std::vector<std::pair<const char*, std::string>>{{"XDG_RUNTIME_DIR", dir},
                                                                 {"WAYLAND_DISPLAY", "wayland-1"}};
       },
       true},
      {"Wayland by full path, answers",
       [&](auto& server, auto&) {
         server = std::make_unique<DisplayServer>(dir + "wayland-2", DisplayReply::kAnswers);
         return std::vector<std::pair<const char*, std::string>>{
             {"WAYLAND_DISPLAY", dir + "wayland-2"}};
       },
       true},
      {"Wayland, silent",
       [&](auto& server, auto&) {
         server = std::make_unique<DisplayServer>(dir + "wayland-3", DisplayReply::kSilent);
         return std::vector<std::pair<const char*, std::string>>{{"XDG_RUNTIME_DIR", dir},
                                                                 {"WAYLAND_DISPLAY", "wayland-3"}};
       },
       false},
      {"Wayland, closes at once",
       [&](auto& server, auto&) {
         server = std::make_unique<DisplayServer>(dir + "wayland-4", DisplayReply::kClosesAtOnce);
         return std::vector<std::pair<const char*, std::string>>{{"XDG_RUNTIME_DIR", dir},
                                                                 {"WAYLAND_DISPLAY", "wayland-4"}};
       },
       false},
      {"Wayland gone",
       [&](auto&, auto&) {
         return std::vector<std::pair<const char*, std::string>>{
             {"XDG_RUNTIME_DIR", dir}, {"WAYLAND_DISPLAY", "wayland-none"}};
       },
       false},
      {"local X, answers",
       [&](auto& server, auto&) {
         const int number = FreeDisplayNumber(0);
         server = std::make_unique<DisplayServer>("@/tmp/.X11-unix/X" + std::to_string(number),
                                                  DisplayReply::kAnswers);
         return std::vector<std::pair<const char*, std::string>>{
             {"DISPLAY", ":" + std::to_string(number) + ".0"}};
       },
       true},
      {"local X, silent",
       [&](auto& server, auto&) {
         const int number = FreeDisplayNumber(1);
         server = std::make_unique<DisplayServer>("@/tmp/.X11-unix/X" + std::to_string(number),
                                                  DisplayReply::kSilent);
         return std::vector<std::pair<const char*, std::string>>{
             {"DISPLAY", "unix:" + std::to_string(number)}};
       },
       false},
      {"X over TCP, answers",
       [&](auto& server, auto&) {
         server = std::make_unique<DisplayServer>(6100, DisplayReply::kAnswers);
         return std::vector<std::pair<const char*, std::string>>{
             {"DISPLAY", "localhost:" + std::to_string(server->Port() - 6000)}};
       },
       true},
      {"X over TCP, silent",
       [&](auto& server, auto&) {
         server = std::make_unique<DisplayServer>(6100, DisplayReply::kSilent);
         return std::vector<std::pair<const char*, std::string>>{
             {"DISPLAY", "127.0.0.1:" + std::to_string(server->Port() - 6000)}};
       },
       false},
      {"X over TCP, a full queue",
       [&](auto&, auto& port) {
         port = std::make_unique<posix_test::FullQueuePort>();
         return std::vector<std::pair<const char*, std::string>>{
             {"DISPLAY", "127.0.0.1:" + std::to_string(port->Port() - 6000)}};
       },
       false},
      // Figures and dots, but no address: a name to look up, which is no
      // display.
      {"X over TCP, five numbers",
       [&](auto&, auto&) {
         return std::vector<std::pair<const char*, std::string>>{{"DISPLAY", "1.2.3.4.5:0"}};
       },
       false},
      // 6000 plus the number must stay a port, and be computed without
      // overflow.
      {"display number beyond the ports",
       [&](auto&, auto&) {
         return std::vector<std::pair<const char*, std::string>>{{"DISPLAY", "localhost:59536"}};
       },
       false},
      {"display number beyond int",
       [&](auto&, auto&) {
         return std::vector<std::pair<const char*, std::string>>{
             {"DISPLAY", "localhost:2147483647"}};
       },
       false},
      {"a local display number of twenty digits",
       [&](auto&, auto&) {
         return std::vector<std::pair<const char*, std::string>>{
             {"DISPLAY", ":99999999999999999999"}};
       },
       false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<DisplayServer> server;
    std::unique_ptr<posix_test::FullQueuePort> full;
    const auto variables = c.arrange(server, full);
    const Found found = FoundWith(variables);
    EXPECT_EQ(found.reachable, c.reachable) << c.why;
    // A server that does not answer is given up on within the limit.
    EXPECT_LT(found.took, std::chrono::seconds(5)) << c.why;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

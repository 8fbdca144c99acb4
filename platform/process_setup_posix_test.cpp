// What the program puts right in its own process before it runs.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/process_context.h"

namespace {

// The disposition of a signal in this process.
void (*HandlerOf(int signal_number))(int) {
  struct sigaction action {};
  sigaction(signal_number, nullptr, &action);
  return action.sa_handler;
}

// Whether fd is open on /dev/null.
bool IsOnDevNull(int fd) {
  struct stat on_fd, null;
  return fstat(fd, &on_fd) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(on_fd.st_mode) &&
         on_fd.st_rdev == null.st_rdev;
}

TEST(PrepareProcess, PutsRightWhatTheStartingProcessLeft) {
  // In a child: it closes its standard descriptors and changes its signals.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGCHLD, SIG_IGN);  // would make every wait for a tool fail
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    close(0);
    close(1);
    close(2);
    platform::PrepareProcess();
    int failures = 0;
    for (int fd = 0; fd <= 2; ++fd)
      if (!IsOnDevNull(fd)) failures |= 1 << fd;
    if (HandlerOf(SIGCHLD) != SIG_DFL) failures |= 8;
    if (HandlerOf(SIGPIPE) != SIG_IGN) failures |= 16;
    if (HandlerOf(SIGXFSZ) != SIG_IGN) failures |= 32;
    const pid_t grandchild = fork();
    if (grandchild == 0) _exit(7);
    int status = 0;
    if (waitpid(grandchild, &status, 0) != grandchild || WEXITSTATUS(status) != 7) failures |= 64;
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: 1-4 fds 0-2, 8 SIGCHLD, 16 SIGPIPE, 32 SIGXFSZ, "
                                       "64 wait";
}

TEST(PrepareProcess, LeavesOpenDescriptorsAlone) {
  int before[3];
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat info;
    ASSERT_EQ(fstat(fd, &info), 0);
    before[fd] = static_cast<int>(info.st_ino);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::PrepareProcess();
    int failures = 0;
    for (int fd = 0; fd <= 2; ++fd) {
      struct stat info;
      if (fstat(fd, &info) != 0 || static_cast<int>(info.st_ino) != before[fd]) failures |= 1 << fd;
    }
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

// The temporary file being written, removed when the program is ended by
// a termination signal or crashes.
#include "platform/pending_file_posix.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace platform {
namespace {
// The pending file's name lives in storage; pending points at it while it
// is set. A handler interrupts the only thread, so it never sees storage
// change under it: pending is cleared before storage changes.
std::string storage;
std::atomic<const char*> pending{nullptr};

void RemoveAndEnd(int signal_number) {
  RemovePendingFile();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Once: SIGINT, SIGTERM and SIGHUP remove the pending file, then end the
// program as they would have. A signal the starting process made the
// program ignore stays ignored.
void CatchTerminationSignals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

void SetPendingFile(const std::string& path) {
  pending.store(nullptr);
  storage = path;
  if (path.empty()) return;
  CatchTerminationSignals();
  pending.store(storage.c_str());
}

void RemovePendingFile() {
  const char* path = pending.exchange(nullptr);
  if (path) unlink(path);
}

}  // namespace platform

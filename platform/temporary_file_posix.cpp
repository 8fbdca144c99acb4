// The temporary file on POSIX systems: a new file beside its target,
// without a name where the system allows (temporary_file_linux.cpp), else
// under one of the caller's temporary names, which is removed again however
// the program ends before the file takes the target's name.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/descriptor_posix.h"
#include "platform/files.h"
#include "platform/temporary_file_posix.h"
#include "text/text_ops.h"

namespace platform {
namespace {

void Report(SystemError* error, SystemError what) {
  if (error) *error = std::move(what);
}

// The folder part of path, up to and including its last "/"; "" for none.
std::string FolderOf(const std::string& path) {
  return path.substr(0, FolderLength(path, kPosixPaths.folder_ends));
}

// The signals whose default action ends the program, and which a handler
// can catch: all of them but the crashes (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT), whose handler is EndQuietlyOnCrash's. SIGPIPE and SIGXFSZ are
// here for a process that has not ignored them (PrepareProcess does, so
// that a write fails like any other).
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP, SIGXFSZ};
#ifdef __linux__
  // Linux ends a program by these too; other systems ignore some of them.
  signals.push_back(SIGIO);
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGEMT
  signals.push_back(SIGEMT);
#endif
#ifdef SIGRTMIN
  // The C library keeps some below SIGRTMIN for itself.
  for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) signals.push_back(real_time);
#endif
  return signals;
}

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : EndingSignals()) sigaddset(&set, signal_number);
  return set;
}

// The ending signals are held while a temporary name comes into being and
// is registered, so that none is left without its remover.
class HeldEndingSignals {
 public:
  HeldEndingSignals() {
    const sigset_t held = EndingSignalSet();
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~HeldEndingSignals() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  HeldEndingSignals(const HeldEndingSignals&) = delete;
  HeldEndingSignals& operator=(const HeldEndingSignals&) = delete;

 private:
  sigset_t saved_;
};

// The temporary name now in use lives in storage; pending points at it
// while it is set. A handler interrupts the only thread, so it never sees
// storage change under it: pending is cleared before storage changes.
std::string storage;
std::atomic<const char*> pending{nullptr};

void RemoveAndEnd(int signal_number) {
  RemovePendingTemporaryFile();
  // Raised again with its default action, it ends the program as it would
  // have, once this handler returns and unblocks it.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Once: each ending signal that would end the program now removes the
// pending file first. One that is ignored or has a handler of its own does
// not end the program, and is left alone; while the handler runs, the
// others wait, so that none ends the program before the file is gone.
void CatchEndingSignals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  struct sigaction action {};
  action.sa_handler = RemoveAndEnd;
  action.sa_mask = EndingSignalSet();
  for (const int signal_number : EndingSignals()) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

// At most one at a time; "" clears it.
void SetPendingFile(const std::string& path) {
  pending.store(nullptr);
  storage = path;
  if (path.empty()) return;
  CatchEndingSignals();
  pending.store(storage.c_str());
}

// How many names are tried before giving up: only names that are taken
// are tried again, and names no one can predict are rarely taken.
constexpr int kAttempts = 100;

// The next name for a temporary file in folder; "" when there is none.
std::string NextName(const std::string& folder, const TemporaryNames& names) {
  const std::string name = names();
  return name.empty() ? name : folder + name;
}

// A new file of one of names in folder, registered as the pending file; -1
// when none could be made.
int CreateNamedTemporary(const std::string& folder, const TemporaryNames& names, std::string& name,
                         SystemError* error) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const HeldEndingSignals held;
    name = NextName(folder, names);
    if (name.empty()) {
      Report(error, {0, "no name was left for a temporary file"});
      return -1;
    }
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      SetPendingFile(name);
      return fd;
    }
    if (errno != EEXIST) break;  // only a taken name is worth another try
  }
  Report(error, LastSystemError());
  name.clear();
  return -1;
}

// Whether a failed link means that the file system has no hard links.
bool HasNoHardLinks(int error) {
  return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS ||
         error == EMLINK;
}

// Syncs the folder of path, so that a new name in it is on the disk.
bool SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot
  close(fd);
  return synced;
}

}  // namespace

void RemovePendingTemporaryFile() {
  const char* path = pending.exchange(nullptr);
  if (path) unlink(path);
}

struct TemporaryFile::State {
  std::string target;
  TemporaryNames names;
  int fd = -1;
  std::string name;  // "" while the file has none
  bool placed = false;
};

TemporaryFile::TemporaryFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<TemporaryFile> TemporaryFile::CreateBeside(const std::string& target,
                                                           const FileFacts& like,
                                                           const TemporaryNames& names,
                                                           SystemError* error) {
  auto state = std::make_unique<State>();
  state->target = target;
  state->names = names;
  const std::string folder = FolderOf(target);
  state->fd = OpenUnnamedFile(folder);
  if (state->fd < 0) state->fd = CreateNamedTemporary(folder, names, state->name, error);
  if (state->fd < 0) return nullptr;
  if (like.kind == FileFacts::Kind::kFile) {
    // What the old file carried, where this process may set it: owner and
    // group (the superuser's new file would otherwise lock its owner out),
    // then the permissions, which a change of owner may clear. A file
    // system without them (vfat) keeps its own: nothing to fail for.
    if (fchown(state->fd, static_cast<uid_t>(like.owner), static_cast<gid_t>(like.group)) != 0)
      (void)!fchown(state->fd, static_cast<uid_t>(-1), static_cast<gid_t>(like.group));
    (void)!fchmod(state->fd, static_cast<mode_t>(like.permissions));
  }
  return std::unique_ptr<TemporaryFile>(new TemporaryFile(std::move(state)));
}

TemporaryFile::~TemporaryFile() {
  if (state_->fd >= 0) close(state_->fd);
  if (!state_->placed && !state_->name.empty()) {
    unlink(state_->name.c_str());
    SetPendingFile(std::string());
  }
}

bool TemporaryFile::Write(std::string_view bytes, SystemError* error) {
  if (WriteAllTo(state_->fd, bytes)) return true;
  Report(error, LastSystemError());
  return false;
}

bool TemporaryFile::Flush(SystemError* error) {
  if (fsync(state_->fd) == 0) return true;
  Report(error, LastSystemError());
  return false;
}

bool TemporaryFile::MoveIntoPlace(Placement placement, bool durable, SystemError* error) {
  State& s = *state_;
  const std::string folder = FolderOf(s.target);
  if (s.name.empty() && placement == Placement::kReplace && NameUnnamedFile(s.fd, s.target)) {
    // Nothing has the target's name (a video's first script): the complete
    // file takes it in one step, with no name of its own and no rename.
    s.placed = true;
  } else if (s.name.empty() && placement == Placement::kOnlyWhereNone) {
    // The complete file gets its first name, the target's; a taken one
    // stays as it is.
    if (!NameUnnamedFile(s.fd, s.target)) {
      Report(error, LastSystemError());
      return false;
    }
    s.placed = true;
  } else if (s.name.empty()) {
    // A name to rename from: rename replaces in one step, link never does.
    for (int attempt = 0; attempt < kAttempts && s.name.empty(); ++attempt) {
      const HeldEndingSignals held;
      const std::string name = NextName(folder, s.names);
      if (name.empty()) {
        errno = EAGAIN;
        break;
      }
      if (NameUnnamedFile(s.fd, name)) {
        s.name = name;
        SetPendingFile(name);
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (s.name.empty()) {
      Report(error, LastSystemError());
      return false;
    }
  }
  const int fd = s.fd;
  s.fd = -1;
  // A delayed write error shows only here.
  if (close(fd) != 0) {
    Report(error, LastSystemError());
    if (s.placed) unlink(s.target.c_str());
    s.placed = false;
    return false;
  }
  if (!s.placed) {
    bool placed = false;
    if (placement == Placement::kReplace) {
      placed = rename(s.name.c_str(), s.target.c_str()) == 0;
    } else if (link(s.name.c_str(), s.target.c_str()) == 0) {
      placed = true;
      unlink(s.name.c_str());
    } else if (HasNoHardLinks(errno)) {
      // A file system without hard links (vfat): a rename that does not
      // replace, else a rename where nothing has the name now.
      placed = RenameWithoutReplacing(s.name, s.target);
      if (!placed && (errno == ENOSYS || errno == EINVAL || errno == ENOTSUP)) {
        struct stat info;
        if (lstat(s.target.c_str(), &info) == 0) {
          errno = EEXIST;
        } else {
          placed = rename(s.name.c_str(), s.target.c_str()) == 0;
        }
      }
    }
    if (!placed) {
      Report(error, LastSystemError());
      return false;  // the destructor removes the temporary name
    }
    s.placed = true;
    SetPendingFile(std::string());
  }
  if (durable && !SyncFolderOf(s.target)) {
    Report(error, LastSystemError());
    return false;  // the file has its name; only its durability is in doubt
  }
  return true;
}

}  // namespace platform

// The temporary file on POSIX systems: a new file beside its target,
// without a name until it is complete where the system allows (Linux's
// O_TMPFILE), else under one of the caller's temporary names, which is
// removed again however the program ends before the file takes the
// target's name.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/descriptor_posix.h"
#include "platform/temporary_file.h"
#include "text/text_ops.h"

namespace platform {
namespace {

// What the system offers for files without a name. A build that defines
// PLATFORM_NAMED_TEMPORARIES_ONLY takes the other way, so that Linux tests
// it too; there each call fails with ENOTSUP or ENOSYS.
#if defined(O_TMPFILE) && !defined(PLATFORM_NAMED_TEMPORARIES_ONLY)

// A new file without a name in folder ("" for the current one), open for
// writing; -1 (errno) where there is none: not every file system has
// O_TMPFILE (EOPNOTSUPP, EISDIR on old kernels).
int OpenUnnamedFile(const std::string& folder) {
  return open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Gives the file of fd, made by OpenUnnamedFile, the name path, only where
// nothing has that name (EEXIST otherwise). AT_EMPTY_PATH would need a
// capability; the descriptor's entry in /proc names the same file without
// one.
bool NameUnnamedFile(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Renames from to to only where nothing has the name to (EEXIST
// otherwise); ENOSYS or EINVAL where the file system cannot promise it.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
#else
  return syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u) == 0;
#endif
}

#else

int OpenUnnamedFile(const std::string&) {
  errno = ENOTSUP;
  return -1;
}

bool NameUnnamedFile(int, const std::string&) {
  errno = ENOTSUP;
  return false;
}

bool RenameWithoutReplacing(const std::string&, const std::string&) {
  errno = ENOSYS;
  return false;
}

#endif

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
  TemporaryFile::RemovePending();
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
  const std::optional<std::string> name = names();
  return name ? folder + *name : std::string();
}

const SystemError kNoNameLeft{0, "kein freier Name für eine Zwischendatei"};

// A new file of one of names in folder, registered as the pending file, or
// why none could be made.
Result<int> CreateNamedTemporary(const std::string& target, const std::string& folder,
                                 const TemporaryNames& names, std::string& name) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const HeldEndingSignals held;
    name = NextName(folder, names);
    if (name.empty()) return Failure{"create a temporary file for", target, kNoNameLeft};
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      SetPendingFile(name);
      return fd;
    }
    if (errno != EEXIST) break;  // only a taken name is worth another try
  }
  const SystemError why = LastSystemError();
  name.clear();
  return Failure{"create a temporary file for", target, why};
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

void TemporaryFile::RemovePending() {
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

Result<std::unique_ptr<TemporaryFile>> TemporaryFile::CreateBeside(const std::string& target,
                                                                   const FileFacts& like,
                                                                   const TemporaryNames& names) {
  auto state = std::make_unique<State>();
  state->target = target;
  state->names = names;
  const std::string folder = FolderOf(target);
  state->fd = OpenUnnamedFile(folder);
  if (state->fd < 0) {
    Result<int> named = CreateNamedTemporary(target, folder, names, state->name);
    if (!named) return named.failure();
    state->fd = *named;
  }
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

Result<void> TemporaryFile::Write(std::string_view bytes) {
  if (WriteAllTo(state_->fd, bytes)) return {};
  return Failure{"write", state_->target, LastSystemError()};
}

Result<void> TemporaryFile::Flush() {
  if (fsync(state_->fd) == 0) return {};
  return Failure{"flush", state_->target, LastSystemError()};
}

Result<void> TemporaryFile::MoveIntoPlace(Placement placement, Durability durability) {
  State& s = *state_;
  const auto failed = [&s] { return Failure{"put in place", s.target, LastSystemError()}; };
  const std::string folder = FolderOf(s.target);
  if (s.name.empty() && placement == Placement::kReplace && NameUnnamedFile(s.fd, s.target)) {
    // Nothing has the target's name (a video's first script): the complete
    // file takes it in one step, with no name of its own and no rename.
    s.placed = true;
  } else if (s.name.empty() && placement == Placement::kOnlyWhereNone) {
    // The complete file gets its first name, the target's; a taken one
    // stays as it is.
    if (!NameUnnamedFile(s.fd, s.target)) return failed();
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
    if (s.name.empty()) return failed();
  }
  const int fd = s.fd;
  s.fd = -1;
  // A delayed write error shows only here.
  if (close(fd) != 0) {
    const Failure failure = failed();
    if (s.placed) unlink(s.target.c_str());
    s.placed = false;
    return failure;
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
    if (!placed) return failed();  // the destructor removes the temporary name
    s.placed = true;
    SetPendingFile(std::string());
  }
  // The file has its name; where the sync fails only its durability is in
  // doubt.
  if (durability == Durability::kOnTheDisk && !SyncFolderOf(s.target)) return failed();
  return {};
}

}  // namespace platform

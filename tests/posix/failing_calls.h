#pragma once

// A process in which some system calls fail as they do on file systems
// that lack what they ask for: a seccomp filter where the system has one
// the tests can write (Linux on x86-64; CMake picks the side).

namespace posix_test {

struct FailingCalls {
  // chmod, chown and their kin fail with ENOSYS, as on a file system
  // without permission bits or owners (vfat, a network share).
  bool permissions = false;
  // An open with O_TMPFILE fails with EOPNOTSUPP, as on a file system that
  // cannot make a file without a name.
  bool unnamed_files = false;
  // A datagram socket, which a lookup of a host's name opens to ask a name
  // server, ends the process with SIGSYS: a name server may keep a lookup
  // waiting far beyond any limit the program sets.
  bool name_lookups_end_the_process = false;
};

// Whether FailCalls can work here.
bool CallsCanBeMadeToFail();

// Installs the filter in this process and all it starts; false when it
// could not. Makes no allocation, so a child may call it between fork and
// exec.
bool FailCalls(const FailingCalls& calls);

}  // namespace posix_test

// Failing calls on Linux for x86-64: a seccomp filter over the system
// call numbers of that architecture.
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include "tests/posix/failing_calls.h"

namespace posix_test {

// fchmodat2, which Linux 6.6 added, by its number on x86-64: older headers
// do not name it.
constexpr unsigned kFchmodat2 = 452;

bool CallsCanBeMadeToFail() { return true; }

bool FailCalls(const FailingCalls& calls) {
  static constexpr unsigned kPermissionCalls[] = {
      SYS_chmod,  SYS_fchmod, SYS_fchmodat, SYS_chown,
      SYS_fchown, SYS_lchown, SYS_fchownat, kFchmodat2,
  };
  constexpr unsigned kUnnamedFlag = 020000000;             // what O_TMPFILE adds to O_DIRECTORY
  constexpr unsigned kLow = offsetof(seccomp_data, args);  // the low half of argument 0
  sock_filter filter[64];
  unsigned at = 0;
  auto put = [&filter, &at](sock_filter instruction) { filter[at++] = instruction; };
  // Another architecture's calls (a 32-bit one) would have other numbers:
  // such a call ends the process rather than pass unchecked.
  put(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
  put(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  const sock_filter load_number = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
  const sock_filter allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  if (calls.permissions) {
    // Each match jumps over the matches after it and the "next" to the
    // "fail"; the "next" skips the "fail".
    constexpr unsigned kCount = sizeof kPermissionCalls / sizeof kPermissionCalls[0];
    put(load_number);
    for (unsigned i = 0; i < kCount; ++i)
      put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kPermissionCalls[i],
                   static_cast<unsigned char>(kCount - i), 0));
    put(BPF_JUMP(BPF_JMP | BPF_JA, 1, 0, 0));
    put(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)));
  }
  if (calls.unnamed_files) {
    // open(path, flags) and openat(dir, path, flags): the flags' low half.
    put(load_number);
    put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_open, 0, 3));
    put(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kLow + 8 * 1));
    put(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamedFlag, 5, 0));
    put(allow);
    put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 4));
    put(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kLow + 8 * 2));
    put(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamedFlag, 1, 0));
    put(BPF_JUMP(BPF_JMP | BPF_JA, 1, 0, 0));
    put(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)));
  }
  if (calls.name_lookups_end_the_process) {
    // socket(family, type, protocol): the type without its flags.
    put(load_number);
    put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 4));
    put(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kLow + 8 * 1));
    put(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0xF));
    put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SOCK_DGRAM, 0, 1));
    put(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  }
  put(allow);
  const sock_fprog program{static_cast<unsigned short>(at), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace posix_test

#pragma once

// A process in which some system calls fail as they do on file systems
// that lack what they ask for: a seccomp filter, on Linux for x86-64 only.

#if defined(__linux__) && defined(__x86_64__)
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

namespace posix_test {

// Whether FailCalls can work here.
constexpr bool kCallsCanBeMadeToFail =
#if defined(__linux__) && defined(__x86_64__)
    true;
#else
    false;
#endif

struct FailingCalls {
  // chmod, chown and their kin fail with ENOSYS, as on a file system
  // without permission bits or owners (vfat, a network share).
  bool permissions = false;
  // An open with O_TMPFILE fails with EOPNOTSUPP, as on a file system that
  // cannot make a file without a name.
  bool unnamed_files = false;
};

// Installs the filter in this process and all it starts; false when it
// could not. Makes no allocation, so a child may call it between fork and
// exec.
inline bool FailCalls(const FailingCalls& calls) {
#if defined(__linux__) && defined(__x86_64__)
  static constexpr unsigned kPermissionCalls[] = {
      SYS_chmod,     SYS_fchmod, SYS_fchmodat, SYS_chown, SYS_fchown, SYS_lchown, SYS_fchownat,
#ifdef SYS_fchmodat2
      SYS_fchmodat2,
#endif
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
  put(allow);
  const sock_fprog program{static_cast<unsigned short>(at), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  (void)calls;
  return false;
#endif
}

}  // namespace posix_test

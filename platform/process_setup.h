#pragma once

// What the program does to its own process first thing in main.

namespace platform {

// Puts right what the starting process may have handed down that would
// break a run. POSIX: SIGCHLD back to its default, so that a child can be
// waited for; SIGPIPE and SIGXFSZ ignored, so that a closed pipe or a file
// size limit makes a write fail instead of ending the program; descriptors
// 0 to 2 opened on /dev/null where they are closed, so that no file opened
// later takes their numbers. Windows: nothing needs it.
void PrepareProcess();

// Makes a crash (an access violation, an illegal instruction, abort) end
// the program at once with exit code 0 after on_crash, which is called at
// most once and must be safe in a signal handler. No system report is
// shown. A temporary file being written is removed first.
void EndQuietlyOnCrash(void (*on_crash)());

}  // namespace platform

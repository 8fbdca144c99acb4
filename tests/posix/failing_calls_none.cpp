// Where the tests have no seccomp filter of their own, no call can be made
// to fail: the rows that need it skip.
#include "tests/posix/failing_calls.h"

namespace posix_test {

bool CallsCanBeMadeToFail() { return false; }

bool FailCalls(const FailingCalls&) { return false; }

}  // namespace posix_test

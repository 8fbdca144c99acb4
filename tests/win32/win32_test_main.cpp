// The Windows tests' main. Started by one of its own tests with a child
// role in its environment (win32_test::kChildRoleVariable), the program
// plays that child instead; the test files add the roles they start
// (win32_test::AddChildRole).
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "tests/win32/test_support.h"

int main(int argc, char** argv) {
  char role[32 * 1024];
  const DWORD length = GetEnvironmentVariableA(win32_test::kChildRoleVariable, role, sizeof role);
  if (length > 0 && length < sizeof role) {
    const std::optional<int> exit_code = win32_test::PlayChildRole(role);
    if (exit_code) return *exit_code;
    std::fprintf(stderr, "no child role %s\n", role);
    return 99;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

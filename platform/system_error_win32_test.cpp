// The system's words for Win32 errors.
#include "platform/system_error.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using platform::SystemError;

TEST(Win32SystemErrors, DescribedInTheSystemsWordsWithoutTheEndOfTheSentence) {
  SetLastError(ERROR_SHARING_VIOLATION);
  EXPECT_EQ(platform::LastSystemError().code, ERROR_SHARING_VIOLATION);
  for (const long code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION}) {
    const std::string words = platform::DescribeSystemError({code, "unused"});
    ASSERT_FALSE(words.empty()) << code;
    EXPECT_EQ(std::string(". ").find(words.back()), std::string::npos) << words;
    EXPECT_EQ(words.find_first_of("\r\n"), words.npos) << words;
    EXPECT_NE(words, "unused");
  }
  const struct {
    SystemError error;
    std::string words;
  } cases[] = {
      {{0, "it is read-only"}, "it is read-only"},
      {{0, {}}, ""},
      {{0x2000ABCD, {}}, "error 536914893"},  // a code the system has no words for
  };
  for (const auto& c : cases) EXPECT_EQ(platform::DescribeSystemError(c.error), c.words);
}

}  // namespace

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
    long code;
    const char* reason;
    const char* words;
  } cases[] = {
      {0, "sie ist schreibgeschützt", "sie ist schreibgeschützt"},
      {0, "", ""},
      {0x2000ABCD, "", "Fehler 536914893"},  // a code the system has no words for
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::DescribeSystemError({c.code, c.reason}), c.words) << c.code;
}

// Words with a place for a name ("%1 is not a valid Win32 application")
// never show it raw: the file concerned fills it, or "die Datei".
TEST(Win32SystemErrors, WordsWithAPlaceForANameAreFilled) {
  for (const long code : {ERROR_BAD_EXE_FORMAT, ERROR_INVALID_ORDINAL, ERROR_EXE_MARKED_INVALID}) {
    const std::string filled = platform::DescribeSystemError({code, {}}, "C:\\t\\DGIndex.exe");
    EXPECT_EQ(filled.find('%'), std::string::npos) << filled;
    EXPECT_NE(filled.find("C:\\t\\DGIndex.exe"), std::string::npos) << filled;
    const std::string unnamed = platform::DescribeSystemError({code, {}});
    EXPECT_EQ(unnamed.find('%'), std::string::npos) << unnamed;
    EXPECT_NE(unnamed.find("die Datei"), std::string::npos) << unnamed;
  }
  // A name beyond the code page comes back as it was given, in UTF-8.
  const std::string exact =
      platform::DescribeSystemError({ERROR_BAD_EXE_FORMAT, {}}, "F\xC5\x91.exe");
  EXPECT_NE(exact.find("F\xC5\x91.exe"), std::string::npos) << exact;
}

}  // namespace

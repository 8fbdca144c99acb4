#include "text/program_location.h"

#include <gtest/gtest.h>

#include "tests/text_fixtures.h"

namespace {

TEST(LocateProgram, SplitsAfterTheLastSeparatorOnly) {
  struct Case {
    const char* path;
    PathSyntax syntax;
    const char* dir;
    const char* file_name;
  } cases[] = {
      {"C:\\Tools\\Vidbinder.exe", kWindowsPaths, "C:\\Tools\\", "Vidbinder.exe"},
      {"Z:\\my tools\\V.exe", kWindowsPaths, "Z:\\my tools\\", "V.exe"},
      {"C:/Tools/V.exe", kWindowsPaths, "", "C:/Tools/V.exe"},  // only the backslash counts
      {"C:V.exe", kWindowsPaths, "", "C:V.exe"},
      {"", kWindowsPaths, "", ""},
      {"/opt/vb/vidbinder", kPosixPaths, "/opt/vb/", "vidbinder"},
  };
  for (const Case& c : cases) {
    const ProgramLocation location = LocateProgram(c.path, c.syntax);
    EXPECT_EQ(location.dir, c.dir) << c.path;
    EXPECT_EQ(location.file_name, c.file_name) << c.path;
  }
}

// Under code page 932 the character 0x95 0x5C ends in the backslash byte;
// a program or folder named with it must not be cut inside it.
TEST(LocateProgram, ABackslashByteInsideADoubleByteCharacterDoesNotSplit) {
  const LeadBytes sjis = ShiftJisLeadBytes();
  struct Case {
    const char* path;
    const char* dir;
    const char* file_name;
  } cases[] = {
      {"C:\\Tools\\\x95\\.exe", "C:\\Tools\\", "\x95\\.exe"},
      {"C:\\\x95\\\x95\\\\V.exe", "C:\\\x95\\\x95\\\\", "V.exe"},
      // A lead byte before the folder's own backslash: the pair 0x81 0x81
      // is one character, so the backslash after it still counts.
      {"C:\\\x81\x81\\V.exe", "C:\\\x81\x81\\", "V.exe"},
      {"\x95\\.exe", "", "\x95\\.exe"},
      // A lead byte as the very last byte stands alone.
      {"C:\\T\\V\x95", "C:\\T\\", "V\x95"},
  };
  for (const Case& c : cases) {
    const ProgramLocation location = LocateProgram(c.path, kWindowsPaths, sjis);
    EXPECT_EQ(location.dir, c.dir) << c.path;
    EXPECT_EQ(location.file_name, c.file_name) << c.path;
  }
  // Without lead bytes every backslash byte counts.
  EXPECT_EQ(LocateProgram("C:\\Tools\\\x95\\.exe", kWindowsPaths).file_name, ".exe");
}

// On POSIX a "/" is never part of a character, whatever the locale: a folder
// whose name ends in a byte that is a lead byte of the locale (Latin-1 "é"
// under GBK or Shift JIS) keeps its "/", so the program does not take its
// parent's tools.
TEST(LocateProgram, APosixSlashEndsAFolderAfterALeadByte) {
  LeadBytes gbk;
  gbk.AddRange(0x81, 0xFE);
  for (const LeadBytes& lead : {gbk, ShiftJisLeadBytes()}) {
    const ProgramLocation location = LocateProgram("/home/u/Caf\xE9/vidbinder", kPosixPaths, lead);
    EXPECT_EQ(location.dir, "/home/u/Caf\xE9/");
    EXPECT_EQ(location.file_name, "vidbinder");
  }
}

}  // namespace

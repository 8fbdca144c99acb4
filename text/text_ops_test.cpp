#include "text/text_ops.h"

#include <gtest/gtest.h>

#include "tests/text_fixtures.h"

namespace {

struct FillCase {
  const char* text;
  const char* value;
  const char* expected;
};

TEST(FillPlaceholder, ReplacesLeftToRightWithoutRescanning) {
  const FillCase cases[] = {
      {"%1", "V", "V"},
      {"%%1", "V", "%V"},
      {"%11", "V", "V1"},
      {"%1%1", "V", "VV"},
      {"-i \"%1\" -o \"%1.dga\"", "C:\\v\\a.mkv", "-i \"C:\\v\\a.mkv\" -o \"C:\\v\\a.mkv.dga\""},
      {"no placeholder", "V", "no placeholder"},
      {"%", "V", "%"},
      {"", "V", ""},
      {"%1", "x%1y", "x%1y"},  // the inserted value is never searched
      {"%1", "", ""},
  };
  for (const FillCase& c : cases) EXPECT_EQ(FillPlaceholder(c.text, c.value), c.expected) << c.text;
}

TEST(FillPlaceholder, StopsSearchingAtTheFirstNul) {
  const std::string text("%1\0%1", 5);
  EXPECT_EQ(FillPlaceholder(text, "V"), std::string("V\0%1", 4));
}

TEST(FillPlaceholder, PercentAsSecondHalfOfADoubleByteCharacterIsNotAPlaceholder) {
  const LeadBytes sjis = ShiftJisLeadBytes();
  // 0x81 0x25 is one character whose second byte is "%".
  EXPECT_EQ(FillPlaceholder("\x81%1", "V", sjis), "\x81%1");
  // Two lead bytes make one character, so the "%" after them is free.
  EXPECT_EQ(FillPlaceholder("\x81\x81%1", "V", sjis), "\x81\x81V");
  EXPECT_EQ(FillPlaceholder("\x81\x81\x81%1", "V", sjis), "\x81\x81\x81%1");
  // Without the code page every "%1" counts.
  EXPECT_EQ(FillPlaceholder("\x81%1", "V"), "\x81V");
}

struct ExtensionCase {
  const char* path;
  const char* extension;
  const char* without;
};

TEST(ExtensionOf, WindowsPaths) {
  const ExtensionCase cases[] = {
      {"C:\\v\\clip.avs", ".avs", "C:\\v\\clip"},
      {"clip.tar.AVS", ".AVS", "clip.tar"},
      {"C:\\v.d\\clip", "", "C:\\v.d\\clip"},
      {"clip.", ".", "clip"},
      {"C:clip.avs", ".avs", "C:clip"},
      {"C:/v.d/clip", ".d/clip", "C:/v"},
      {"a.b:c", "", "a.b:c"},
      {"", "", ""},
      {"Vidbinder.exe", ".exe", "Vidbinder"},
  };
  for (const ExtensionCase& c : cases) {
    EXPECT_EQ(ExtensionOf(c.path, kWindowsPaths), c.extension) << c.path;
    EXPECT_EQ(WithoutExtension(c.path, kWindowsPaths), c.without) << c.path;
  }
}

TEST(ExtensionOf, PosixPaths) {
  const ExtensionCase cases[] = {
      {"/v/clip.avs", ".avs", "/v/clip"}, {"/v.d/clip", "", "/v.d/clip"}, {"a.b:c", ".b:c", "a"},
      {"dir\\x.y\\z", ".y\\z", "dir\\x"}, {"vidbinder", "", "vidbinder"},
  };
  for (const ExtensionCase& c : cases) {
    EXPECT_EQ(ExtensionOf(c.path, kPosixPaths), c.extension) << c.path;
    EXPECT_EQ(WithoutExtension(c.path, kPosixPaths), c.without) << c.path;
  }
}

TEST(ExtensionOf, SecondHalfOfADoubleByteCharacterIsPassedOver) {
  const LeadBytes sjis = ShiftJisLeadBytes();
  // 0x95 0x5C is one character whose second byte is the backslash.
  EXPECT_EQ(ExtensionOf("a.b\x95\\", kWindowsPaths, sjis), ".b\x95\\");
  EXPECT_EQ(WithoutExtension("a.b\x95\\", kWindowsPaths, sjis), "a");
  EXPECT_EQ(ExtensionOf("a.b\x95\\", kWindowsPaths), "");
  // 0x81 0x2E: a "." as second half is no extension dot either.
  EXPECT_EQ(ExtensionOf("ab\x81.x", kWindowsPaths, sjis), "");
}

TEST(EqualsIgnoringAsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(EqualsIgnoringAsciiCase(".avs", ".AvS"));
  EXPECT_TRUE(EqualsIgnoringAsciiCase("", ""));
  EXPECT_FALSE(EqualsIgnoringAsciiCase(".avs", ".avs "));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xe4", "\xc4"));  // Latin-1 a/A umlaut
  EXPECT_FALSE(EqualsIgnoringAsciiCase("[", "{"));        // differ by 0x20, not letters
  EXPECT_EQ(AsciiLower("Cannot OPEN \xC4I[@]"), "cannot open \xC4i[@]");
}

TEST(FolderLength, EndsAfterTheLastSeparatorThatIsNoSecondHalf) {
  const LeadBytes sjis = ShiftJisLeadBytes();
  const LeadBytes none;
  // "C:clip.avs" lies in the drive's current folder "C:" where ":" counts;
  // 0x95 0x5C is one character of code page 932.
  struct Case {
    const char* path;
    const char* separators;
    const LeadBytes& lead;
    std::size_t length;
  } cases[] = {
      {"C:\\v\\clip.avs", "\\/:", none, 5},
      {"C:clip.avs", "\\/:", none, 2},
      {"C:clip.avs", "\\", none, 0},
      {"v/a\\b", "/", none, 2},
      {"", "/", none, 0},
      {"C:\\\x95\\.avs", "\\", sjis, 3},
      {"C:\\\x95\\.avs", "\\", none, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FolderLength(c.path, c.separators, c.lead), c.length) << c.path;
}

}  // namespace

namespace {

TEST(ExitCodeList, TheFormsAUserOrTheLogWritesAndNothingElse) {
  using Codes = std::optional<std::vector<std::int32_t>>;
  using List = std::vector<std::int32_t>;
  struct Case {
    const char* list;
    Codes codes;
  } cases[] = {
      {"0", List{0}},
      {" 0, 1 ,3", List{0, 1, 3}},
      {"-1,+2", List{-1, 2}},
      {"2147483647,-2147483648", List{INT32_MAX, INT32_MIN}},
      {"-1073741819", List{-1073741819}},
      // Other separators, and one after the last code.
      {"0;2", List{0, 2}},
      {"0 2", List{0, 2}},
      {"0\t 2 ; 3", List{0, 2, 3}},
      {"0 -2", List{0, -2}},
      {"0,", List{0}},
      {"0, 2, ", List{0, 2}},
      {"1;", List{1}},
      // The log's hex form, read as the signed code it spells.
      {"0x0", List{0}},
      {"0x00000000", List{0}},
      {"0X1a", List{26}},
      {"0xC0000005", List{-1073741819}},
      {"0xFFFFFFFF", List{-1}},
      {"0x0000000000000001", List{1}},
      {"0, 0x80000000", List{0, INT32_MIN}},
      // Nothing listed.
      {"", List{}},
      {" \t ", List{}},
      // No list: nothing widens what succeeds.
      {",", std::nullopt},
      {",0", std::nullopt},
      {"0,,1", std::nullopt},
      {"0, ;1", std::nullopt},
      {"0,;", std::nullopt},
      {"O", std::nullopt},
      {"zero", std::nullopt},
      {"1-2", std::nullopt},
      {"0x", std::nullopt},
      {"0x1G", std::nullopt},
      {"-0x1", std::nullopt},
      {"0x100000000", std::nullopt},
      {"4294967296", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"0.5", std::nullopt},
      {"+", std::nullopt},
      {"0\r", std::nullopt},
      {"1 2 x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ExitCodeList(c.list), c.codes) << c.list;
}

// Windows: a drive, a colon and a separator, or two separators first;
// POSIX: a separator first.
TEST(IsFullPath, ADriveAndASeparatorOrTwoSeparatorsOnWindowsASlashOnPosix) {
  const struct {
    std::string path;
    bool full;
  } cases[] = {
      {"C:\\v\\clip.mkv", true},
      {"c:/v/clip.mkv", true},
      {"\\\\server\\share\\a", true},
      {"//server/share/a", true},
      {"\\/server/share/a", true},
      {"\\\\?\\C:\\a", true},
      {"\\\\.\\C:\\a", true},
      // From the current drive's root, from a drive's current folder, or
      // from the current folder: not full.
      {"\\v\\clip.mkv", false},
      {"/v/clip.mkv", false},
      {"C:clip.mkv", false},
      {"C:", false},
      {"C:\\", true},
      {"clip.mkv", false},
      {".\\clip.mkv", false},
      {"1:\\clip.mkv", false},
      {"\x95\\\\clip.mkv", false},  // a double-byte character first, not a share
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFullPath(c.path, kWindowsPaths), c.full) << c.path;
  for (const char* full : {"/v/clip.mkv", "//v", "/"}) EXPECT_TRUE(IsFullPath(full, kPosixPaths));
  for (const char* relative : {"clip.mkv", "C:/v", "\\\\server\\share", "./a", ""})
    EXPECT_FALSE(IsFullPath(relative, kPosixPaths)) << relative;
}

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

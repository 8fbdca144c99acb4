#include "system/temporary_name.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/text_fixtures.h"

namespace {

// A temporary name is no longer than its target's, so that it fits wherever
// the target's path fits, counted in characters as Windows limits paths;
// short names still leave room for chance.
TEST(TemporaryFileName, AsLongAsTheTargetsNameWithinBoundsAndUnpredictable) {
  TextRules posix = WindowsLikeRules();
  posix.paths = kPosixPaths;
  TextRules sjis = WindowsLikeRules();
  sjis.lead_bytes = ShiftJisLeadBytes();
  struct Case {
    const char* target;
    const TextRules& rules;
    std::size_t length;
    char prefix;
  } cases[] = {
      {"C:\\v\\a", WindowsLikeRules(), 5, '~'},
      {"C:\\v\\clip.avs", WindowsLikeRules(), 8, '~'},
      {"C:\\v\\a very long name of a clip.mkv.avs", WindowsLikeRules(), 12, '~'},
      // The name after the last "\\", "/" or drive colon, where the file
      // goes: no longer than the name it replaces there.
      {"C:\\v\\sub/clip.avs", WindowsLikeRules(), 8, '~'},
      {"C:clip.avs", WindowsLikeRules(), 8, '~'},
      {"/v/clip.mkv.avs", posix, 12, '.'},
      {"/v/ab.avs", posix, 6, '.'},
      // Two characters of two bytes each, then ".avs": six characters.
      {"C:\\v\\\x95\x5C\x95\x5C.avs", sjis, 6, '~'},
  };
  for (const Case& c : cases) {
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
      const std::string name = TemporaryFileName(c.target, c.rules);
      ASSERT_EQ(name.size(), c.length) << c.target;
      EXPECT_EQ(name[0], c.prefix) << c.target;
      EXPECT_EQ(name.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz", 1),
                std::string::npos)
          << name;
      names.insert(name);
    }
    EXPECT_GT(names.size(), 15u) << "names no one can predict differ: " << c.target;
  }
}

}  // namespace

// The safe write's temporary name, and reading a text, on fakes.
#include "system/file_system.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/fakes.h"
#include "tests/text_fixtures.h"

namespace {

// A file that says it is huge (a sparse file of gigabytes) but whose text
// ends at an early NUL.
class HugeSparseReader : public FileReader {
 public:
  platform::Result<void> Read(const BytesSink& put) override {
    (void)(put("makeAVIS\r\nA(%1)\r\n") && put(std::string_view("\0\0\0\0", 4)) &&
           put(std::string(1 << 20, '\0')));
    return {};
  }
  std::optional<std::uint64_t> Size() override { return std::uint64_t{64} << 30; }
};

class HugeSparseFileSystem : public MemoryFileSystem {
 public:
  platform::Result<std::unique_ptr<FileReader>> OpenForReading(const std::string&) override {
    return std::unique_ptr<FileReader>(std::make_unique<HugeSparseReader>());
  }
};

// The text is read up to its first NUL, and only as much memory is taken as
// a large template needs, not the size the file claims.
TEST(ReadFileText, ATextEndsAtItsFirstNulWhateverTheFilesSize) {
  HugeSparseFileSystem files;
  const std::optional<std::string> text = ReadFileText(files, "C:\\Tools\\Vidbinder.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "makeAVIS\r\nA(%1)\r\n");
  EXPECT_LT(text->capacity(), std::size_t{65} << 20);
}

// A file that grows while it is read: more bytes come than it had.
class GrowingReader : public FileReader {
 public:
  explicit GrowingReader(const std::string& bytes) : bytes_(bytes) {}
  platform::Result<void> Read(const BytesSink& put) override {
    for (std::size_t at = 0; at < bytes_.size(); at += 100000)
      if (!put(std::string_view(bytes_).substr(at, 100000))) break;
    return {};
  }
  std::optional<std::uint64_t> Size() override { return 10; }

 private:
  const std::string& bytes_;
};

class GrowingFileSystem : public MemoryFileSystem {
 public:
  std::string bytes;
  platform::Result<std::unique_ptr<FileReader>> OpenForReading(const std::string&) override {
    return std::unique_ptr<FileReader>(std::make_unique<GrowingReader>(bytes));
  }
};

TEST(ReadFileText, ATextThatGrowsWhileItIsReadIsReadWhole) {
  GrowingFileSystem files;
  for (int i = 0; files.bytes.size() < (3u << 20); ++i)
    files.bytes += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(ReadFileText(files, "a.txt"), files.bytes);
  MemoryFileSystem none;
  EXPECT_EQ(ReadFileText(none, "missing.txt"), std::nullopt);
}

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
      const std::string name = TemporaryFileName(c.target, c.rules).value_or("");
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

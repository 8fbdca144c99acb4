#include <gtest/gtest.h>

#include "system/file_system.h"
#include "tests/fakes.h"

namespace {

// A file that says it is huge (a sparse file of gigabytes) but whose text
// ends at an early NUL.
class HugeSparseReader : public FileReader {
 public:
  bool Read(const BytesSink& put, SystemError*) override {
    return put("makeAVIS\r\nA(%1)\r\n") && put(std::string_view("\0\0\0\0", 4)) &&
           put(std::string(1 << 20, '\0'));
  }
  std::optional<std::uint64_t> Size() override { return std::uint64_t{64} << 30; }
};

class HugeSparseFileSystem : public MemoryFileSystem {
 public:
  std::unique_ptr<FileReader> OpenForReading(const std::string&, SystemError*) override {
    return std::make_unique<HugeSparseReader>();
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
  bool Read(const BytesSink& put, SystemError*) override {
    for (std::size_t at = 0; at < bytes_.size(); at += 100000)
      if (!put(std::string_view(bytes_).substr(at, 100000))) return false;
    return true;
  }
  std::optional<std::uint64_t> Size() override { return 10; }

 private:
  const std::string& bytes_;
};

class GrowingFileSystem : public MemoryFileSystem {
 public:
  std::string bytes;
  std::unique_ptr<FileReader> OpenForReading(const std::string&, SystemError*) override {
    return std::make_unique<GrowingReader>(bytes);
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

}  // namespace

// The Win32 file operations against the real system's files.
#include "platform/file_system.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/fakes.h"
#include "tests/win32/test_support.h"

namespace {

using win32_test::ReadFileBytes;
using win32_test::WriteFileBytes;

// Runs RealFileSystem against real files in a scratch folder and checks both what each call
// returns and what it leaves on disk. Tests prepare and inspect files through the win32_test
// helpers or direct Win32 calls, so the result is judged by something other than the code being
// tested. HoldOpen plays another program that has the file open; its handle must be closed by the
// test before the file can be used freely again. Many tests end by comparing the folder's names,
// which shows that a write, done or refused, left no temporary file behind.
class Win32Files : public ::testing::Test {
 protected:
  // A handle opened the way another program might hold the file.
  HANDLE HoldOpen(const std::string& path, DWORD access, DWORD sharing) {
    // OPEN_EXISTING makes a mistyped name fail here instead of creating a file. Sharing works both
    // ways: it limits later opens, and the access asked for here must suit handles already open.
    const HANDLE handle = CreateFileA(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a HANDLE.
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << path;
    return handle;
  }

  // Must stay declared before dir_, which is initialized from it; members are built in the order
  // of declaration.
  win32_test::ScratchFolder folder_;
  // Names are appended to it directly, so it has to end in a separator.
  const std::string dir_ = folder_.path();
  RealFileSystem files_;
};

TEST_F(Win32Files, IsExistingFileTellsFilesFromFoldersAndMissingNames) {
  WriteFileBytes(dir_ + "plain.txt", "x");
  WriteFileBytes(dir_ + "empty", "");
  WriteFileBytes(dir_ + "read-only.txt", "x");
  // Set only after the content is written, since a read-only file cannot be opened for writing.
  SetFileAttributesA((dir_ + "read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFileBytes(dir_ + "hidden system.txt", "x");
  SetFileAttributesA((dir_ + "hidden system.txt").c_str(),
                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  // A folder named like a program: the extension must not decide the answer.
  win32_test::MakeFolder(dir_ + "folder.exe");

  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {dir_ + "plain.txt", true},
      {dir_ + "empty", true},
      {dir_ + "read-only.txt", true},
      {dir_ + "hidden system.txt", true},
      {dir_ + "PLAIN.TXT", true},  // Windows names ignore case
      {dir_ + "folder.exe", false},
      {dir_ + "folder.exe\\", false},
      {dir_, false},
      {dir_ + "missing.txt", false},         // error 2
      {dir_ + "missing\\plain.txt", false},  // error 3
      {dir_ + "a<b.txt", false},             // error 123
      {dir_ + "*.txt", false},               // a pattern names no file
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(files_.IsExistingFile(c.path), c.exists) << c.path;
  // Windows refuses to delete a read-only file, so the attribute is cleared before the fixture
  // goes away.
  SetFileAttributesA((dir_ + "read-only.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32Files, FileHeldOpenWithoutSharingExistsButCannotBeReadOrReplaced) {
  const std::string path = dir_ + "Vidbinder.ini";
  WriteFileBytes(path, "DGIndex_Param=x\r\n");
  // Sharing 0 refuses every later open for reading, writing or deleting, yet the file must still
  // count as existing.
  const HANDLE writer = HoldOpen(path, GENERIC_WRITE, 0);
  EXPECT_TRUE(files_.IsExistingFile(path));
  EXPECT_EQ(files_.ReadWholeFile(path), std::nullopt);
  EXPECT_FALSE(files_.WriteWholeFile(path, "new"));
  CloseHandle(writer);
  EXPECT_EQ(files_.ReadWholeFile(path), "DGIndex_Param=x\r\n");
  // The refused write must not have left a temporary file beside the original.
  EXPECT_EQ(win32_test::FolderNames(dir_), std::vector<std::string>{"Vidbinder.ini"});
}

TEST_F(Win32Files, ReadingSharesTheFileWithOtherReadersOnly) {
  const std::string path = dir_ + "Vidbinder.txt";
  WriteFileBytes(path, "makeAVIS\r\n");
  // Both sides agree here: this handle only reads and allows other readers, so a second read is
  // granted.
  const HANDLE reader = HoldOpen(path, GENERIC_READ, FILE_SHARE_READ);
  EXPECT_EQ(files_.ReadWholeFile(path), "makeAVIS\r\n");
  CloseHandle(reader);
  // A writer that lets others read and write: our read still asks for a
  // file no one writes to, so it is refused.
  const HANDLE writer = HoldOpen(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_EQ(files_.ReadWholeFile(path), std::nullopt);
  CloseHandle(writer);
}

TEST_F(Win32Files, ReadGivesEveryByteAndFailsOnlyForWhatCannotBeOpened) {
  // 204807 bytes, an uneven length, so that a short last piece has to be read as well.
  std::string large(200 * 1024 + 7, '\0');
  // 7 and 256 share no factor, so the pattern runs through all 256 byte values before it repeats:
  // 0, 7, 14 and so on, with byte 37 giving 259 % 256 = 3.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 256);
  // The explicit lengths keep the zero byte inside "x\0y\xff", where a plain C string would end
  // after "x". The empty content must come back as an empty string, which is not the same as
  // nullopt.
  for (const std::string& content :
       {std::string(), std::string("a\r\nb\nc\rd", 8), std::string("x\0y\xff", 4), large}) {
    WriteFileBytes(dir_ + "f", content);
    EXPECT_EQ(files_.ReadWholeFile(dir_ + "f"), content);
    EXPECT_EQ(ReadThrough(files_.OpenForReading(dir_ + "f").get()), content);
  }
  win32_test::MakeFolder(dir_ + "folder");
  for (const std::string& path : {dir_ + "missing", dir_ + "folder"}) {
    EXPECT_EQ(files_.ReadWholeFile(path), std::nullopt) << path;
    EXPECT_EQ(files_.OpenForReading(path), nullptr) << path;
  }
}

// A template is read twice (once for its directive, once as the script is
// written): both passes must read the same file, which no editor can
// replace while it is open.
TEST_F(Win32Files, AReaderReadsTheFileItOpenedOnEveryPass) {
  // Large enough to arrive in more than one block, which the count of blocks at the end relies on.
  std::string large(600 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 256);
  const std::string path = dir_ + "Vidbinder.txt";
  WriteFileBytes(path, large);
  const std::unique_ptr<FileReader> reader = files_.OpenForReading(path);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(ReadThrough(reader.get()), large);
  WriteFileBytes(dir_ + "saved.txt", "makeAVIS\r\n");
  // The replace flag would allow the move if the file were free; it is the open reader that makes
  // it fail.
  EXPECT_FALSE(MoveFileExA((dir_ + "saved.txt").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadThrough(reader.get()), large);
  int blocks = 0;
  // The callback accepts the first block (1 < 2) and refuses the second (2 < 2 is false), and the
  // refusal must come back as false.
  EXPECT_FALSE(reader->ReadFromStart([&blocks](std::string_view) { return ++blocks < 2; }));
  EXPECT_EQ(blocks, 2) << "a refused block ends the pass";
}

TEST_F(Win32Files, WriteCreatesOrReplacesWithExactlyTheBytes) {
  const std::string path = dir_ + "clip.mkv.avs";
  // The contents shrink from 24 bytes to 3 to none, so a write that did not cut off the old tail
  // would show.
  EXPECT_TRUE(files_.WriteWholeFile(path, "a longer first content\r\n"));
  EXPECT_EQ(ReadFileBytes(path), "a longer first content\r\n");
  EXPECT_TRUE(files_.WriteWholeFile(path, std::string("x\0y", 3)));
  EXPECT_EQ(ReadFileBytes(path), std::string("x\0y", 3));
  EXPECT_TRUE(files_.WriteWholeFile(path, ""));
  EXPECT_EQ(ReadFileBytes(path), "");
}

TEST_F(Win32Files, WriteWantsTheFileToItself) {
  const std::string path = dir_ + "Vidbinder";
  WriteFileBytes(path, "old");
  // Even a reader that lets everyone else read and write keeps it out.
  const HANDLE reader = HoldOpen(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_FALSE(files_.WriteWholeFile(path, "new"));
  CloseHandle(reader);
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(win32_test::FolderNames(dir_), std::vector<std::string>{"Vidbinder"});
}

// Both names belong to one file, so writing into it in place would change old.avs too. Only a new
// file put under the target's name leaves the other name its old bytes.
TEST_F(Win32Files, WriteReplacesTheNameAndLeavesAHardLinksOtherNameAlone) {
  const std::string path = dir_ + "clip.mkv.avs";
  WriteFileBytes(dir_ + "old.avs", "old script\r\n");
  // The new name comes first, the existing file second. Without the link the later checks would
  // prove nothing, hence ASSERT.
  ASSERT_TRUE(CreateHardLinkA(path.c_str(), (dir_ + "old.avs").c_str(), nullptr));
  EXPECT_TRUE(files_.WriteWholeFile(path, "new script\r\n"));
  EXPECT_EQ(ReadFileBytes(path), "new script\r\n");
  EXPECT_EQ(ReadFileBytes(dir_ + "old.avs"), "old script\r\n");
  EXPECT_EQ(win32_test::FolderNames(dir_), (std::vector<std::string>{"clip.mkv.avs", "old.avs"}));
}

TEST_F(Win32Files, ReadOnlyFileIsNotReplaced) {
  const std::string path = dir_ + "clip.mkv.avs";
  WriteFileBytes(path, "old");
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(files_.WriteWholeFile(path, "new"));
  // Cleared only after the refused write, so that the file can be deleted later.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(win32_test::FolderNames(dir_), std::vector<std::string>{"clip.mkv.avs"});
}

TEST_F(Win32Files, CreateNewFileNeverReplacesWhatHasTheName) {
  const std::string path = dir_ + "Vidbinder.ini";
  EXPECT_TRUE(files_.CreateNewFile(path, "defaults\r\n"));
  EXPECT_EQ(ReadFileBytes(path), "defaults\r\n");
  // The name is now taken by the file just created, and that is enough to refuse the second call.
  EXPECT_FALSE(files_.CreateNewFile(path, "other\r\n"));
  EXPECT_EQ(ReadFileBytes(path), "defaults\r\n");
  win32_test::MakeFolder(dir_ + "folder.ini");
  EXPECT_FALSE(files_.CreateNewFile(dir_ + "folder.ini", "other\r\n"));
  // A missing parent folder is not created on the way.
  EXPECT_FALSE(files_.CreateNewFile(dir_ + "missing\\x.ini", "other\r\n"));
  // The names are expected in byte order: capital V (0x56) comes before f (0x66).
  EXPECT_EQ(win32_test::FolderNames(dir_),
            (std::vector<std::string>{"Vidbinder.ini", "folder.ini"}));
}

TEST_F(Win32Files, WriteBesideANameWhoseSecondByteLooksLikeABackslash) {
  // The narrow Win32 calls read names in the active code page. In another one these two bytes may
  // be a character and a real separator, and the case would mean something else.
  if (GetACP() != 932) GTEST_SKIP() << "needs the double-byte code page 932";
  // "\x95\x5C" is one character in code page 932, not a folder and a
  // separator: the temporary file must go into the same folder as the name.
  const std::string path = dir_ + "\x95\\.avs";
  EXPECT_TRUE(files_.WriteWholeFile(path, "first\r\n"));
  // The first write creates the name and the second replaces it, so both ways are tried with this
  // name.
  EXPECT_TRUE(files_.WriteWholeFile(path, "second\r\n"));
  EXPECT_EQ(ReadFileBytes(path), "second\r\n");
  EXPECT_EQ(win32_test::FolderNames(dir_), std::vector<std::string>{"\x95\\.avs"});
}

TEST_F(Win32Files, WriteFailsWhereNoFileCanBe) {
  win32_test::MakeFolder(dir_ + "folder");
  // Three different causes: the parent folder is missing, a folder has the name, and "|" is not
  // allowed in a name.
  for (const std::string& path : {dir_ + "missing\\f.avs", dir_ + "folder", dir_ + "a|b.avs"}) {
    EXPECT_FALSE(files_.WriteWholeFile(path, "x")) << path;
  }
  EXPECT_EQ(win32_test::FolderNames(dir_), std::vector<std::string>{"folder"});
}

}  // namespace

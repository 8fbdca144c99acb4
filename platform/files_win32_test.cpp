// The Win32 file primitives against the real system's files, and a
// temporary file in a child process that is killed.
#include "platform/files.h"

#include <windows.h>
// After windows.h:
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/appending_file.h"
#include "platform/code_page_win32.h"
#include "platform/temporary_file.h"
#include "tests/win32/test_support.h"

namespace {

using platform::Durability;
using platform::FileFacts;
using platform::InputFile;
using platform::LongestNameIn;
using platform::NameLength;
using platform::Placement;
using platform::SystemError;
using platform::TemporaryFile;
using win32_test::FolderNames;
using win32_test::ReadFileBytes;
using win32_test::WriteFileBytes;
using Names = std::vector<std::string>;

// Every byte value, more than one read's worth.
std::string LargeContent(std::size_t size) {
  std::string content(size, '\0');
  // 7 shares no factor with 256, so a run of 256 bytes holds each value once: 0, 7, 14 and on to
  // 252 at i = 36, then 259 % 256 = 3 at i = 37. The pattern repeats after 256 bytes, so losing a
  // whole multiple of that shows only in the length.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 256);
  return content;
}

// The whole file from where reading stands, in reads of block bytes;
// nullopt when a read fails.
std::optional<std::string> ReadThrough(InputFile& file, std::size_t block = 64 * 1024) {
  std::string content;
  std::string buffer(block, '\0');
  while (true) {
    const platform::Result<std::size_t> got = file.Read(buffer.data(), buffer.size());
    if (!got) return std::nullopt;
    if (*got == 0) return content;
    content.append(buffer, 0, *got);
  }
}

// Names for temporary files, "~" and letters: the names the program gives
// them are its system layer's to choose.
platform::TemporaryNames TestNames() {
  return []() -> std::optional<std::string> {
    static unsigned next = 0;
    return "~t" + std::to_string(GetCurrentProcessId()) + "x" + std::to_string(next++);
  };
}

// The names in folder that start with "~": temporary files.
Names TemporaryFilesIn(const std::string& folder) {
  Names names;
  for (const std::string& name : FolderNames(folder))
    if (name[0] == '~') names.push_back(name);
  return names;
}

// The file opened for reading; nullptr where it could not be.
std::unique_ptr<InputFile> Opened(const std::string& path) {
  platform::Result<std::unique_ptr<InputFile>> file = InputFile::Open(path);
  return file ? std::move(*file) : nullptr;
}

// Why path could not be opened for reading; nullopt where it could.
std::optional<SystemError> OpenFailure(const std::string& path) {
  const platform::Result<std::unique_ptr<InputFile>> file = InputFile::Open(path);
  if (file) return std::nullopt;
  return file.failure().reason;
}

// A temporary file beside target; nullptr where none could be made.
std::unique_ptr<TemporaryFile> CreateBeside(const std::string& target) {
  platform::Result<std::unique_ptr<TemporaryFile>> file =
      TemporaryFile::CreateBeside(target, platform::LookAt(target), TestNames());
  return file ? std::move(*file) : nullptr;
}

// Writes bytes through a temporary file beside target and moves it into
// place; the system's error where that failed.
std::optional<SystemError> WriteThrough(const std::string& target, const std::string& bytes,
                                        Placement placement = Placement::kReplace) {
  platform::Result<std::unique_ptr<TemporaryFile>> file =
      TemporaryFile::CreateBeside(target, platform::LookAt(target), TestNames());
  if (!file) return file.failure().reason;
  if (const platform::Result<void> written = (*file)->Write(bytes); !written)
    return written.failure().reason;
  const platform::Result<void> moved =
      (*file)->MoveIntoPlace(placement, Durability::kAsTheSystemLikes);
  if (!moved) return moved.failure().reason;
  return std::nullopt;
}

// Gives each test its own scratch folder, since GoogleTest builds a new fixture object per test.
// Many tests compare the folder's whole listing, so they count on it holding nothing but what they
// put there.
class Win32Files : public ::testing::Test {
 protected:
  // A handle opened the way another program might hold the file.
  HANDLE HoldOpen(const std::string& path, DWORD access, DWORD sharing) {
    const HANDLE handle = CreateFileA(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // An ASSERT cannot stand in a function that returns a value, so after a failure the invalid
    // handle still goes back to the caller. Closing the handle is the caller's task.
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << path;
    return handle;
  }

  win32_test::ScratchFolder folder_;
  // Initialized from folder_, so it must stay declared after it. Tests append names to it
  // directly, which needs it to end in a separator.
  const std::string dir_ = folder_.path();
};

TEST_F(Win32Files, IsExistingFileTellsFilesFromFoldersDevicesAndMissingNames) {
  WriteFileBytes(dir_ + "plain.txt", "x");
  WriteFileBytes(dir_ + "empty", "");
  WriteFileBytes(dir_ + "read-only.txt", "x");
  SetFileAttributesA((dir_ + "read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFileBytes(dir_ + "hidden system.txt", "x");
  SetFileAttributesA((dir_ + "hidden system.txt").c_str(),
                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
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
      {"NUL", false},                        // devices have attributes, but are no files
      {dir_ + "con", false},
      {"\\\\.\\pipe\\platform-test", false},
      {"\\\\?\\" + dir_ + "plain.txt", true},  // the same file, without length limits
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::IsExistingFile(c.path), c.exists) << c.path;
  // Windows refuses to delete a read-only file, so the attribute comes off before the folder is
  // cleaned up.
  SetFileAttributesA((dir_ + "read-only.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32Files, LookAtTellsKindReadOnlyAndTheAttributesToKeep) {
  WriteFileBytes(dir_ + "plain.avs", "x");
  SetFileAttributesA((dir_ + "plain.avs").c_str(), FILE_ATTRIBUTE_NORMAL);
  WriteFileBytes(dir_ + "read-only.avs", "x");
  SetFileAttributesA((dir_ + "read-only.avs").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFileBytes(dir_ + "hidden.avs", "x");
  SetFileAttributesA((dir_ + "hidden.avs").c_str(),
                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  win32_test::MakeFolder(dir_ + "folder");
  win32_test::MakeFolder(dir_ + "read-only folder");
  SetFileAttributesA((dir_ + "read-only folder").c_str(), FILE_ATTRIBUTE_READONLY);

  using Kind = FileFacts::Kind;
  constexpr unsigned long kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  const struct {
    std::string path;
    Kind kind;
    bool read_only;
    unsigned long attributes;
  } cases[] = {
      {dir_ + "plain.avs", Kind::kFile, false, 0},
      {dir_ + "read-only.avs", Kind::kFile, true, 0},
      {dir_ + "hidden.avs", Kind::kFile, false, kHiddenSystem},
      {dir_ + "folder", Kind::kFolder, false, 0},
      {dir_ + "read-only folder", Kind::kFolder, false, 0},  // for folders it means something else
      {dir_ + "missing.avs", Kind::kMissing, false, 0},
      {dir_ + "missing\\a.avs", Kind::kMissing, false, 0},
      {"NUL", Kind::kOther, false, 0},
      {"", Kind::kMissing, false, 0},
  };
  for (const auto& c : cases) {
    const FileFacts facts = platform::LookAt(c.path);
    EXPECT_EQ(facts.kind, c.kind) << c.path;
    EXPECT_EQ(facts.marked_read_only, c.read_only) << c.path;
    EXPECT_EQ(facts.write_denied, c.read_only) << c.path;
    // Wine marks every file for archiving, whatever it was told.
    EXPECT_EQ(facts.attributes & ~static_cast<unsigned long>(FILE_ATTRIBUTE_ARCHIVE), c.attributes)
        << c.path;
  }
  SetFileAttributesA((dir_ + "read-only.avs").c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesA((dir_ + "read-only folder").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32Files, InputFileReadsEveryByteAndKnowsItsSize) {
  for (const std::string& content : {std::string(), std::string("a\r\nb\nc\rd"),
                                     std::string("x\0y\xff", 4), LargeContent(200 * 1024 + 7)}) {
    WriteFileBytes(dir_ + "f", content);
    for (const std::size_t block : {std::size_t{1}, std::size_t{64 * 1024}}) {
      if (block == 1 && content.size() > 100) continue;
      const std::unique_ptr<InputFile> file = Opened(dir_ + "f");
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->Size(), content.size());
      EXPECT_EQ(ReadThrough(*file, block), content);
      EXPECT_EQ(ReadThrough(*file, block), "") << "at the end it stays at the end";
    }
  }
}

TEST_F(Win32Files, InputFileIsNoneForWhatIsNoOrdinaryFile) {
  win32_test::MakeFolder(dir_ + "folder");
  const struct {
    std::string path;
    long code;  // 0: only a reason
  } cases[] = {
      {dir_ + "missing", ERROR_FILE_NOT_FOUND},
      {dir_ + "missing\\f", ERROR_PATH_NOT_FOUND},
      {dir_ + "folder", ERROR_ACCESS_DENIED},
      {"NUL", 0},
      {dir_ + "con", 0},
  };
  for (const auto& c : cases) {
    const std::optional<SystemError> error = OpenFailure(c.path);
    ASSERT_TRUE(error) << c.path;
    EXPECT_EQ(error->code, c.code) << c.path;
    EXPECT_EQ(error->reason.empty(), c.code != 0) << c.path;
  }
}

// Opening a pipe connects to its server, which then serves this process:
// the file is refused before it is opened.
TEST_F(Win32Files, InputFileNeverOpensAPipe) {
  const std::string pipe_name =
      "\\\\.\\pipe\\platform-test-" + std::to_string(GetCurrentProcessId());
  const HANDLE pipe = CreateNamedPipeA(pipe_name.c_str(), PIPE_ACCESS_INBOUND,
                                       PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 0, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
  const std::optional<SystemError> error = OpenFailure(pipe_name);
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->reason.empty());
  EXPECT_FALSE(ConnectNamedPipe(pipe, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_LISTENING)) << "no client came";
  CloseHandle(pipe);
}

TEST_F(Win32Files, FileHeldOpenWithoutSharingExistsButCannotBeRead) {
  const std::string path = dir_ + "settings.ini";
  WriteFileBytes(path, "x=1\r\n");
  const HANDLE writer = HoldOpen(path, GENERIC_WRITE, 0);
  EXPECT_TRUE(platform::IsExistingFile(path));
  EXPECT_EQ(platform::LookAt(path).kind, FileFacts::Kind::kFile);
  const std::optional<SystemError> error = OpenFailure(path);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, ERROR_SHARING_VIOLATION);
  CloseHandle(writer);
  EXPECT_NE(Opened(path), nullptr);
}

TEST_F(Win32Files, InputFileSharesTheFileWithOtherReadersOnly) {
  const std::string path = dir_ + "template.txt";
  WriteFileBytes(path, "line\r\n");
  const HANDLE reader = HoldOpen(path, GENERIC_READ, FILE_SHARE_READ);
  EXPECT_NE(Opened(path), nullptr);
  CloseHandle(reader);
  // A writer that lets others read and write: the reader still asks for a
  // file no one writes to, so it is refused.
  const HANDLE writer = HoldOpen(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_EQ(Opened(path), nullptr);
  CloseHandle(writer);
}

// A template is read twice (once for its directive, once as the script is
// written): both passes must read the same file, which no editor can
// replace while it is open.
TEST_F(Win32Files, InputFileKeepsItsFileWhileOpen) {
  const std::string large = LargeContent(600 * 1024 + 7);
  const std::string path = dir_ + "template.txt";
  WriteFileBytes(path, large);
  const std::unique_ptr<InputFile> file = Opened(path);
  ASSERT_NE(file, nullptr);
  std::string start(1000, '\0');
  ASSERT_EQ(*file->Read(start.data(), start.size()), start.size());
  WriteFileBytes(dir_ + "saved.txt", "new\r\n");
  EXPECT_FALSE(MoveFileExA((dir_ + "saved.txt").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(WriteThrough(path, "new\r\n").has_value()) << "nor can a temporary file replace it";
  EXPECT_EQ(start + ReadThrough(*file).value_or(""), large);
}

TEST_F(Win32Files, TemporaryFileReplacesTheTargetWithExactlyTheBytes) {
  const std::string path = dir_ + "clip.mkv.avs";
  // The first round finds no target and the later ones replace it. Shorter contents follow a
  // longer one, so a leftover tail of the old file would show. For the empty string Write's loop
  // does not run at all, and an empty file is moved into place.
  for (const std::string& content :
       {std::string("a longer first content\r\n"), std::string("x\0y", 3), std::string(),
        LargeContent(300 * 1024)}) {
    EXPECT_EQ(WriteThrough(path, content), std::nullopt);
    EXPECT_EQ(ReadFileBytes(path), content);
  }
  EXPECT_EQ(FolderNames(dir_), Names{"clip.mkv.avs"});
}

TEST_F(Win32Files, TemporaryFileTakesANameOnlyWhereNoneIsTaken) {
  const std::string path = dir_ + "settings.ini";
  EXPECT_EQ(WriteThrough(path, "defaults\r\n", Placement::kOnlyWhereNone), std::nullopt);
  EXPECT_EQ(ReadFileBytes(path), "defaults\r\n");
  const std::unique_ptr<TemporaryFile> file = CreateBeside(path);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->Write("other\r\n"));
  const platform::Result<void> moved =
      file->MoveIntoPlace(Placement::kOnlyWhereNone, Durability::kAsTheSystemLikes);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.failure().reason.code, ERROR_ALREADY_EXISTS);
  EXPECT_EQ(FolderNames(dir_), Names{"settings.ini"}) << "removed at once, not only when it goes";
  EXPECT_EQ(ReadFileBytes(path), "defaults\r\n");
}

TEST_F(Win32Files, TemporaryFileIsRemovedUnlessItTookTheName) {
  const std::string path = dir_ + "clip.mkv.avs";
  WriteFileBytes(path, "old");
  {
    const std::unique_ptr<TemporaryFile> file = CreateBeside(path);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Write("new"));
    const Names temporary = TemporaryFilesIn(dir_);
    ASSERT_EQ(temporary.size(), 1u);
    // Nobody else reads or writes it meanwhile.
    EXPECT_EQ(CreateFileA((dir_ + temporary[0]).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
  }
  EXPECT_EQ(FolderNames(dir_), Names{"clip.mkv.avs"});
  EXPECT_EQ(ReadFileBytes(path), "old");
}

TEST_F(Win32Files, ReplacedFileKeepsItsHiddenAndSystemAttributes) {
  // The attributes travel from LookAt into CreateBeside, which creates the temporary file with
  // them, and the file keeps them when it is renamed. FILE_ATTRIBUTE_NORMAL is not among the bits
  // LookAt keeps, so it arrives as 0 and CreateBeside turns it back into normal.
  const struct {
    DWORD before;
    DWORD kept;
  } cases[] = {
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
      {FILE_ATTRIBUTE_NORMAL, 0},
  };
  const std::string path = dir_ + "clip.mkv.avs";
  for (const auto& c : cases) {
    WriteFileBytes(path, "old");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), c.before));
    EXPECT_EQ(WriteThrough(path, "new"), std::nullopt);
    EXPECT_EQ(ReadFileBytes(path), "new");
    const DWORD after = GetFileAttributesA(path.c_str());
    EXPECT_EQ(after & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), c.kept) << c.before;
    // Creating a file over a hidden or system one can fail with access denied, so the next round
    // starts from a normal file.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  EXPECT_EQ(FolderNames(dir_), Names{"clip.mkv.avs"});
}

TEST_F(Win32Files, FlushedAndDurablyMoved) {
  const std::string path = dir_ + "settings.ini";
  for (const Placement placement : {Placement::kOnlyWhereNone, Placement::kReplace}) {
    const std::unique_ptr<TemporaryFile> file = CreateBeside(path);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Write("defaults\r\n"));
    EXPECT_TRUE(file->Flush());
    EXPECT_TRUE(file->Write("more\r\n"));
    EXPECT_TRUE(file->MoveIntoPlace(placement, Durability::kOnTheDisk));
  }
  EXPECT_EQ(ReadFileBytes(path), "defaults\r\nmore\r\n");
  EXPECT_EQ(FolderNames(dir_), Names{"settings.ini"});
}

TEST_F(Win32Files, MoveFailsWhileAnotherProgramHoldsTheTarget) {
  const std::string path = dir_ + "clip.mkv.avs";
  WriteFileBytes(path, "old");
  // Even a reader that lets everyone else read and write keeps it; one that
  // shares deletion too lets it go.
  const HANDLE reader = HoldOpen(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  const std::optional<SystemError> failed = WriteThrough(path, "new");
  // Closed before the first ASSERT, which would leave the test and the handle open.
  CloseHandle(reader);
  ASSERT_TRUE(failed.has_value());
  EXPECT_NE(failed->code, 0);
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(FolderNames(dir_), Names{"clip.mkv.avs"});
}

// A reader that holds the target for a moment (another start reading it)
// is waited for: the new file takes the name once the reader lets go.
TEST_F(Win32Files, MoveWaitsForAReaderThatLetsGoInAMoment) {
  const std::string path = dir_ + "kept-indexes";
  WriteFileBytes(path, "old");
  const HANDLE reader = HoldOpen(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
  std::thread lets_go([reader] {
    Sleep(50);
    CloseHandle(reader);
  });
  const std::optional<SystemError> failed = WriteThrough(path, "new");
  lets_go.join();
  EXPECT_EQ(failed, std::nullopt);
  EXPECT_EQ(ReadFileBytes(path), "new");
  EXPECT_EQ(FolderNames(dir_), Names{"kept-indexes"});
}

TEST_F(Win32Files, TemporaryFileFailsWhereNoFileCanBe) {
  win32_test::MakeFolder(dir_ + "folder");
  // The cases fail at different steps. In the missing folder the temporary file cannot be created.
  // For the other two it is created, since only the folder part of the target goes into its path,
  // and the move is what fails: a folder cannot be replaced by a file, and "|" is not allowed in a
  // name.
  const struct {
    std::string target;
    long code;
  } cases[] = {
      {dir_ + "missing\\f.avs", ERROR_PATH_NOT_FOUND},  // no temporary file either
      {dir_ + "folder", ERROR_ACCESS_DENIED},
      {dir_ + "a|b.avs", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    const std::optional<SystemError> failed = WriteThrough(c.target, "x");
    ASSERT_TRUE(failed.has_value()) << c.target;
    EXPECT_EQ(failed->code, c.code) << c.target;
  }
  EXPECT_EQ(FolderNames(dir_), Names{"folder"});
}

TEST_F(Win32Files, ReplacingANameLeavesAHardLinksOtherNameAlone) {
  const std::string path = dir_ + "clip.mkv.avs";
  WriteFileBytes(dir_ + "old.avs", "old script\r\n");
  ASSERT_TRUE(CreateHardLinkA(path.c_str(), (dir_ + "old.avs").c_str(), nullptr));
  // The move gives the name to another file and writes nothing into the old one. Writing in place
  // would have changed the content under both names.
  EXPECT_EQ(WriteThrough(path, "new script\r\n"), std::nullopt);
  EXPECT_EQ(ReadFileBytes(path), "new script\r\n");
  EXPECT_EQ(ReadFileBytes(dir_ + "old.avs"), "old script\r\n");
  EXPECT_EQ(FolderNames(dir_), (Names{"clip.mkv.avs", "old.avs"}));
}

// A name's length as NTFS counts it: UTF-16 units, one for a character the
// code page spells in two bytes; a volume's longest name in the same units.
TEST_F(Win32Files, ANameIsCountedInUtf16UnitsAgainstTheVolumesLongestName) {
  EXPECT_EQ(NameLength("clip.mkv"), 8u);
  if (GetACP() == 932) {
    EXPECT_EQ(NameLength("\x95\x5C.mkv"), 5u) << "one character of two bytes";
  } else if (GetACP() == 1252) {
    EXPECT_EQ(NameLength("F\xFC.mkv"), 6u);
  }
  EXPECT_EQ(LongestNameIn(dir_), 255u);
  EXPECT_EQ(LongestNameIn(dir_ + "missing\\"), 255u);
}

TEST_F(Win32Files, TargetWhoseNameEndsInAByteLikeABackslash) {
  if (GetACP() != 932) GTEST_SKIP() << "needs the double-byte code page 932";
  // "\x95\x5C" is one character in code page 932, not a folder and a
  // separator: the temporary file must go into the same folder as the name.
  const std::string path = dir_ + "\x95\\";
  // FolderLength skips the byte after the lead byte 0x95, so with a dir_ of "C:\t\" it returns 5
  // and not 7. The second write goes through the same path with the target already there.
  EXPECT_EQ(WriteThrough(path, "first\r\n"), std::nullopt);
  EXPECT_EQ(WriteThrough(path, "second\r\n"), std::nullopt);
  EXPECT_EQ(ReadFileBytes(path), "second\r\n");
  EXPECT_EQ(FolderNames(dir_), Names{"\x95\\"});
}

// The child: a temporary file beside its argument, written and flushed,
// then "<argument>.ready" to say so; then it waits to be killed.
int WriteTemporaryAndWait(const std::string& target) {
  const std::unique_ptr<TemporaryFile> file = CreateBeside(target);
  if (!file || !file->Write("partial") || !file->Flush()) return 2;
  WriteFileBytes(target + ".ready", "");
  Sleep(30000);
  return 3;
}
const bool kWriteTemporaryRole = win32_test::AddChildRole("write-temporary", WriteTemporaryAndWait);

TEST_F(Win32Files, KilledWriterLeavesNoTemporaryFile) {
  const std::string target = dir_ + "clip.mkv.avs";
  WriteFileBytes(target, "old");
  // The child gets its role and target through the environment, which it inherits because
  // CreateProcessW is given no environment of its own.
  SetEnvironmentVariableA(win32_test::kChildRoleVariable, ("write-temporary:" + target).c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  // CreateProcessW may write into its command line, so it needs a string that can be changed.
  std::wstring line = win32_test::OwnCommandLine();
  const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &child);
  // Cleared before the ASSERT, so that even after a failed start no later child process inherits
  // the role.
  SetEnvironmentVariableA(win32_test::kChildRoleVariable, nullptr);
  ASSERT_TRUE(started);
  const ULONGLONG deadline = GetTickCount64() + 10000;
  // Ends when the ready file appears, the time is up or the child exits by itself. The 20 ms wait
  // on the process is also the pause between looks. An empty ready file is enough, since only a
  // missing one gives no value.
  while (!ReadFileBytes(target + ".ready") && GetTickCount64() < deadline &&
         WaitForSingleObject(child.hProcess, 20) == WAIT_TIMEOUT) {
  }
  const Names while_writing = TemporaryFilesIn(dir_);
  // Termination runs no destructors in the child, so only the delete-on-close mark can remove the
  // file.
  TerminateProcess(child.hProcess, 9);
  // TerminateProcess returns before the process has ended. Its handles must be closed before the
  // folder is listed, or the temporary file could still be there.
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);

  // Checked only after the child is gone, so that a failure leaves no process behind. Without this
  // check the test would also pass if no temporary file had been made.
  EXPECT_EQ(while_writing.size(), 1u) << "the child wrote no temporary file";
  EXPECT_EQ(FolderNames(dir_), (Names{"clip.mkv.avs", "clip.mkv.avs.ready"}));
  EXPECT_EQ(ReadFileBytes(target), "old");
}

using platform::AppendingFile;
using platform::ExactPath;

std::unique_ptr<AppendingFile> OpenLog(const std::string& utf8_folder,
                                       const std::string& name = "log") {
  platform::Result<std::unique_ptr<AppendingFile>> file =
      AppendingFile::OpenPrivate(ExactPath{utf8_folder}, name);
  return file ? std::move(*file) : nullptr;
}

// Whether the DACL of path grants one user alone, and nothing comes to it
// from the folder above.
::testing::AssertionResult GrantsOnlyThisUser(const std::string& path) {
  std::vector<BYTE> descriptor(4096);
  DWORD needed = 0;
  if (!GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                        static_cast<DWORD>(descriptor.size()), &needed))
    return ::testing::AssertionFailure() << "no security descriptor: " << GetLastError();
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor.data(), &control, &revision);
  BOOL present = FALSE, defaulted = FALSE;
  ACL* acl = nullptr;
  GetSecurityDescriptorDacl(descriptor.data(), &present, &acl, &defaulted);
  if (!present || !acl || acl->AceCount != 1)
    return ::testing::AssertionFailure() << "not one entry";
  if ((control & SE_DACL_PROTECTED) == 0)
    return ::testing::AssertionFailure() << "the DACL takes entries from the folder above";
  void* ace = nullptr;
  if (!GetAce(acl, 0, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
    return ::testing::AssertionFailure() << "the entry does not allow";
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  std::vector<BYTE> user(256);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size);
  CloseHandle(token);
  const PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
  if (!EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid))
    return ::testing::AssertionFailure() << "the entry is another's";
  return ::testing::AssertionSuccess();
}

// Whether a folder made here keeps the protected DACL it is given (Wine
// keeps none).
bool KeepsGivenDacls(const std::string& dir) {
  PSECURITY_DESCRIPTOR everyone = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                            &everyone, nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, everyone, FALSE};
  const bool made = CreateDirectoryA((dir + "probe").c_str(), &attributes) != 0;
  LocalFree(everyone);
  std::vector<BYTE> descriptor(4096);
  DWORD needed = 0;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  return made &&
         GetFileSecurityA((dir + "probe").c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                          static_cast<DWORD>(descriptor.size()), &needed) &&
         GetSecurityDescriptorControl(descriptor.data(), &control, &revision) &&
         (control & SE_DACL_PROTECTED) != 0;
}

TEST_F(Win32Files, AnAppendingFileAndTheFoldersMadeForItGrantThisUserAlone) {
  if (!KeepsGivenDacls(dir_)) GTEST_SKIP() << "this system keeps no DACL it is given (Wine)";
  const std::unique_ptr<AppendingFile> made = OpenLog(dir_ + "state\\app");
  ASSERT_TRUE(made);
  for (const char* path : {"state", "state\\app", "state\\app\\log"})
    EXPECT_TRUE(GrantsOnlyThisUser(dir_ + path)) << path;
}

// %LOCALAPPDATA% may hold a name the ANSI code page cannot spell.
TEST_F(Win32Files, AnAppendingFileInAFolderTheCodePageCannotSpell) {
  const std::wstring folder = platform::win32::WideFromAnsi(dir_) + L"F\u0151lder \u8868";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  {
    const std::unique_ptr<AppendingFile> file = OpenLog(platform::win32::Utf8FromWide(folder));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Append("line\n"));
  }
  const HANDLE written = CreateFileW((folder + L"\\log").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(written, INVALID_HANDLE_VALUE);
  char bytes[16];
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(written, bytes, sizeof bytes, &got, nullptr));
  CloseHandle(written);
  EXPECT_EQ(std::string(bytes, got), "line\n");
}

TEST_F(Win32Files, LinesAppendedThroughSeveralHandlesLandAtTheEnd) {
  const std::unique_ptr<AppendingFile> first = OpenLog(dir_);
  const std::unique_ptr<AppendingFile> second = OpenLog(dir_);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->Append("one\n"));
  EXPECT_TRUE(second->Append("two\n")) << "at the end, not over the first";
  EXPECT_TRUE(first->Append("three\n"));
  EXPECT_EQ(first->Size(), 14u);
  EXPECT_EQ(ReadFileBytes(dir_ + "log"), "one\ntwo\nthree\n") << "a reader may look meanwhile";
}

TEST_F(Win32Files, AnAppendingFileIsNeverAFolderOrALink) {
  WriteFileBytes(dir_ + "file", "a file");
  WriteFileBytes(dir_ + "target", "the user's own file");
  ASSERT_TRUE(CreateDirectoryA((dir_ + "folder").c_str(), nullptr));
  EXPECT_FALSE(OpenLog(dir_, "folder"));
  EXPECT_FALSE(OpenLog(dir_ + "file"));
  EXPECT_FALSE(OpenLog(dir_ + "file\\below"));
  EXPECT_EQ(ReadFileBytes(dir_ + "file"), "a file");
  constexpr DWORD kAllowUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  // Wine's CreateSymbolicLinkA says it made one and makes nothing.
  const DWORD link =
      CreateSymbolicLinkA((dir_ + "link").c_str(), (dir_ + "target").c_str(), kAllowUnprivileged)
          ? GetFileAttributesA((dir_ + "link").c_str())
          : INVALID_FILE_ATTRIBUTES;
  if (link == INVALID_FILE_ATTRIBUTES || (link & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    GTEST_SKIP() << "no symbolic link can be made here";
  EXPECT_FALSE(OpenLog(dir_, "link"));
  EXPECT_EQ(ReadFileBytes(dir_ + "target"), "the user's own file");
}

// By its handle: the file moves, never one that has taken its name since.
TEST_F(Win32Files, MoveAsideMovesTheFileOfItsHandle) {
  WriteFileBytes(dir_ + "log", "old\n");
  WriteFileBytes(dir_ + "log.1", "older\n");
  const std::unique_ptr<AppendingFile> first = OpenLog(dir_);
  const std::unique_ptr<AppendingFile> second = OpenLog(dir_);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->MoveAside("log.1"));
  EXPECT_EQ(ReadFileBytes(dir_ + "log.1"), "old\n");
  const std::unique_ptr<AppendingFile> next = OpenLog(dir_);
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->Append("new\n"));
  (void)second->MoveAside("log.1");
  EXPECT_TRUE(first->Append("late\n")) << "the moved file, still open";
  EXPECT_EQ(ReadFileBytes(dir_ + "log.1"), "old\nlate\n");
  EXPECT_EQ(ReadFileBytes(dir_ + "log"), "new\n");
}

}  // namespace

// The POSIX file primitives against the real system's files: links, pipes,
// devices, permissions, owners, writes that fail midway and programs that
// end while they write. Built twice: with the Linux side (files without a
// name until they are complete) and with the generic POSIX side (named
// temporary files), so both ways are held to the same cases.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/appending_file.h"
#include "platform/files.h"
#include "platform/temporary_file.h"
#include "tests/posix/scratch_folder.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using platform::Durability;
using platform::FileFacts;
using platform::Placement;
using platform::TemporaryFile;
using test_files::NamesIn;
using test_files::Slurp;
using Names = std::vector<std::string>;

// Names for temporary files where the system has no unnamed ones: the
// names the program gives them are its system layer's to choose.
platform::TemporaryNames TestNames() {
  return []() -> std::optional<std::string> {
    static unsigned next = 0;
    return ".t" + std::to_string(getpid()) + "x" + std::to_string(next++);
  };
}

// The temporary file, or nullptr where it could not be made.
std::unique_ptr<TemporaryFile> CreateBeside(const std::string& target, const FileFacts& like,
                                            const platform::TemporaryNames& names) {
  platform::Result<std::unique_ptr<TemporaryFile>> file =
      TemporaryFile::CreateBeside(target, like, names);
  return file ? std::move(*file) : nullptr;
}

class PosixFiles : public ::testing::Test {
 protected:
  // Restores the owner's rights first, as a folder without them could not be emptied. Errors go
  // into a code that is ignored, because an exception leaving a destructor would end the program.
  ~PosixFiles() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  void Put(const std::string& name, const std::string& bytes) {
    test_files::WriteBytes(dir_ + name, bytes);
  }
  // lstat looks at the name itself; stat would follow a link and report its target as a plain
  // file.
  bool IsPlainFile(const std::string& name) {
    struct stat info;
    return lstat((dir_ + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  // Writes bytes to path the way every file of the program is written: a
  // temporary file beside it that takes over what the old file carried,
  // then moved into place.
  bool Write(const std::string& path, const std::string& bytes,
             Placement placement = Placement::kReplace) {
    const std::unique_ptr<TemporaryFile> file =
        CreateBeside(path, platform::LookAt(path), TestNames());
    return file && file->Write(bytes) &&
           file->MoveIntoPlace(placement, Durability::kAsTheSystemLikes);
  }

  const std::string dir_ = posix_test::MakeScratchFolder("vidbinder-files");
};

TEST_F(PosixFiles, AWriteReplacesALinkAndNeverWritesThroughIt) {
  Put("mine.txt", "the user's own file\n");
  Put("old.avs", "old script\n");
  // A relative target is resolved from the link's own folder, so this points to the mine.txt
  // beside it.
  ASSERT_EQ(symlink("mine.txt", (dir_ + "clip.mkv.avs").c_str()), 0);
  ASSERT_EQ(link((dir_ + "old.avs").c_str(), (dir_ + "hard.avs").c_str()), 0);
  // Opening this link for writing would create "missing"; the list of names at the end shows that
  // this did not happen.
  ASSERT_EQ(symlink((dir_ + "missing").c_str(), (dir_ + "dangling.avs").c_str()), 0);
  for (const char* name : {"clip.mkv.avs", "hard.avs", "dangling.avs"}) {
    EXPECT_TRUE(Write(dir_ + name, "new script\r\n")) << name;
    EXPECT_TRUE(IsPlainFile(name)) << name;
    EXPECT_EQ(Slurp(dir_ + name), "new script\r\n") << name;
  }
  EXPECT_EQ(Slurp(dir_ + "mine.txt"), "the user's own file\n");
  EXPECT_EQ(Slurp(dir_ + "old.avs"), "old script\n");  // the hard link's other name
  EXPECT_EQ(NamesIn(dir_),
            Names({"clip.mkv.avs", "dangling.avs", "hard.avs", "mine.txt", "old.avs"}));
}

// A temporary name someone else has taken is passed over: what has it is
// never opened, written into or moved into place.
TEST_F(PosixFiles, ATakenTemporaryNameIsPassedOverAndNeverWrittenInto) {
  Put("mine.txt", "the user's own file, longer than the script\n");
  const struct {
    const char* why;
    bool by_link;
  } cases[] = {{"a file of its own", false}, {"a link to the user's file", true}};
  for (const auto& c : cases) {
    if (c.by_link) {
      ASSERT_EQ(symlink("mine.txt", (dir_ + ".taken").c_str()), 0);
    } else {
      Put(".taken", "someone else's file, longer than the script\n");
    }
    int next = 0;
    const platform::TemporaryNames names = [&next]() -> std::optional<std::string> {
      return next++ == 0 ? std::string(".taken") : ".free" + std::to_string(next);
    };
    const std::string path = dir_ + "clip.mkv.avs";
    const std::unique_ptr<TemporaryFile> file = CreateBeside(path, platform::LookAt(path), names);
    ASSERT_TRUE(file) << c.why;
    EXPECT_TRUE(file->Write("script\r\n")) << c.why;
    EXPECT_TRUE(file->MoveIntoPlace(Placement::kReplace, Durability::kAsTheSystemLikes)) << c.why;
    EXPECT_EQ(Slurp(path), "script\r\n") << c.why;
    EXPECT_EQ(Slurp(dir_ + ".taken"), c.by_link ? "the user's own file, longer than the script\n"
                                                : "someone else's file, longer than the script\n")
        << c.why;
    EXPECT_EQ(IsPlainFile(".taken"), !c.by_link) << c.why;
    EXPECT_EQ(Slurp(dir_ + "mine.txt"), "the user's own file, longer than the script\n") << c.why;
    EXPECT_EQ(NamesIn(dir_), Names({".taken", "clip.mkv.avs", "mine.txt"})) << c.why;
    unlink((dir_ + ".taken").c_str());
    unlink(path.c_str());
  }
}

TEST_F(PosixFiles, AReplacedFileKeepsItsPermissionsOwnerAndGroup) {
  const std::string path = dir_ + "clip.mkv.avs";
  Put("clip.mkv.avs", "old\r\n");
  // Chosen to differ from a usual new file's mode: a named temporary file asks for 0666, which a
  // umask of 022 turns into 0644. With that umask, 0640 can only come from the old file.
  chmod(path.c_str(), 0640);
  // Another owner and group where this process may give them away.
  const bool superuser = geteuid() == 0;
  // Only the superuser can normally give a file to another owner, so other users check just the
  // permissions.
  if (superuser) {
    ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
  }
  EXPECT_TRUE(Write(path, std::string("x\0y", 3)));
  EXPECT_EQ(Slurp(path), std::string("x\0y", 3));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  if (superuser) {
    EXPECT_EQ(info.st_uid, 4321u) << "the owner's next run must be able to replace it";
    EXPECT_EQ(info.st_gid, 8765u);
  }
  EXPECT_EQ(NamesIn(dir_), Names{"clip.mkv.avs"});
}

TEST_F(PosixFiles, LookAtTellsAFileWithoutWriteBitsAndWhetherThisProcessMayWriteIt) {
  Put("read-only.avs", "old\r\n");
  chmod((dir_ + "read-only.avs").c_str(), 0444);
  Put("writable.avs", "old\r\n");
  const FileFacts read_only = platform::LookAt(dir_ + "read-only.avs");
  EXPECT_TRUE(read_only.marked_read_only);
  EXPECT_EQ(read_only.write_denied, geteuid() != 0) << "the superuser may write it";
  const FileFacts writable = platform::LookAt(dir_ + "writable.avs");
  EXPECT_FALSE(writable.marked_read_only);
  EXPECT_FALSE(writable.write_denied);
  const struct {
    const char* name;
    FileFacts::Kind kind;
  } kinds[] = {{"writable.avs", FileFacts::Kind::kFile},
               {"missing", FileFacts::Kind::kMissing},
               {"", FileFacts::Kind::kFolder}};
  for (const auto& k : kinds) EXPECT_EQ(platform::LookAt(dir_ + k.name).kind, k.kind) << k.name;
  ASSERT_EQ(symlink("writable.avs", (dir_ + "link.avs").c_str()), 0);
  EXPECT_EQ(platform::LookAt(dir_ + "link.avs").kind, FileFacts::Kind::kOther);
}

TEST_F(PosixFiles, AWriteCutShortByAFileSizeLimitKeepsTheOldFileAndLeavesNothing) {
  Put("clip.mkv.avs", "old script\r\n");
  // In a child, which alone gets the limit; the program ignores SIGXFSZ, so
  // the write fails instead of killing it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process. Ignored, it lets write() return an error that the
    // code has to handle.
    signal(SIGXFSZ, SIG_IGN);
    // Both the soft and the hard limit are 16 bytes, so the 4096-byte script fails after at most
    // its first 16 bytes.
    const rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string long_script(4096, 's');
    const bool replaced = Write(dir_ + "clip.mkv.avs", long_script);
    const bool created = Write(dir_ + "new.ini", long_script, Placement::kOnlyWhereNone);
    // _exit skips destructors, above all the fixture's, which would delete the folder the parent
    // is about to inspect. Both temporary files are already gone, since they live only inside
    // Write.
    _exit(replaced || created ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write said it succeeded";
  EXPECT_EQ(Slurp(dir_ + "clip.mkv.avs"), "old script\r\n");
  // Neither new.ini nor a temporary name may be left.
  EXPECT_EQ(NamesIn(dir_), Names{"clip.mkv.avs"});
}

TEST_F(PosixFiles, OnlyWhereNoneNeverReplacesWhatHasTheName) {
  Put("theirs.ini", "DGIndex_Param=theirs\r\n");
  // Following this link finds nothing, but the name is taken all the same and must not be
  // replaced.
  ASSERT_EQ(symlink((dir_ + "nowhere.ini").c_str(), (dir_ + "dangling.ini").c_str()), 0);
  ASSERT_EQ(mkfifo((dir_ + "fifo.ini").c_str(), 0644), 0);
  EXPECT_TRUE(Write(dir_ + "Vidbinder.ini", "defaults\r\n", Placement::kOnlyWhereNone));
  EXPECT_EQ(Slurp(dir_ + "Vidbinder.ini"), "defaults\r\n");
  // The last name is the file created just above, so a second creation must fail as well.
  for (const char* taken : {"theirs.ini", "dangling.ini", "fifo.ini", "Vidbinder.ini"})
    EXPECT_FALSE(Write(dir_ + taken, "other\r\n", Placement::kOnlyWhereNone)) << taken;
  EXPECT_EQ(Slurp(dir_ + "theirs.ini"), "DGIndex_Param=theirs\r\n");
  EXPECT_EQ(Slurp(dir_ + "Vidbinder.ini"), "defaults\r\n");
  EXPECT_EQ(NamesIn(dir_), Names({"Vidbinder.ini", "dangling.ini", "fifo.ini", "theirs.ini"}));
}

TEST_F(PosixFiles, ADurableWriteSyncsAndStillGivesExactlyTheBytes) {
  for (const Placement placement : {Placement::kOnlyWhereNone, Placement::kReplace}) {
    const std::unique_ptr<TemporaryFile> file =
        CreateBeside(dir_ + "v.ini", platform::LookAt(dir_ + "v.ini"), TestNames());
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Write("a=b\r\n"));
    EXPECT_TRUE(file->Flush());
    EXPECT_TRUE(file->MoveIntoPlace(placement, Durability::kOnTheDisk));
    EXPECT_EQ(Slurp(dir_ + "v.ini"), "a=b\r\n");
  }
  EXPECT_EQ(NamesIn(dir_), Names{"v.ini"});
}

TEST_F(PosixFiles, ATemporaryFileLeavesNothingWhenItIsNotMovedOrCannotBe) {
  fs::create_directory(dir_ + "folder.avs");
  {
    const std::unique_ptr<TemporaryFile> dropped = CreateBeside(dir_ + "a.avs", {}, TestNames());
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(dropped->Write(std::string(100000, 'x')));
  }
  EXPECT_FALSE(Write(dir_ + "folder.avs", "x"));
  EXPECT_FALSE(Write(dir_ + "missing/f.avs", "x"));
  EXPECT_EQ(NamesIn(dir_), Names{"folder.avs"});
}

// While a large script is written, the program may be ended by a signal:
// whatever the temporary file was called, it goes with the program, which
// still ends as that signal ends it.
TEST_F(PosixFiles, ATerminationSignalWhileWritingLeavesNoTemporaryFile) {
  for (const int signal_number :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGPROF, SIGSYS}) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      const std::unique_ptr<TemporaryFile> file =
          CreateBeside(dir_ + "clip.mkv.avs", {}, TestNames());
      if (!file || !file->Write(std::string(1 << 20, 's'))) _exit(3);
      if (write(ready[1], "w", 1) != 1) _exit(4);
      while (file->Write(std::string(1 << 16, 's'))) pause();
      _exit(5);
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
    EXPECT_EQ(NamesIn(dir_), Names{}) << "signal " << signal_number;
  }
}

// A signal that would not end the program, ignored or with a handler of the
// program's own, stays as it was while a temporary file is written.
TEST_F(PosixFiles, ASignalThatWouldNotEndTheProgramIsLeftAlone) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static volatile sig_atomic_t handled = 0;
    signal(SIGUSR1, [](int) { handled = 1; });
    signal(SIGUSR2, SIG_IGN);
    const std::unique_ptr<TemporaryFile> file =
        CreateBeside(dir_ + "clip.mkv.avs", {}, TestNames());
    if (!file || !file->Write("script\r\n")) _exit(3);
    raise(SIGUSR1);
    raise(SIGUSR2);
    if (!handled) _exit(4);
    _exit(file->MoveIntoPlace(Placement::kReplace, Durability::kAsTheSystemLikes) ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Slurp(dir_ + "clip.mkv.avs"), "script\r\n");
  EXPECT_EQ(NamesIn(dir_), Names{"clip.mkv.avs"});
}

TEST_F(PosixFiles, OnlyOrdinaryFilesAreOpenedForReadingAndNeverBlock) {
  Put("plain.txt", "makeAVIS\r\n");
  ASSERT_EQ(symlink("plain.txt", (dir_ + "link.txt").c_str()), 0);
  ASSERT_EQ(mkfifo((dir_ + "fifo.txt").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir_ + "zero.txt").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (dir_ + "null.txt").c_str()), 0);
  fs::create_directory(dir_ + "folder.txt");
  for (const char* name : {"plain.txt", "link.txt"}) {
    platform::Result<std::unique_ptr<platform::InputFile>> file =
        platform::InputFile::Open(dir_ + name);
    ASSERT_TRUE(file) << name;
    char buffer[64];
    EXPECT_EQ(*(*file)->Read(buffer, sizeof buffer), 10u);
    EXPECT_EQ(std::string(buffer, 10), "makeAVIS\r\n");
    EXPECT_EQ(*(*file)->Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ((*file)->Size(), 10u);
  }
  for (const char* name : {"fifo.txt", "zero.txt", "null.txt", "folder.txt", "missing.txt"}) {
    const platform::Result<std::unique_ptr<platform::InputFile>> file =
        platform::InputFile::Open(dir_ + name);
    ASSERT_FALSE(file) << name;
    EXPECT_EQ(file.failure().path, dir_ + name);
  }
  EXPECT_TRUE(platform::IsExistingFile(dir_ + "fifo.txt"));
  EXPECT_FALSE(platform::IsExistingFile(dir_ + "folder.txt"));
}

}  // namespace

namespace {

using platform::AppendingFile;
using platform::ExactPath;

std::unique_ptr<AppendingFile> OpenLog(const std::string& folder, const std::string& name = "log") {
  platform::Result<std::unique_ptr<AppendingFile>> file =
      AppendingFile::OpenPrivate(ExactPath{folder}, name);
  return file ? std::move(*file) : nullptr;
}

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(PosixFiles, AnAppendingFileAndTheFoldersMadeForItArePrivate) {
  const mode_t saved = umask(0);
  const std::unique_ptr<AppendingFile> made = OpenLog(dir_ + "state/app/logs");
  umask(saved);
  ASSERT_TRUE(made);
  for (const char* folder : {"state", "state/app", "state/app/logs"})
    EXPECT_EQ(ModeOf(dir_ + folder), 0700u) << folder;
  EXPECT_EQ(ModeOf(dir_ + "state/app/logs/log"), 0600u);

  // What this user made open to others before is closed at the next start.
  fs::create_directory(dir_ + "open");
  chmod((dir_ + "open").c_str(), 0777);
  Put("open/log", "old line\n");
  chmod((dir_ + "open/log").c_str(), 0666);
  ASSERT_TRUE(OpenLog(dir_ + "open"));
  EXPECT_EQ(ModeOf(dir_ + "open"), 0700u);
  EXPECT_EQ(ModeOf(dir_ + "open/log"), 0600u);
  EXPECT_EQ(Slurp(dir_ + "open/log"), "old line\n");
}

TEST_F(PosixFiles, AnAppendingFileIsNeverALinkAPipeOrAnotherUsersFile) {
  fs::create_directories(dir_ + "real/logs");
  Put("real/target", "the user's own file\n");
  ASSERT_EQ(symlink((dir_ + "real/logs").c_str(), (dir_ + "linked").c_str()), 0);
  ASSERT_EQ(symlink((dir_ + "real/target").c_str(), (dir_ + "real/logs/link").c_str()), 0);
  ASSERT_EQ(mkfifo((dir_ + "real/logs/fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir_ + "real/logs/folder").c_str(), 0700), 0);
  Put("file", "a file\n");
  EXPECT_FALSE(OpenLog(dir_ + "linked")) << "a link in the folder's place";
  EXPECT_FALSE(OpenLog(dir_ + "real/logs", "link")) << "a link in the file's place";
  EXPECT_FALSE(OpenLog(dir_ + "real/logs", "folder"));
  EXPECT_FALSE(OpenLog(dir_ + "file"));
  EXPECT_FALSE(OpenLog(dir_ + "file/below"));
  EXPECT_FALSE(OpenLog(dir_ + "real/logs", "fifo")) << "no one reading";
  const int reader = open((dir_ + "real/logs/fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_FALSE(OpenLog(dir_ + "real/logs", "fifo")) << "someone reading";
  close(reader);
  EXPECT_EQ(Slurp(dir_ + "real/target"), "the user's own file\n");
  EXPECT_EQ(NamesIn(dir_ + "real/logs"), Names({"fifo", "folder", "link"}));

  if (geteuid() != 0) return;  // only the superuser can give files away
  constexpr uid_t kOther = 65534;
  fs::create_directory(dir_ + "theirs");
  ASSERT_EQ(chown((dir_ + "theirs").c_str(), kOther, kOther), 0);
  EXPECT_FALSE(OpenLog(dir_ + "theirs")) << "another user's folder";
  Put("their-log", "theirs\n");
  ASSERT_EQ(chown((dir_ + "their-log").c_str(), kOther, kOther), 0);
  EXPECT_FALSE(OpenLog(dir_, "their-log")) << "another user's file";
  EXPECT_EQ(Slurp(dir_ + "their-log"), "theirs\n");
}

// The superuser started with another user's HOME makes nothing inside that
// user's folders, and says which folder stood in the way; in its own, it
// still makes what is missing.
TEST_F(PosixFiles, NoFolderIsMadeInsideAnotherUsersFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a folder to another user";
  constexpr uid_t kOther = 65534;
  fs::create_directories(dir_ + "home/theirs");
  ASSERT_EQ(chown((dir_ + "home/theirs").c_str(), kOther, kOther), 0);
  struct Case {
    std::string folder;
    std::string refused;  // the folder the refusal names
  } const cases[] = {
      {dir_ + "home/theirs", dir_ + "home/theirs"},
      {dir_ + "home/theirs/.local/state/app", dir_ + "home/theirs"},
      {dir_ + "home//theirs//.local", dir_ + "home//theirs"},
      {dir_ + "home/theirs/../theirs/.local", dir_ + "home/theirs/../theirs"},
  };
  for (const Case& c : cases) {
    const platform::Result<std::unique_ptr<AppendingFile>> file =
        AppendingFile::OpenPrivate(ExactPath{c.folder}, "log");
    ASSERT_FALSE(file) << c.folder;
    const platform::SystemError& why = file.failure().reason;
    EXPECT_TRUE(platform::IsAnotherUsersFolder(why)) << c.folder << ": " << why.reason;
    EXPECT_EQ(why.reason, c.refused + " gehört einem anderen Benutzer") << c.folder;
  }
  EXPECT_TRUE(fs::is_empty(dir_ + "home/theirs"));
  EXPECT_TRUE(OpenLog(dir_ + "home/own/state")) << "the superuser's own folders";
}

TEST_F(PosixFiles, APrivateFolderIsTheUsersOwnOfMode0700AndNoLink) {
  struct Case {
    const char* name;
    mode_t mode;  // 0 for what is no folder
    bool is_private;
  } const cases[] = {
      {"own", 0700, true},        {"shared", 01777, false},    {"readable", 0755, false},
      {"read-only", 0500, false}, {"set-group", 02700, false}, {"file", 0, false},
      {"missing", 0, false},
  };
  for (const Case& c : cases) {
    const std::string path = dir_ + c.name;
    if (std::string(c.name) == "file") Put(c.name, "");
    if (c.mode != 0) {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << c.name;
      ASSERT_EQ(chmod(path.c_str(), c.mode), 0) << c.name;
    }
    EXPECT_EQ(platform::IsPrivateFolder(path), c.is_private) << c.name;
  }
  ASSERT_EQ(symlink((dir_ + "own").c_str(), (dir_ + "link").c_str()), 0);
  EXPECT_FALSE(platform::IsPrivateFolder(dir_ + "link"));
  if (geteuid() != 0) return;  // only the superuser can give a folder away
  ASSERT_EQ(chown((dir_ + "own").c_str(), 65534, 65534), 0);
  EXPECT_FALSE(platform::IsPrivateFolder(dir_ + "own")) << "another user's";
}

TEST_F(PosixFiles, LinesAppendedByProcessesAtOnceStayWhole) {
  const std::unique_ptr<AppendingFile> first = OpenLog(dir_);
  const std::unique_ptr<AppendingFile> second = OpenLog(dir_);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->Append("one\n"));
  EXPECT_TRUE(second->Append("two\n")) << "at the end, not over the first";
  EXPECT_TRUE(first->Append("three\n"));
  EXPECT_EQ(Slurp(dir_ + "log"), "one\ntwo\nthree\n");
  EXPECT_EQ(first->Size(), 14u);

  // Writers of lines of different lengths, all at once.
  constexpr int kWriters = 4, kLines = 500;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::unique_ptr<AppendingFile> file = OpenLog(dir_);
      const std::string line =
          std::string(static_cast<std::size_t>(100 * (w + 1)), static_cast<char>('a' + w)) + "\n";
      for (int i = 0; i < kLines; ++i)
        if (!file || !file->Append(line)) _exit(1);
      _exit(0);
    }
    writers.push_back(child);
  }
  for (const pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream log(Slurp(dir_ + "log").substr(14));
  int lines = 0;
  for (std::string line; std::getline(log, line); ++lines) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.size(), 100 * static_cast<std::size_t>(line[0] - 'a' + 1)) << "line " << lines;
    ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "line " << lines;
  }
  EXPECT_EQ(lines, kWriters * kLines);
}

TEST_F(PosixFiles, OfProcessesThatMoveTheSameFileAsideOneMovesIt) {
  Put("log", "old\n");
  Put("log.1", "older\n");
  const std::unique_ptr<AppendingFile> first = OpenLog(dir_);
  const std::unique_ptr<AppendingFile> second = OpenLog(dir_);
  ASSERT_TRUE(first && second);

  // While another holds the file's lock, it is being moved: no second try.
  const int holder = open((dir_ + "log").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  EXPECT_FALSE(second->MoveAside("log.1"));
  close(holder);

  EXPECT_TRUE(first->MoveAside("log.1"));
  EXPECT_EQ(Slurp(dir_ + "log.1"), "old\n");
  EXPECT_FALSE(second->MoveAside("log.1")) << "gone from its name";
  const std::unique_ptr<AppendingFile> next = OpenLog(dir_);
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->Append("new\n"));
  EXPECT_FALSE(second->MoveAside("log.1")) << "its name on another file";
  EXPECT_TRUE(first->Append("late\n")) << "the moved file, still open";
  EXPECT_EQ(Slurp(dir_ + "log.1"), "old\nlate\n");
  EXPECT_EQ(Slurp(dir_ + "log"), "new\n");
}

TEST_F(PosixFiles, AnAppendThatCannotBeWrittenWholeFails) {
  // In a child, which alone gets the file size limit.
  Put("log", std::string(100, 'x'));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{128, 128};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::unique_ptr<AppendingFile> file = OpenLog(dir_);
    const bool whole = file && file->Append(std::string(100, 'y'));
    const bool beyond = file && file->Append("z");
    _exit(!file ? 2 : whole || beyond ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
}

}  // namespace

// One table of cases for every file system the program may be handed: the
// running system's (FileSystem itself, on POSIX or under Wine) and the fake
// that the unit tests use, so that the fake cannot drift from the real ones.
// Every call of the seam has its row.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/text_rules.h"
#include "system/file_system.h"
#include "tests/fakes.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_world.h"
#include "tests/support/scratch.h"

namespace platform {
void PrintTo(const FileStamp& stamp, std::ostream* out) {
  *out << stamp.identity.value_or("-") << "/" << stamp.size << "/" << stamp.modified << "/"
       << (stamp.changed ? std::to_string(*stamp.changed) : "-");
}
}  // namespace platform

namespace {

using Names = std::vector<std::string>;

// A folder to work in, on one file system.
class FileWorld {
 public:
  virtual ~FileWorld() = default;
  virtual FileSystem& files() = 0;
  virtual std::string Path(const std::string& name) = 0;  // name may hold "/" for a sub-folder
  virtual void Put(const std::string& name, const std::string& bytes) = 0;
  virtual std::optional<std::string> Get(const std::string& name) = 0;
  virtual Names NamesHere() = 0;  // the names in the folder, sorted
  virtual void MakeFolder(const std::string& name) = 0;
  virtual void MakeReadOnly(const std::string& name) = 0;
  // Another file takes the name, where the system lets it while the file is
  // open for reading.
  virtual void ReplaceBehindTheReader(const std::string& name, const std::string& bytes) = 0;
  // A symbolic link of name to target (a name here), where the system lets
  // this process make one; false where it does not.
  virtual bool MakeLink(const std::string& name, const std::string& target) = 0;
  // name as a second name of the file target (a hard link); false where
  // the system cannot make one.
  virtual bool MakeHardLink(const std::string& name, const std::string& target) = 0;
  // The file's modification time set to what it was at the stamp before,
  // as touch -r or a tag editor that keeps the time does.
  virtual void PutModifiedBack(const std::string& name, const platform::FileStamp& before) = 0;
  // The path of something here that is neither a file nor a folder.
  virtual std::string MakeOther() = 0;
  // The folder name, of this user's alone where the system tells such a
  // folder by its mode (then true).
  virtual bool MakePrivateFolder(const std::string& name) = 0;
  // The path of the file name by a short name the system keeps apart from
  // it; nullopt where it keeps none.
  virtual std::optional<std::string> ShortPathOf(const std::string& name) = 0;
};

class RealWorld : public FileWorld {
 public:
  FileSystem& files() override { return files_; }
  std::string Path(const std::string& name) override {
    return (std::filesystem::path(scratch_.path()) / std::filesystem::path(name).make_preferred())
        .string();
  }
  void Put(const std::string& name, const std::string& bytes) override {
    test_files::WriteBytes(Path(name), bytes);
  }
  std::optional<std::string> Get(const std::string& name) override {
    return test_files::ReadBytes(Path(name));
  }
  Names NamesHere() override { return test_files::NamesIn(scratch_.path()); }
  void MakeFolder(const std::string& name) override {
    std::filesystem::create_directories(Path(name));
  }
  void MakeReadOnly(const std::string& name) override {
    std::filesystem::permissions(Path(name),
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  }
  void ReplaceBehindTheReader(const std::string& name, const std::string& bytes) override {
    Put("saved.tmp", bytes);
    std::error_code refused;  // Windows refuses it while the reader holds the file
    std::filesystem::rename(Path("saved.tmp"), Path(name), refused);
    if (refused) std::filesystem::remove(Path("saved.tmp"));
  }
  bool MakeLink(const std::string& name, const std::string& target) override {
    // Wine makes no links for a Windows program, even where it says it did.
    std::error_code refused;
    std::filesystem::create_symlink(target, Path(name), refused);
    return !refused && std::filesystem::is_symlink(Path(name), refused);
  }
  bool MakeHardLink(const std::string& name, const std::string& target) override {
    std::error_code refused;
    std::filesystem::create_hard_link(Path(target), Path(name), refused);
    return !refused && std::filesystem::hard_link_count(Path(name), refused) == 2;
  }
  void PutModifiedBack(const std::string& name, const platform::FileStamp&) override {
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(Path(name));
    Put(name, "written again");
    std::filesystem::last_write_time(Path(name), time);
  }
  std::string MakeOther() override { return test_files::MakeOther(Path("")); }
  bool MakePrivateFolder(const std::string& name) override {
    return test_files::MakePrivateFolder(Path(name));
  }
  std::optional<std::string> ShortPathOf(const std::string& name) override {
    return test_files::ShortPathOf(Path(name));
  }

 private:
  test_files::Scratch scratch_{"vidbinder-contract"};
  FileSystem files_{platform::SystemTextRules()};
};

class FakeWorld : public FileWorld {
 public:
  FakeWorld() { files_.folders.insert(kRoot); }
  FileSystem& files() override { return files_; }
  std::string Path(const std::string& name) override {
    std::string path = kRoot + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  void Put(const std::string& name, const std::string& bytes) override {
    files_.files[Path(name)] = bytes;
  }
  std::optional<std::string> Get(const std::string& name) override {
    const auto file = files_.files.find(files_.Followed(Path(name)));
    if (file == files_.files.end()) return std::nullopt;
    return file->second;
  }
  Names NamesHere() override {
    Names names;
    for (const auto& [path, bytes] : files_.files)
      if (FakeFolderOf(path) == kRoot) names.push_back(path.substr(kRoot.size()));
    for (const std::string& folder : files_.folders)
      if (folder != kRoot && FakeFolderOf(folder.substr(0, folder.size() - 1)) == kRoot)
        names.push_back(folder.substr(kRoot.size(), folder.size() - kRoot.size() - 1));
    std::sort(names.begin(), names.end());
    return names;
  }
  void MakeFolder(const std::string& name) override { files_.folders.insert(Path(name) + "\\"); }
  void MakeReadOnly(const std::string& name) override { files_.read_only.insert(Path(name)); }
  void ReplaceBehindTheReader(const std::string& name, const std::string& bytes) override {
    Put(name, bytes);
  }
  bool MakeLink(const std::string& name, const std::string& target) override {
    files_.links[Path(name)] = Path(target);
    return true;
  }
  bool MakeHardLink(const std::string& name, const std::string& target) override {
    files_.files[Path(name)] = files_.files[Path(target)];
    files_.same_file[Path(name)] = Path(target);
    return true;
  }
  void PutModifiedBack(const std::string& name, const platform::FileStamp& before) override {
    // Other bytes each time: the fake sees a write by its bytes.
    Put(name, "written again " + std::to_string(++puts_back_));
    files_.StampOf(Path(name));
    files_.stamps[*files_.FileIdentity(Path(name))].modified = before.modified;
  }
  std::string MakeOther() override {
    files_.others.insert(Path("pipe"));
    return Path("pipe");
  }
  bool MakePrivateFolder(const std::string& name) override {
    MakeFolder(name);
    files_.private_folders.insert(Path(name));
    return true;
  }
  std::optional<std::string> ShortPathOf(const std::string& name) override {
    const std::string short_path = Path("FILMCL~1.MPE");
    files_.files[short_path] = files_.files[Path(name)];
    files_.long_names[short_path] = name;
    return short_path;
  }

 private:
  const std::string kRoot = "F:\\work\\";
  int puts_back_ = 0;
  MemoryFileSystem files_;
};

// A test parameter holds a factory rather than a finished world, so each test starts with an empty
// folder of its own.
struct World {
  const char* name;
  std::function<std::unique_ptr<FileWorld>()> make;
};
// GoogleTest finds this by its name and prints the parameter with it in messages.
void PrintTo(const World& world, std::ostream* out) { *out << world.name; }

class FileSystemContract : public ::testing::TestWithParam<World> {
 protected:
  FileSystemContract() : world_(GetParam().make()), files_(world_->files()) {}

  platform::Result<void> Write(const std::string& name, const std::string& bytes,
                               WriteOptions options = {}) {
    return WriteWholeFile(files_, world_->Path(name), bytes, options);
  }

  // world_ has to be declared before files_: members are initialized in this order, and files_
  // refers to an object that world_ owns.
  std::unique_ptr<FileWorld> world_;
  FileSystem& files_;
};

// Bytes of every value, so that nothing on the way changes any.
std::string EveryByte(std::size_t size) {
  std::string bytes(size, '\0');
  // 7 shares no factor with 256, so any 256 bytes in a row hold every value once; i = 37 gives 259
  // % 256 = 3. The first byte is NUL, so treating the bytes as a C string would show at once.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  return bytes;
}

TEST_P(FileSystemContract, AWriteCreatesOrReplacesWithExactlyTheBytes) {
  EXPECT_TRUE(Write("clip.mkv.avs", "a longer first content\r\n"));
  EXPECT_EQ(world_->Get("clip.mkv.avs"), "a longer first content\r\n");
  // The second content is shorter than the first, so a write into the old file without cutting it
  // would leave a tail. The length 3 is given because the literal alone would end at its NUL.
  EXPECT_TRUE(Write("clip.mkv.avs", std::string("x\0y", 3)));
  EXPECT_EQ(world_->Get("clip.mkv.avs"), std::string("x\0y", 3));
  const std::string large = EveryByte(3 * 1024 * 1024 + 5);
  EXPECT_TRUE(Write("large.avs", large));
  EXPECT_EQ(world_->Get("large.avs"), large);
  EXPECT_TRUE(Write("empty.avs", ""));
  EXPECT_EQ(world_->Get("empty.avs"), "");
  EXPECT_EQ(world_->NamesHere(), Names({"clip.mkv.avs", "empty.avs", "large.avs"}));
}

TEST_P(FileSystemContract, AWriteThatStopsEarlyKeepsTheOldFileAndLeavesNothing) {
  world_->Put("clip.mkv.avs", "old\r\n");
  const platform::Result<void> written = files_.WriteFile(
      world_->Path("clip.mkv.avs"),
      [](const BytesSink& put) { return put("part of a new script") && false; }, {});
  ASSERT_FALSE(written);
  const SystemError& error = written.failure().reason;
  EXPECT_FALSE(error.code == 0 && error.reason.empty()) << "a failure says why";
  EXPECT_EQ(written.failure().path, world_->Path("clip.mkv.avs"));
  EXPECT_EQ(world_->Get("clip.mkv.avs"), "old\r\n");
  EXPECT_EQ(world_->NamesHere(), Names{"clip.mkv.avs"});
}

TEST_P(FileSystemContract, AWriteFailsWhereNoFileCanBeAndLeavesNothing) {
  world_->MakeFolder("folder.avs");
  for (const char* name : {"missing/f.avs", "folder.avs"}) {
    const platform::Result<void> written = Write(name, "x");
    ASSERT_FALSE(written) << name;
    const SystemError& error = written.failure().reason;
    EXPECT_FALSE(error.code == 0 && error.reason.empty()) << name;
  }
  EXPECT_EQ(world_->NamesHere(), Names{"folder.avs"});
}

// A name as long as the file system allows can be written, one longer
// cannot: what the program refuses a video for before it writes anything.
TEST_P(FileSystemContract, ANameAsLongAsTheLimitIsWrittenOneLongerIsNot) {
  const std::size_t longest = files_.LongestNameIn(world_->Path(""));
  ASSERT_GE(longest, 12u);
  ASSERT_LE(longest, 1024u);
  const std::string fits(longest - 4, 'a'), too_long(longest - 3, 'a');
  EXPECT_EQ(files_.NameLength(fits + ".avs"), longest);
  EXPECT_TRUE(Write(fits + ".avs", "x"));
  EXPECT_FALSE(Write(too_long + ".avs", "x"));
  EXPECT_EQ(world_->NamesHere(), Names{fits + ".avs"});
}

// On POSIX a rename needs write permission on the folder, not on the file it replaces, so the move
// alone would succeed. The refusal has to come from a check of the target, which RealFileSystem
// makes before it creates the temporary file.
TEST_P(FileSystemContract, AReadOnlyFileIsNotReplaced) {
  world_->Put("clip.mkv.avs", "old\r\n");
  world_->MakeReadOnly("clip.mkv.avs");
  EXPECT_FALSE(Write("clip.mkv.avs", "new\r\n"));
  EXPECT_EQ(world_->Get("clip.mkv.avs"), "old\r\n");
  EXPECT_EQ(world_->NamesHere(), Names{"clip.mkv.avs"});
}

TEST_P(FileSystemContract, OnlyWhereNoneNeverReplacesWhatHasTheName) {
  WriteOptions only_where_none;
  only_where_none.only_where_none = true;
  // With durable set as well, the real write also goes through the flush that comes before the
  // move.
  only_where_none.durable = true;
  world_->Put("theirs.ini", "DGIndex_Param=theirs\r\n");
  EXPECT_TRUE(Write("Vidbinder.ini", "defaults\r\n", only_where_none));
  EXPECT_FALSE(Write("theirs.ini", "defaults\r\n", only_where_none));
  // The name is taken here by the file this test wrote itself two steps earlier, so a second write
  // with the same options must fail too.
  EXPECT_FALSE(Write("Vidbinder.ini", "other\r\n", only_where_none));
  EXPECT_EQ(world_->Get("theirs.ini"), "DGIndex_Param=theirs\r\n");
  EXPECT_EQ(world_->Get("Vidbinder.ini"), "defaults\r\n");
  EXPECT_EQ(world_->NamesHere(), Names({"Vidbinder.ini", "theirs.ini"}));
}

TEST_P(FileSystemContract, ReadingGivesEveryByteAndFailsOnlyForWhatCannotBeOpened) {
  const std::string large = EveryByte(600 * 1024 + 7);
  world_->Put("Vidbinder.txt", large);
  world_->MakeFolder("folder.txt");
  const std::unique_ptr<FileReader> reader =
      OpenedForReading(files_, world_->Path("Vidbinder.txt"));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->Size(), large.size());
  EXPECT_EQ(ReadThrough(reader.get()), large);
  for (const char* name : {"missing.txt", "folder.txt"}) {
    const platform::Result<std::unique_ptr<FileReader>> none =
        files_.OpenForReading(world_->Path(name));
    ASSERT_FALSE(none) << name;
    const SystemError& error = none.failure().reason;
    EXPECT_FALSE(error.code == 0 && error.reason.empty()) << name;
  }
  EXPECT_TRUE(files_.IsExistingFile(world_->Path("Vidbinder.txt")));
  EXPECT_FALSE(files_.IsExistingFile(world_->Path("folder.txt")));
  EXPECT_FALSE(files_.IsExistingFile(world_->Path("missing.txt")));
}

// A file written at the final path of a link replaces what the link leads
// to, and the link stays; a path that is no link is its own final path.
TEST_P(FileSystemContract, TheFinalPathIsWhereEveryLinkLeads) {
  world_->Put("mine.ini", "mine\r\n");
  const std::string mine = world_->Path("mine.ini");
  const platform::Result<std::string> own = files_.FinalPath(mine);
  ASSERT_TRUE(own);
  EXPECT_EQ(files_.FileIdentity(*own), files_.FileIdentity(mine));
  const platform::Result<std::string> none = files_.FinalPath(world_->Path("none.ini"));
  ASSERT_FALSE(none);
  EXPECT_FALSE(none.failure().reason.code == 0 && none.failure().reason.reason.empty());
  if (!world_->MakeLink("link.ini", "mine.ini") || !world_->MakeLink("dangling.ini", "none.ini"))
    GTEST_SKIP() << "no symbolic link can be made here";
  const platform::Result<std::string> through = files_.FinalPath(world_->Path("link.ini"));
  ASSERT_TRUE(through);
  EXPECT_EQ(files_.FileIdentity(*through), files_.FileIdentity(mine));
  EXPECT_TRUE(WriteWholeFile(files_, *through, "new\r\n"));
  EXPECT_EQ(world_->Get("mine.ini"), "new\r\n");
  EXPECT_EQ(world_->Get("link.ini"), "new\r\n");
  EXPECT_FALSE(files_.FinalPath(world_->Path("dangling.ini")));
}

// A file is read as it was opened, even when an editor saves a new one
// under its name meanwhile; a reader that is told to stop stops.
TEST_P(FileSystemContract, AReaderReadsTheFileItOpened) {
  const std::string large = EveryByte(600 * 1024 + 7);
  world_->Put("Vidbinder.txt", large);
  const std::unique_ptr<FileReader> reader =
      OpenedForReading(files_, world_->Path("Vidbinder.txt"));
  ASSERT_NE(reader, nullptr);
  world_->ReplaceBehindTheReader("Vidbinder.txt", "makeAVIS\r\n");
  std::string first;
  EXPECT_TRUE(reader->Read([&first](std::string_view block) {
    first += block;
    return false;
  })) << "a refused block ends the reading, and is no failure";
  EXPECT_EQ(first + ReadThrough(reader.get()).value_or(""), large);
}

// A folder lists each name in it once, with what it names; "." and ".."
// are none of them.
TEST_P(FileSystemContract, AListingGivesEachNameOnceWithItsKind) {
  world_->Put("b.mkv", "video");
  world_->Put("a.avs", "script");
  world_->MakeFolder("sub");
  world_->Put("sub/deeper.mkv", "not listed");
  const platform::Result<std::vector<FolderEntry>> entries = files_.ListFolder(world_->Path(""));
  ASSERT_TRUE(entries);
  std::vector<std::pair<std::string, PathKind>> listed;
  for (const FolderEntry& entry : *entries) {
    EXPECT_TRUE(entry.name.spelled) << entry.name.bytes;
    EXPECT_EQ(entry.name.exact, entry.name.bytes) << "a plain name has one spelling";
    listed.emplace_back(entry.name.bytes, entry.kind);
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, PathKind>>{{"a.avs", PathKind::kFile},
                                                                   {"b.mkv", PathKind::kFile},
                                                                   {"sub", PathKind::kFolder}}));
  for (const char* missing : {"missing", "b.mkv"}) {
    const platform::Result<std::vector<FolderEntry>> none =
        files_.ListFolder(world_->Path(missing));
    ASSERT_FALSE(none) << missing;
    EXPECT_FALSE(none.failure().reason.code == 0 && none.failure().reason.reason.empty())
        << missing;
  }
}

// What a path names, a link followed.
TEST_P(FileSystemContract, KindOfTellsAFileAFolderSomethingElseAndNothing) {
  world_->Put("clip.mkv", "video");
  world_->MakeFolder("folder");
  const std::string other = world_->MakeOther();
  EXPECT_EQ(files_.KindOf(world_->Path("clip.mkv")), PathKind::kFile);
  EXPECT_EQ(files_.KindOf(world_->Path("folder")), PathKind::kFolder);
  EXPECT_EQ(files_.KindOf(other), PathKind::kOther);
  EXPECT_EQ(files_.KindOf(world_->Path("missing.mkv")), PathKind::kMissing);
  EXPECT_EQ(files_.KindOf(world_->Path("missing/clip.mkv")), PathKind::kMissing);
  if (world_->MakeLink("link.mkv", "clip.mkv")) {
    EXPECT_EQ(files_.KindOf(world_->Path("link.mkv")), PathKind::kFile);
  }
}

// Every name of one file gives one identity, another file another; a
// missing file none.
TEST_P(FileSystemContract, AFileHasOneIdentityForEveryNameItHas) {
  world_->Put("clip.mkv", "video");
  world_->Put("other.mkv", "video");
  const std::optional<std::string> clip = files_.FileIdentity(world_->Path("clip.mkv"));
  ASSERT_TRUE(clip);
  EXPECT_NE(files_.FileIdentity(world_->Path("other.mkv")), clip);
  EXPECT_EQ(files_.FileIdentity(world_->Path("missing.mkv")), std::nullopt);
  if (world_->MakeLink("link.mkv", "clip.mkv")) {
    EXPECT_EQ(files_.FileIdentity(world_->Path("link.mkv")), clip) << "through a symbolic link";
  }
  if (world_->MakeHardLink("hard.mkv", "clip.mkv")) {
    EXPECT_EQ(files_.FileIdentity(world_->Path("hard.mkv")), clip) << "a second name";
  }
}

// A file's stamp moves with every write, whatever it writes, and with a
// new file under its name; every name of one file gives its one stamp;
// nothing, a folder or a pipe gives none. Setting the modification time
// back leaves the change time moved, where the system keeps one.
TEST_P(FileSystemContract, AStampMovesWithEveryWriteAndEveryNewFile) {
  ASSERT_TRUE(Write("clip.mkv.ffindex", "index"));
  const std::optional<platform::FileStamp> first = files_.StampOf(world_->Path("clip.mkv.ffindex"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 5u);
  EXPECT_EQ(files_.StampOf(world_->Path("clip.mkv.ffindex")), first) << "asked twice";
  ASSERT_TRUE(Write("clip.mkv.ffindex", "index"));
  const std::optional<platform::FileStamp> rewritten =
      files_.StampOf(world_->Path("clip.mkv.ffindex"));
  ASSERT_TRUE(rewritten);
  EXPECT_NE(rewritten, first) << "the same bytes written again";
  world_->ReplaceBehindTheReader("clip.mkv.ffindex", "INDEX");
  const std::optional<platform::FileStamp> replaced =
      files_.StampOf(world_->Path("clip.mkv.ffindex"));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->size, 5u);
  if (rewritten->identity) {
    EXPECT_NE(replaced->identity, rewritten->identity);
  }
  // (A new name changes the file's change time, on POSIX and NTFS.)
  if (world_->MakeHardLink("hard.ffindex", "clip.mkv.ffindex")) {
    EXPECT_EQ(files_.StampOf(world_->Path("hard.ffindex")),
              files_.StampOf(world_->Path("clip.mkv.ffindex")))
        << "a second name";
  }
  if (world_->MakeLink("link.ffindex", "clip.mkv.ffindex")) {
    EXPECT_EQ(files_.StampOf(world_->Path("link.ffindex")),
              files_.StampOf(world_->Path("clip.mkv.ffindex")))
        << "a symbolic link";
  }
  world_->MakeFolder("folder.ffindex");
  EXPECT_EQ(files_.StampOf(world_->Path("folder.ffindex")), std::nullopt);
  EXPECT_EQ(files_.StampOf(world_->Path("missing.ffindex")), std::nullopt);
  EXPECT_EQ(files_.StampOf(world_->MakeOther()), std::nullopt);

  world_->Put("clip.mkv", "video");
  // Put back once first, so that its time is one the setter gives exactly
  // (whole seconds where it takes no less, as mingw's under Wine).
  const std::optional<platform::FileStamp> put = files_.StampOf(world_->Path("clip.mkv"));
  ASSERT_TRUE(put);
  world_->PutModifiedBack("clip.mkv", *put);
  const std::optional<platform::FileStamp> video = files_.StampOf(world_->Path("clip.mkv"));
  ASSERT_TRUE(video);
  world_->PutModifiedBack("clip.mkv", *video);
  const std::optional<platform::FileStamp> edited = files_.StampOf(world_->Path("clip.mkv"));
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->modified, video->modified);
  if (!video->changed) GTEST_SKIP() << "no change time here";
  EXPECT_NE(edited->changed, video->changed);
}

// Only a folder of this user's alone is private: a shared one, a file, a
// link to a private folder and nothing are not.
TEST_P(FileSystemContract, OnlyAFolderOfThisUsersAloneIsPrivate) {
  world_->MakeFolder("shared");
  world_->Put("file", "");
  EXPECT_FALSE(files_.IsPrivateFolder(world_->Path("shared")));
  EXPECT_FALSE(files_.IsPrivateFolder(world_->Path("file")));
  EXPECT_FALSE(files_.IsPrivateFolder(world_->Path("missing")));
  if (!world_->MakePrivateFolder("own")) return;  // no such folders here
  EXPECT_TRUE(files_.IsPrivateFolder(world_->Path("own")));
  if (world_->MakeLink("link", "own")) {
    EXPECT_FALSE(files_.IsPrivateFolder(world_->Path("link")));
  }
}

// The long name of a file named by a short one; never another name.
TEST_P(FileSystemContract, TheLongNameIsTheNameKeptInFull) {
  world_->Put("Film Clip.mpeg", "video");
  const std::optional<std::string> own = files_.LongNameOf(world_->Path("Film Clip.mpeg"));
  EXPECT_TRUE(!own || *own == "Film Clip.mpeg") << *own;
  EXPECT_EQ(files_.LongNameOf(world_->Path("missing.mpeg")), std::nullopt);
  const std::optional<std::string> short_path = world_->ShortPathOf("Film Clip.mpeg");
  if (!short_path) GTEST_SKIP() << "no short names here";
  EXPECT_EQ(files_.LongNameOf(*short_path), "Film Clip.mpeg");
}

// The last argument names each run after its world, so results show Real or Fake instead of an
// index; GoogleTest wants such names unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryFileSystem, FileSystemContract,
    ::testing::Values(World{"Real", [] { return std::make_unique<RealWorld>(); }},
                      World{"Fake", [] { return std::make_unique<FakeWorld>(); }}),
    [](const ::testing::TestParamInfo<World>& world) { return std::string(world.param.name); });

}  // namespace

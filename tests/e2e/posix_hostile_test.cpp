// End to end on POSIX systems: the program started the ways a desktop, a
// careless parent or a hostile user can start it, in folders and on file
// systems that once made it run the wrong tools, leave files behind or
// change files it must not. Each row checks the folders byte for byte, what
// each stand-in received, the beeps, the exit code and the reason lines.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"
#include "tests/posix/display_server.h"
#include "tests/posix/failing_calls.h"
#include "tests/posix/recording_tool.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Runs = std::vector<ToolRun>;

// The folder that holds dir (both ending in "/").
std::string ParentOf(const std::string& dir) {
  return dir.substr(0, dir.rfind('/', dir.size() - 2) + 1);
}

// Whether the locale name is built in the folder that LOCPATH names, where
// the test "posix_locales" builds the locales the tests use.
bool LocaleBuilt(const char* name) {
  const char* folder = std::getenv("LOCPATH");
  std::error_code error;
  return folder && fs::is_regular_file(std::string(folder) + "/" + name + "/LC_CTYPE", error);
}

std::string NoLocale(const char* name) {
  return std::string("the locale ") + name +
         " is not built (ctest builds it into the folder LOCPATH names: the fixture "
         "posix_locales)";
}

constexpr char kNoFilter[] =
    "the seccomp filter that makes calls fail as a file system would is for Linux on x86-64";

StartConditions WithEnvironment(const Words& environment) {
  StartConditions conditions;
  conditions.environment = environment;
  return conditions;
}

// The entries a usual job adds to the folders: the script of video, and in
// the program folder the parameter file and the sample where they were not.
Tree UsualJobFiles(const Harness& h, const std::string& video, int active_line) {
  return {{video + ".avs", FileEntry(BuiltInScript(video, active_line))},
          {h.SettingsBase() + ".ini", FileEntry(kDefaultParameterFile)},
          {h.SamplePath(), FileEntry(SampleFile(active_line))}};
}

// The whole of a quiet job with the built-in template and the usual tools:
// nothing shown, no beep, no reason, only its files added.
void ExpectQuietJob(const Harness& h, const UsualTools& tools, const std::string& video,
                    const Tree& before, const ProgramRun& run, const std::string& why) {
  EXPECT_TRUE(EndedWithBeeps(run, 0)) << why;
  EXPECT_EQ(run.boxes, std::vector<Box>{}) << why;
  EXPECT_EQ(run.reasons, Words{}) << why;
  EXPECT_TRUE(SameTree(TreeOf(h), Changed(before, UsualJobFiles(h, video, kAvcSourceLine)))) << why;
  EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}})) << why;
  EXPECT_EQ(h.RunsOf(tools.wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}})) << why;
}

TEST(PosixHostile, AFolderNameEndingInALeadByteIsStillTheProgramsFolder) {
  // In GBK, 0xE9 begins a two-byte character, but the "/" after it is no
  // second byte of one: the folder ends there. Its parent holds tools of
  // the same names, which a folder cut before "Caf\xE9" would run.
  if (!LocaleBuilt("zh_CN.GBK")) GTEST_SKIP() << NoLocale("zh_CN.GBK");
  Harness h("tools/Caf\xE9");
  const UsualTools tools(h);
  const std::string parent = ParentOf(h.ProgramDir());
  const Words parents_tools = {parent + "DGAVCIndex.exe", parent + "makeAVIS.exe"};
  for (const std::string& tool : parents_tools) h.AddTool(tool);
  const Words parent_names = h.Names(parent);
  const std::string video = h.AddVideo("clip.mkv");
  const Tree before = TreeOf(h);
  const ProgramRun run = h.Run({video}, false, WithEnvironment({"LC_ALL=zh_CN.GBK"}));
  ExpectQuietJob(h, tools, video, before, run, "zh_CN.GBK");
  for (const std::string& tool : parents_tools) EXPECT_EQ(h.RunsOf(tool), Runs{}) << tool;
  EXPECT_EQ(h.Names(parent), parent_names) << "nothing written beside the program's folder";
}

// The programs a desktop session may offer for the notice, the question and
// the beep.
const Words kDesktopTools = {"zenity", "kdialog", "canberra-gtk-play", "paplay", "notify-send"};

TEST(PosixHostile, WithoutASearchPathNoDesktopToolInTheCurrentDirectoryRuns) {
  // Without a terminal but with a display, the program looks for desktop
  // tools on PATH; an empty or missing PATH is the system's default path,
  // and an empty entry in it is skipped: never the current directory (here
  // the video folder, which holds stand-ins of every such tool). Whatever
  // the machine has installed there may run and fail; only the planted ones
  // are watched.
  struct Case {
    const char* why;
    std::string path_change;
  } cases[] = {{"PATH unset", "PATH"},
               {"PATH empty", "PATH="},
               // An empty entry is no folder, least of all the current one.
               {"an empty entry in PATH", "PATH=/usr/bin:"}};
  for (const Case& c : cases) {
    for (const bool with_video : {false, true}) {
      const std::string why = std::string(c.why) + (with_video ? ", a failing video" : ", notice");
      Harness h;
      const UsualTools tools(h);
      for (const std::string& name : kDesktopTools) h.AddTool(h.VideoDir() + name);
      const std::string video = h.AddVideo("clip.mkv");
      h.MakeDir(video + ".avs");  // the script cannot be written: a beep
      const Tree before = TreeOf(h);
      StartConditions conditions = WithEnvironment({c.path_change, "DISPLAY"});
      conditions.without_terminal = true;
      conditions.display_reachable = true;
      const ProgramRun run = h.Run(with_video ? Words{video} : Words{}, false, conditions);
      EXPECT_TRUE(run.ended) << why;
      EXPECT_EQ(run.exit_code, 0) << why;
      for (const std::string& name : kDesktopTools)
        EXPECT_EQ(h.RunsOf(h.VideoDir() + name), Runs{}) << why << ": " << name;
      if (with_video) {
        const Words lines = ProgramLines(run);
        EXPECT_EQ(lines.size(), 1u) << why;
        for (const std::string& line : lines) {
          EXPECT_TRUE(LineWithSystemReason(line, ProgramName() + ": " + video +
                                                     ": kann das Skript " + video +
                                                     ".avs nicht schreiben: "))
              << why;
        }
        EXPECT_TRUE(
            SameTree(TreeOf(h),
                     Changed(before, {{h.SettingsBase() + ".ini", FileEntry(kDefaultParameterFile)},
                                      {h.SamplePath(), FileEntry(SampleFile(kAvcSourceLine))}})))
            << why;
      } else {
        EXPECT_TRUE(SameTree(TreeOf(h), before)) << why;
      }
      EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << why;
      EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << why;
    }
  }
}

TEST(PosixHostile, AWrapperFoundThroughARelativeSearchPathEntryIsTheOneThatRuns) {
  // PATH's "bin" is a folder of the current directory (the video folder);
  // the wrapper runs in the program folder, which has a "bin" of its own.
  Harness h;
  const UsualTools tools(h);
  const std::string found = h.VideoDir() + "bin/avs2avi";
  const std::string other = h.ProgramDir() + "bin/avs2avi";
  h.MakeDir(h.VideoDir() + "bin");
  h.MakeDir(h.ProgramDir() + "bin");
  h.AddTool(found);
  h.AddTool(other);
  const std::string template_file = "AVISource(\"%1\")\r\nmakeAVIS=avs2avi\r\n";
  h.WriteFile(h.SettingsBase() + ".txt", template_file);
  const std::string video = h.AddVideo("clip.mkv");
  const Tree before = TreeOf(h);
  const ProgramRun run = h.Run({video}, false, WithEnvironment({"PATH=bin:/usr/bin:/bin"}));
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_EQ(run.reasons, Words{});
  EXPECT_TRUE(SameTree(
      TreeOf(h), Changed(before, {{video + ".avs", FileEntry("AVISource(\"" + video + "\")\r\n")},
                                  {h.SettingsBase() + ".ini", FileEntry(kDefaultParameterFile)}})));
  EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}}));
  EXPECT_EQ(h.RunsOf(found), Runs({{WrapperArguments(video), h.ProgramDir()}}));
  EXPECT_EQ(h.RunsOf(other), Runs{});
  EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{});
}

// The dynamic loader that program names (its PT_INTERP), or "" for a
// program without one.
std::string LoaderOf(const std::string& program) {
  std::ifstream in(program, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header) ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return std::string();
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    in.seekg(static_cast<std::streamoff>(header.e_phoff + std::uint64_t{header.e_phentsize} *
                                                              static_cast<std::uint64_t>(i)));
    if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) return std::string();
    if (segment.p_type != PT_INTERP) continue;
    std::string path(segment.p_filesz, '\0');
    in.seekg(static_cast<std::streamoff>(segment.p_offset));
    in.read(path.data(), static_cast<std::streamsize>(path.size()));
    return path.c_str();  // without its NUL
  }
  return std::string();
}

TEST(PosixHostile, StartedThroughTheDynamicLoaderTheProgramKeepsItsOwnFolder) {
  // "ld-linux-x86-64.so.2 vidbinder video": the running executable is then
  // the loader. A copy of it lies in a folder of its own, beside tools of
  // the usual names, none of which may run, and nothing may land there.
  Harness h;
  const std::string system_loader = LoaderOf(h.ProgramDir() + ProgramName());
  if (system_loader.empty()) GTEST_SKIP() << "the program is linked statically: no loader";
  const UsualTools tools(h);
  const std::string loader_dir = ParentOf(h.VideoDir()) + "loader/";
  h.MakeDir(loader_dir);
  const std::string loader = loader_dir + fs::path(system_loader).filename().string();
  fs::copy_file(system_loader, loader);
  const Words loaders_tools = {loader_dir + "DGAVCIndex.exe", loader_dir + "makeAVIS.exe"};
  for (const std::string& tool : loaders_tools) h.AddTool(tool);
  const Words loader_names = h.Names(loader_dir);
  const std::string video = h.AddVideo("clip.mkv");
  const Tree before = TreeOf(h);
  StartConditions conditions;
  conditions.loader = loader;
  const ProgramRun run = h.Run({video}, false, conditions);
  ExpectQuietJob(h, tools, video, before, run, "through " + loader);
  for (const std::string& tool : loaders_tools) EXPECT_EQ(h.RunsOf(tool), Runs{}) << tool;
  EXPECT_EQ(h.Names(loader_dir), loader_names);
}

// A template of about size bytes of lines, each with "%1", and the wrapper's
// directive.
std::string LongTemplate(std::size_t size) {
  const std::string line = "# a line of the long script for %1\r\n";
  std::string text;
  text.reserve(size + line.size());
  while (text.size() < size) text += line;
  return text + "makeAVIS\r\n";
}

constexpr char kOldScript[] = "the script of the last run\r\n";

// The two ways the program makes a file before it takes its name: unnamed
// (Linux's O_TMPFILE), and where the file system cannot, under a name of
// its own that the program must remove again.
struct FileSystemKind {
  const char* why;
  bool unnamed_files_fail;
};
constexpr FileSystemKind kFileSystemKinds[] = {{"unnamed files", false},
                                               {"no unnamed files", true}};

// conditions on a file system of that kind; empty where it cannot be had.
std::optional<StartConditions> On(const FileSystemKind& kind, StartConditions conditions = {}) {
  if (kind.unnamed_files_fail && !posix_test::CallsCanBeMadeToFail()) return std::nullopt;
  conditions.unnamed_files_fail = kind.unnamed_files_fail;
  return conditions;
}

// The settings are read once per start, however many videos come: every
// script of a batch comes from the same template and parameters, and a
// template is not read again for each.
TEST(PosixHostile, TheSettingsAreReadOncePerStart) {
  Harness h;
  const UsualTools tools(h);
  const std::string template_file = LongTemplate(std::size_t{1} << 20);
  h.WriteFile(h.SettingsBase() + ".txt", template_file);
  h.WriteFile(h.SettingsBase() + ".mkv.txt", template_file);
  Words videos;
  for (int i = 0; i < 8; ++i) videos.push_back(h.AddVideo("clip " + std::to_string(i) + ".mkv"));
  videos.push_back(h.AddVideo("other.mpg"));
  const ProgramRun run = h.Run(videos);
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_EQ(h.RunsOf(tools.indexer).size(), videos.size());
  if (run.bytes_read < 0) GTEST_SKIP() << "the system does not count what the program reads";
  EXPECT_LT(run.bytes_read, 3LL << 20) << "each template read once: 2 MiB, and little else";
}

// Every signal whose default action ends a program, one row each, but
// SIGKILL, which no program can catch, the crashes (SIGSEGV and its kin),
// after which the program ends quietly, and SIGPIPE and SIGXFSZ, which the
// program ignores so that a write fails like any other.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP};

TEST(PosixHostile, EndedBySignalWhileWritingTheScriptLeavesNoTemporaryFile) {
  // The script of a 64 MiB template, about twice as large, takes a while
  // to write; the signal comes once a MiB of it is written. The old script
  // stays as it was, and no part of the new one is left under any name.
  const std::string template_file = LongTemplate(std::size_t{64} << 20);
  for (const FileSystemKind& kind : kFileSystemKinds) {
    Harness h;
    const UsualTools tools(h);
    h.WriteFile(h.SettingsBase() + ".txt", template_file);
    h.WriteFile(h.SettingsBase() + ".ini", kDefaultParameterFile);
    const std::string video = h.AddVideo("clip.mkv");
    h.WriteFile(video + ".avs", kOldScript);
    const Tree before = TreeOf(h);
    for (const int signal_number : kEndingSignals) {
      const std::string why = std::string(kind.why) + ", " + strsignal(signal_number);
      StartConditions signalled;
      signalled.signal_once_writing = signal_number;
      const std::optional<StartConditions> conditions = On(kind, signalled);
      if (!conditions) {
        std::cout << "skipped, " << why << ": " << kNoFilter << "\n";
        continue;
      }
      const ProgramRun run = h.Run({video}, false, *conditions);
      EXPECT_FALSE(run.ended) << why << ": the program finished before the signal came";
      EXPECT_EQ(run.signal, signal_number) << why << ": ended as the signal ends a program";
      EXPECT_EQ(run.beeps, 0) << why;
      EXPECT_EQ(run.reasons, Words{}) << why;
      EXPECT_TRUE(SameTree(TreeOf(h), before)) << why;
      EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << why;
      EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << why;
    }
  }
}

TEST(PosixHostile, MemoryExhaustedWhileWritingTheScriptLeavesNoTemporaryFile) {
#ifdef VIDBINDER_E2E_SANITIZED
  GTEST_SKIP() << "the sanitizer runtime needs far more address space than any limit leaves";
#endif
  // Two MiB of lines go into the script first; then a line of 8 Mi times
  // "%1", whose filled text (over 300 MiB) cannot be had within the limit.
  std::string template_file = LongTemplate(std::size_t{2} << 20);
  for (int i = 0; i < (1 << 23); ++i) template_file += "%1";
  template_file += "\r\n";
  for (const FileSystemKind& kind : kFileSystemKinds) {
    StartConditions limited;
    limited.address_space_limit = 256L << 20;
    const std::optional<StartConditions> conditions = On(kind, limited);
    if (!conditions) {
      std::cout << "skipped, " << kind.why << ": " << kNoFilter << "\n";
      continue;
    }
    Harness h;
    const UsualTools tools(h);
    h.WriteFile(h.SettingsBase() + ".txt", template_file);
    h.WriteFile(h.SettingsBase() + ".ini", kDefaultParameterFile);
    const std::string video = h.AddVideo("a video of a long name, to fill the line.mkv");
    h.WriteFile(video + ".avs", kOldScript);
    const Tree before = TreeOf(h);
    const ProgramRun run = h.Run({video}, false, *conditions);
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << kind.why;
    EXPECT_EQ(run.reasons.size(), 1u) << kind.why;
    for (const std::string& line : run.reasons)
      EXPECT_TRUE(LineWithSystemReason(line, ProgramName() + ": " + video + ": ")) << kind.why;
    EXPECT_TRUE(SameTree(TreeOf(h), before)) << kind.why;
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << kind.why;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << kind.why;
  }
}

// The process id in a name ".vidbinder-<pid>-<n>.tmp", or "".
std::string ProcessIdOfPlantedName(const std::string& name) {
  const std::string start = ".vidbinder-", end = ".tmp";
  if (name.rfind(start, 0) != 0 || name.size() < start.size() + end.size() ||
      name.compare(name.size() - end.size(), end.size(), end) != 0)
    return std::string();
  const std::string middle = name.substr(start.size(), name.size() - start.size() - end.size());
  const std::size_t dash = middle.find('-');
  const auto digits = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  };
  if (dash == std::string::npos || !digits(middle.substr(0, dash)) ||
      !digits(middle.substr(dash + 1)))
    return std::string();
  return middle.substr(0, dash);
}

TEST(PosixHostile, TemporaryNamesMadeOfTheProcessIdTakenDoNotStopTheScript) {
  // Files of every name ".vidbinder-<pid>-<n>.tmp" that the program's
  // process id gives lie in the video folder before it starts. A template
  // and a parameter file are there, so the script is the only file written.
  for (const FileSystemKind& kind : kFileSystemKinds) {
    StartConditions planted;
    planted.process_id_names_taken = true;
    const std::optional<StartConditions> conditions = On(kind, planted);
    if (!conditions) {
      std::cout << "skipped, " << kind.why << ": " << kNoFilter << "\n";
      continue;
    }
    Harness h;
    const UsualTools tools(h);
    h.WriteFile(h.SettingsBase() + ".txt", "AVISource(\"%1\")\r\nmakeAVIS\r\n");
    h.WriteFile(h.SettingsBase() + ".ini", kDefaultParameterFile);
    const std::string video = h.AddVideo("clip.mkv");
    const Tree before = TreeOf(h);
    const ProgramRun run = h.Run({video}, false, *conditions);
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << kind.why;
    EXPECT_EQ(run.reasons, Words{}) << kind.why;
    // The planted files, each still empty, are set aside before the folders
    // are compared.
    Tree after = TreeOf(h);
    std::set<std::string> process_ids;
    int planted_files = 0;
    for (auto entry = after.begin(); entry != after.end();) {
      const std::string name = entry->first.substr(h.VideoDir().size());
      const std::string process_id = ProcessIdOfPlantedName(name);
      if (entry->first.rfind(h.VideoDir(), 0) == 0 && !process_id.empty()) {
        EXPECT_EQ(entry->second, FileEntry("")) << kind.why << ": " << name;
        process_ids.insert(process_id);
        ++planted_files;
        entry = after.erase(entry);
      } else {
        ++entry;
      }
    }
    EXPECT_EQ(planted_files, 100) << kind.why;
    EXPECT_EQ(process_ids.size(), 1u) << kind.why;
    EXPECT_TRUE(SameTree(
        after, Changed(before, {{video + ".avs", FileEntry("AVISource(\"" + video + "\")\r\n")}})))
        << kind.why;
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}}))
        << kind.why;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}}))
        << kind.why;
  }
}

// The owner, group and permission bits of path.
struct Ownership {
  uid_t owner;
  gid_t group;
  mode_t permissions;
  bool operator==(const Ownership& other) const {
    return owner == other.owner && group == other.group && permissions == other.permissions;
  }
};
void PrintTo(const Ownership& o, std::ostream* out) {
  *out << o.owner << ":" << o.group << " " << std::oct << o.permissions << std::dec;
}
Ownership OwnershipOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

TEST(PosixHostile, AsTheSuperuserAScriptKeepsItsOwnerAndAReadOnlyOneStays) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only the superuser can give a file to another user, and only to the "
                    "superuser does a read-only file's permission not forbid writing";
  struct Case {
    const char* why;
    Ownership before;
    bool replaced;
  } cases[] = {
      {"read-only (0444)", {0, 0, 0444}, false},
      {"another user's (4321:8765, 0640)", {4321, 8765, 0640}, true},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    const std::string script = video + ".avs";
    h.WriteFile(script, kOldScript);
    ASSERT_EQ(chown(script.c_str(), c.before.owner, c.before.group), 0) << c.why;
    ASSERT_EQ(chmod(script.c_str(), c.before.permissions), 0) << c.why;
    const Tree before = TreeOf(h);
    const ProgramRun run = h.Run({video});
    EXPECT_EQ(OwnershipOf(script), c.before) << c.why;
    if (c.replaced) {
      ExpectQuietJob(h, tools, video, before, run, c.why);
      continue;
    }
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.why;
    EXPECT_EQ(run.reasons, Words{ProgramName() + ": " + video + ": kann das Skript " + script +
                                 " nicht schreiben: sie ist schreibgeschützt"})
        << c.why;
    Tree expected = Changed(before, UsualJobFiles(h, video, kAvcSourceLine));
    expected[script] = FileEntry(kOldScript);
    EXPECT_TRUE(SameTree(TreeOf(h), expected)) << c.why;
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << c.why;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << c.why;
  }
}

TEST(PosixHostile, OnAFileSystemWithoutPermissionBitsTheScriptIsStillReplaced) {
  // Every chmod and chown fails with ENOSYS, as on a file system that keeps
  // no permissions, while the old script carries some of its own.
  if (!posix_test::CallsCanBeMadeToFail()) GTEST_SKIP() << kNoFilter;
  Harness h;
  const UsualTools tools(h);
  const std::string video = h.AddVideo("clip.mkv");
  h.WriteFile(video + ".avs", kOldScript);
  chmod((video + ".avs").c_str(), 0640);
  const Tree before = TreeOf(h);
  StartConditions conditions;
  conditions.permission_calls_fail = true;
  const ProgramRun run = h.Run({video}, false, conditions);
  ExpectQuietJob(h, tools, video, before, run, "no permission calls");
}

// A file at path of size bytes that holds bytes at offset and nothing
// (a hole) elsewhere.
void MakeSparseFile(const std::string& path, std::uint64_t size,
                    const std::vector<std::pair<std::uint64_t, std::string>>& pieces) {
  { std::ofstream create(path, std::ios::binary | std::ios::trunc); }
  fs::resize_file(path, size);
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  for (const auto& [offset, bytes] : pieces) {
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// Half the harness's time limit, in milliseconds: about what reading such a
// file whole takes.
constexpr long kSoonMs = 5000;
// All the program reads of such a file and of everything else it reads.
constexpr long long kReadAtMost = 64LL << 20;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(PosixHostile, HugeSparseSettingsFilesAreReadOnlyAsFarAsTheyMatter) {
  // Settings files of 4 GiB that are almost all hole: the program reads the
  // parameter file no further than its first MiB, the template to its first
  // NUL and the sample as far as the sample goes, so each run ends soon.
  struct Case {
    const char* why;
    const char* which;  // ".ini", ".txt" or "sample"
    std::vector<std::pair<std::uint64_t, std::string>> pieces;
  } cases[] = {
      {"parameter file of holes", ".ini", {}},
      {"parameter file, its key line at 2 MiB",
       ".ini",
       {{0, "; indexer settings\r\n"}, {2 * kMiB, "DGAVCIndex_Param=--wrong %1\r\n"}}},
      {"sample, the built-in template in use", "sample", {{0, "#load_stdcall_plugin"}}},
      {"template: a MiB of lines, a NUL, holes", ".txt", {}},
  };
  const std::string template_text = LongTemplate(kMiB);
  for (const Case& c : cases) {
    const std::string which = c.which;
    Harness h;
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    const std::string path = which == "sample" ? h.SamplePath() : h.SettingsBase() + which;
    auto pieces = c.pieces;
    if (which == ".txt") pieces = {{0, template_text + std::string(1, '\0')}};
    MakeSparseFile(path, 4 * kGiB, pieces);
    // The sample is the program's to replace, but never to write into: the
    // old file, still open here, keeps its size and its first byte.
    const int old_file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const Tree before = TreeOf(h);
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = h.Run({video});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), kSoonMs)
        << c.why;
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
    EXPECT_LT(run.bytes_read, kReadAtMost) << c.why;
    EXPECT_EQ(run.reasons, Words{}) << c.why;
    Tree added = UsualJobFiles(h, video, kAvcSourceLine);
    if (which == ".ini") added.erase(path);
    if (which == ".txt") {
      added = {{video + ".avs",
                FileEntry(Filled(template_text.substr(0, template_text.size() - 10), video))},
               {h.SettingsBase() + ".ini", FileEntry(kDefaultParameterFile)}};
    }
    EXPECT_TRUE(SameTree(TreeOf(h), Changed(before, added))) << c.why;
    struct stat info {};
    char first = 'x';
    EXPECT_EQ(fstat(old_file, &info), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), 4 * kGiB) << c.why;
    EXPECT_EQ(pread(old_file, &first, 1, 0), 1);
    EXPECT_EQ(first, pieces.empty() ? '\0' : pieces[0].second[0]) << c.why;
    close(old_file);
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}})) << c.why;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}})) << c.why;
  }
}

TEST(PosixHostile, ADialogToolThatCannotOpenItsDisplayLosesNoNotice) {
  // Started from a desktop without a terminal and without a video. Debian's
  // zenity, given a DISPLAY where no server listens, or one whose server
  // refuses this user, says "cannot open display" and ends with exit code
  // 1, the code of a No; it must not take the notice. Where a display is
  // there, a zenity that fails otherwise gives way to kdialog.
  struct Case {
    const char* why;
    bool display_reachable;  // else DISPLAY names one where nothing listens
    std::string zenity_ending;
    bool zenity_runs, kdialog_runs;
  } cases[] = {
      {"stale DISPLAY", false, "echo '(zenity): Gtk-WARNING: cannot open display' >&2; exit 1",
       false, false},
      {"a display, zenity fails", true, "exit 5", true, true},
      {"a display that refuses zenity", true,
       "echo 'Authorization required, but no authorization protocol specified' >&2; "
       "echo '(zenity): Gtk-WARNING: cannot open display: :77' >&2; exit 1",
       true, true},
  };
  const Words zenity_words = {"--info", "--no-wrap", "--title=" + kMissingVideoNotice.caption,
                              "--text=" + kMissingVideoNotice.text};
  const Words kdialog_words = {"--title", kMissingVideoNotice.caption, "--msgbox",
                               kMissingVideoNotice.text};
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    // The desktop's tools lie in a folder of their own, first on PATH.
    const std::string desktop = ParentOf(h.VideoDir()) + "desktop/";
    const std::string records = ParentOf(h.VideoDir()) + "desktop records/";
    h.MakeDir(desktop);
    h.MakeDir(records + "zenity/");
    posix_test::WriteRecordingTool(desktop + "zenity", records + "zenity/", c.zenity_ending);
    const std::string kdialog = desktop + "kdialog";
    h.AddTool(kdialog);
    const Tree before = TreeOf(h);
    // A reachable display is the harness's socket, named by WAYLAND_DISPLAY.
    StartConditions conditions = WithEnvironment(
        {"PATH=" + desktop.substr(0, desktop.size() - 1) + ":/usr/bin:/bin", "DISPLAY"});
    const posix_test::AbsentDisplay stale;
    if (!c.display_reachable)
      conditions.environment = {conditions.environment[0], "DISPLAY=" + stale.Name(),
                                "WAYLAND_DISPLAY"};
    conditions.without_terminal = true;
    conditions.display_reachable = c.display_reachable;
    const ProgramRun run = h.Run({}, false, conditions);
    EXPECT_TRUE(run.ended) << c.why;
    EXPECT_EQ(run.exit_code, 0) << c.why;
    std::vector<Words> zenity_runs;
    for (const posix_test::ToolRecord& record : posix_test::RecordsIn(records + "zenity/"))
      zenity_runs.push_back(record.arguments);
    EXPECT_EQ(zenity_runs, c.zenity_runs ? std::vector<Words>{zenity_words} : std::vector<Words>{})
        << c.why;
    EXPECT_EQ(h.RunsOf(kdialog), c.kdialog_runs ? Runs({{kdialog_words, h.VideoDir()}}) : Runs{})
        << c.why;
    const std::string notice = kMissingVideoNotice.caption + ": " + kMissingVideoNotice.text;
    EXPECT_EQ(run.reasons, c.kdialog_runs ? Words{} : Words{notice}) << c.why;
    EXPECT_TRUE(SameTree(TreeOf(h), before)) << c.why;
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << c.why;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << c.why;
  }
}

TEST(PosixHostile, ADisplayThatNeverAnswersIsNoDisplay) {
  // Started from a desktop without a terminal. A stopped or wedged display
  // server still has connections queued for it; a real zenity would then
  // wait in its handshake for ever, which the stand-ins here do too. The
  // question, the beeps and the notice must go their other ways within a
  // few seconds, and the batch go on. Each case gives the display's
  // variables, with the server it needs kept until the end of the case.
  struct Case {
    const char* why;
    std::function<Words(std::unique_ptr<posix_test::DisplayServer>&,
                        std::unique_ptr<posix_test::FullQueuePort>&, StartConditions&)>
        arrange;
  } const cases[] = {
      {"Wayland, silent",
       [](auto&, auto&, StartConditions& conditions) {
         conditions.display_silent = true;
         return Words{"DISPLAY"};
       }},
      {"X over TCP, silent",
       [](auto& server, auto&, StartConditions&) {
         server =
             std::make_unique<posix_test::DisplayServer>(6100, posix_test::DisplayReply::kSilent);
         return Words{"WAYLAND_DISPLAY",
                      "DISPLAY=localhost:" + std::to_string(server->Port() - 6000)};
       }},
      {"X over TCP, its queue full",
       [](auto&, auto& port, StartConditions&) {
         port = std::make_unique<posix_test::FullQueuePort>();
         return Words{"WAYLAND_DISPLAY",
                      "DISPLAY=127.0.0.1:" + std::to_string(port->Port() - 6000)};
       }},
      // 6000 + 2147483647 overflowed an int: the sanitizer build ended.
      {"a display number beyond the ports",
       [](auto&, auto&, StartConditions&) {
         return Words{"WAYLAND_DISPLAY", "DISPLAY=localhost:2147483647"};
       }},
  };
  for (const Case& c : cases) {
    for (const bool with_videos : {true, false}) {
      const std::string why = std::string(c.why) + (with_videos ? ", videos" : ", notice");
      Harness h;
      const UsualTools tools(h);
      // The desktop's tools, first on PATH: each would wait for its display.
      const std::string desktop = ParentOf(h.VideoDir()) + "desktop/";
      const std::string records = ParentOf(h.VideoDir()) + "desktop records/";
      h.MakeDir(desktop);
      for (const std::string& name : kDesktopTools) {
        h.MakeDir(records + name + "/");
        posix_test::WriteRecordingTool(desktop + name, records + name + "/", "exit 0", "", "60");
      }
      const std::string script = h.AddVideo("old.avs");
      const std::string broken = h.AddVideo("broken.mkv");
      h.MakeDir(broken + ".avs");  // the script cannot be written: a beep
      const std::string video = h.AddVideo("clip.mkv");
      std::unique_ptr<posix_test::DisplayServer> server;
      std::unique_ptr<posix_test::FullQueuePort> full;
      StartConditions conditions;
      conditions.environment = c.arrange(server, full, conditions);
      conditions.environment.push_back("PATH=" + desktop.substr(0, desktop.size() - 1) +
                                       ":/usr/bin:/bin");
      conditions.without_terminal = true;
      const auto start = std::chrono::steady_clock::now();
      const ProgramRun run =
          h.Run(with_videos ? Words{script, broken, video} : Words{}, false, conditions);
      const auto took = std::chrono::steady_clock::now() - start;
      EXPECT_TRUE(run.ended) << why;
      EXPECT_EQ(run.exit_code, 0) << why;
      EXPECT_LT(took, std::chrono::seconds(8)) << why;
      for (const std::string& name : kDesktopTools)
        EXPECT_EQ(posix_test::RecordsIn(records + name + "/").size(), 0u) << why << ": " << name;
      if (!with_videos) {
        EXPECT_EQ(run.reasons, Words{kMissingVideoNotice.caption + ": " + kMissingVideoNotice.text})
            << why;
        continue;
      }
      // The question unasked is a No: the script is taken as a video. The
      // broken video fails alone; the one after it is done.
      EXPECT_EQ(ProgramLines(run).size(), 1u) << why;
      EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(script), h.VideoDir()},
                                               {AvcIndexerArguments(video), h.VideoDir()}}))
          << why;
      EXPECT_EQ(h.RunsOf(tools.wrapper), Runs({{WrapperArguments(script), h.ProgramDir()},
                                               {WrapperArguments(video), h.ProgramDir()}}))
          << why;
      EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine)) << why;
    }
  }
}

TEST(PosixHostile, ANameForgesNoReasonLineAndSendsNoControlToTheTerminal) {
  // A name's control bytes are written out in the reason lines on standard
  // error and in the log: a line break would forge a further "vidbinder:"
  // line, ESC ]52 write the clipboard, ESC [2K erase a line, and a C1 CSI
  // (U+009B in UTF-8, the byte 0x9B in ISO-8859) act as ESC [. The rest of
  // the name stays as it is. A name with a C0 control or DEL is refused;
  // one with a C1 control is a usable path, whose failure names it; an
  // option is echoed in the usage error.
  struct Case {
    const char* locale;
    std::string name;   // in the video folder; "-..." an option
    bool refused;       // else a video whose script cannot be written
    std::string shown;  // the name as the line shows it
  } const cases[] = {
      {"C.UTF-8", "a\nvidbinder: forged.mkv", true, "a\\nvidbinder: forged.mkv"},
      {"C.UTF-8", "clip\x1b]52;c;eA==\x07.mkv", true, "clip\\x1b]52;c;eA==\\x07.mkv"},
      {"C.UTF-8", "\x1b[2K\r\x7f.mkv", true, "\\x1b[2K\\r\\x7f.mkv"},
      {"C.UTF-8",
       "F\xc3\xbc\xc2\x9b"
       "2K.mkv",
       false, "F\xc3\xbc\\u009b2K.mkv"},
      {"C.UTF-8",
       "lone\x9b"
       "2K.mkv",
       false, "lone\\x9b2K.mkv"},
      {"tr_TR.ISO-8859-9",
       "\xdc\x9b"
       "2K.mkv",
       false, "\xdc\\x9b2K.mkv"},
      // EUC-JP: a lone 0x9B is a CSI there too; its characters (0xA4 0xA2,
      // a half-width katakana after the single shift 0x8E) stay.
      {"ja_JP.EUC-JP",
       "\xa4\xa2\x8e\xb1\x9b"
       "2K.mkv",
       false, "\xa4\xa2\x8e\xb1\\x9b2K.mkv"},
      // The ends of the range in each kind of character set: 0x80 and 0x9F
      // (APC, which starts a string a terminal swallows); TIS-620's Thai
      // letters begin at 0xA1.
      {"tr_TR.ISO-8859-9", "\x80\xdc\x9f.mkv", false, "\\x80\xdc\\x9f.mkv"},
      {"th_TH.TIS-620", "\xa1\x80\x9f.mkv", false, "\xa1\\x80\\x9f.mkv"},
      {"ja_JP.EUC-JP", "\xa4\xa2\x80\x9f.mkv", false, "\xa4\xa2\\x80\\x9f.mkv"},
      {"C.UTF-8", "\xc2\x80\xc2\x9f\x9f.mkv", false, "\\u0080\\u009f\\x9f.mkv"},
      {"C.UTF-8", "-x\nvidbinder: forged\x1b[2K\xc2\x9b", false,
       "-x\\nvidbinder: forged\\x1b[2K\\u009b"},
  };
  for (const Case& c : cases) {
    const std::string why = std::string(c.locale) + ": " + c.shown;
    if (std::string(c.locale) != "C.UTF-8" && !LocaleBuilt(c.locale)) {
      std::cout << "skipped, " << why << ": " << NoLocale(c.locale) << "\n";
      continue;
    }
    Harness h;
    const UsualTools tools(h);
    const bool option = c.name[0] == '-';
    const std::string video = option ? c.name : h.VideoDir() + c.name;
    const std::string shown = option ? c.shown : h.VideoDir() + c.shown;
    if (!option && !c.refused) {
      h.WriteFile(video, kVideoBytes);
      h.MakeDir(video + ".avs");
    }
    const ProgramRun run =
        h.Run({video}, false, WithEnvironment({"LC_ALL=" + std::string(c.locale)}));
    EXPECT_TRUE(run.ended) << why;
    EXPECT_EQ(run.exit_code, option ? 2 : 0) << why;
    const std::string prefix =
        option ? "vidbinder: unbekannte Option '" + shown + "'"
               : "vidbinder: " + shown +
                     (c.refused ? ": Pfad unbrauchbar: "
                                : ": kann das Skript " + shown + ".avs nicht schreiben: ");
    if (ProgramLines(run).size() != 1u) {
      ADD_FAILURE() << why << ": not one line: " << ::testing::PrintToString(run.reasons);
      continue;
    }
    if (option || c.refused) {
      EXPECT_EQ(ProgramLines(run)[0].rfind(prefix, 0), 0u) << why << ": " << ProgramLines(run)[0];
    } else {
      EXPECT_TRUE(LineWithSystemReason(ProgramLines(run)[0], prefix)) << why;
    }
    for (const std::string& line : run.reasons)
      EXPECT_EQ(line.find_first_of(std::string("\x1b\x7f\x9b\r", 4)), std::string::npos) << why;
    if (option) continue;
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << why;
    // The log's line is the same line, in UTF-8.
    const std::string log = h.ReadFile(h.LogPath()).value_or("");
    EXPECT_EQ(log.find_first_of(std::string("\x1b\x7f\r", 3)), std::string::npos) << why;
    // The start's line, the failure's and the end's.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << why << log;
  }
}

TEST(PosixHostile, AProgramReplacedWhileItStartsKeepsTheNameItHad) {
  // An update that replaces the program's file while it starts leaves the
  // running code in a file without a name, which /proc names
  // "vidbinder (deleted)": the settings are still the ones of the name it
  // had, and no stray files take the longer name. A program whose file
  // truly has that name keeps it.
  struct Case {
    const char* why;
    std::string program_file;
    bool replaced;
  } const cases[] = {
      {"replaced", "", true},
      {"named so", "vidbinder (deleted)", false},
      {"named so and replaced", "vidbinder (deleted)", true},
  };
  for (const Case& c : cases) {
    Harness h("program", c.program_file);
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    const Tree before = TreeOf(h);
    StartConditions conditions;
    conditions.replaced_once_started = c.replaced;
    const ProgramRun run = h.Run({video}, false, conditions);
    ExpectQuietJob(h, tools, video, before, run, c.why);
  }
}

// The parameter line is split into words before "%1" is filled in, so a
// name is never split again, whatever brackets and blanks it holds: each
// word that holds "%1" stays one word.
TEST(PosixHostile, BracketedIndexerParametersKeepAPathWhole) {
  for (const char* name : {"a  b.mkv", "Movie [2019] part 1.mpg", "x] y [z.mpg", "a \"b\" c.mpg"}) {
    Harness h;
    const std::string indexer = h.ProgramDir() + "DGIndex.exe";
    const std::string wrapper = h.ProgramDir() + "makeAVIS.exe";
    h.AddTool(indexer);
    h.AddTool(wrapper);
    const std::string parameters = "DGIndex_Param=-OM=2 -IF=[%1] -OF=[%1] -exit\r\n";
    h.WriteFile(h.SettingsBase() + ".ini", parameters);
    const std::string video = h.AddVideo(name);
    if (std::string(name).find('"') != std::string::npos) {
      // A quote cannot be carried by the script: refused, nothing run.
      const ProgramRun run = h.Run({video});
      EXPECT_TRUE(EndedWithBeeps(run, 1)) << name;
      EXPECT_EQ(h.RunsOf(indexer), Runs{}) << name;
      continue;
    }
    const Tree before = TreeOf(h);
    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << name;
    EXPECT_EQ(run.reasons, Words{}) << name;
    EXPECT_TRUE(SameTree(
        TreeOf(h),
        Changed(before, {{video + ".avs", FileEntry(BuiltInScript(video, kMpeg2SourceLine))},
                         {h.SamplePath(), FileEntry(SampleFile(kMpeg2SourceLine))}})))
        << name;
    EXPECT_EQ(
        h.RunsOf(indexer),
        Runs({{{"-OM=2", "-IF=[" + video + "]", "-OF=[" + video + "]", "-exit"}, h.VideoDir()}}))
        << name;
    EXPECT_EQ(h.RunsOf(wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}})) << name;
  }
}

TEST(PosixHostile, TheUsersLocaleDecidesHowNamesMatchWithoutRegardToCase) {
  // In Turkish "I" and "i" are no pair of capital and small letter (I goes
  // with a dotless i); the names of the directive and of the parameter line
  // are ASCII and match by ASCII rules. Other letters match as the user's
  // locale pairs them: in UTF-8, "Ä" and "ä" are one letter, so the
  // parameter line of an indexer named with it is found in small letters.
  struct Case {
    const char* locale;
    std::string indexer;  // beside the program; the template names it unless it is the usual one
    std::string parameter_line;
  } const cases[] = {
      {"tr_TR.UTF-8", "DGAVCIndex.exe", "dgavcindex_param=--input %1 --quiet"},
      {"tr_TR.ISO-8859-9", "DGAVCIndex.exe", "dgavcindex_param=--input %1 --quiet"},
      {"C.UTF-8", "\xC3\x84rger.exe", "\xC3\xA4rger_param=--input %1 --quiet"},
  };
  for (const Case& c : cases) {
    const std::string locale = c.locale;
    if (locale != "C.UTF-8" && !LocaleBuilt(c.locale)) GTEST_SKIP() << NoLocale(c.locale);
    Harness h;
    const UsualTools tools(h);
    const std::string indexer = h.ProgramDir() + c.indexer;
    if (indexer != tools.indexer) h.AddTool(indexer);
    const std::string named = h.ProgramDir() + "other wrapper";
    h.AddTool(named);
    h.WriteFile(h.SettingsBase() + ".txt",
                "AVISource(\"%1\")\r\nmakeavis=" + named + "\r\n" +
                    (indexer != tools.indexer ? "indexer=" + c.indexer + "\r\n" : ""));
    h.WriteFile(h.SettingsBase() + ".ini", c.parameter_line + "\r\n");
    const std::string video = h.AddVideo("clip.mkv");
    const Tree before = TreeOf(h);
    const ProgramRun run = h.Run({video}, false, WithEnvironment({"LC_ALL=" + locale}));
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << locale;
    EXPECT_EQ(run.reasons, Words{}) << locale;
    EXPECT_TRUE(SameTree(
        TreeOf(h),
        Changed(before, {{video + ".avs", FileEntry("AVISource(\"" + video + "\")\r\n")}})))
        << locale;
    EXPECT_EQ(h.RunsOf(indexer), Runs({{{"--input", video, "--quiet"}, h.VideoDir()}})) << locale;
    EXPECT_EQ(h.RunsOf(named), Runs({{WrapperArguments(video), h.ProgramDir()}})) << locale;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << locale;
  }
}

// The first string in quotes in a line of strace's, without its quotes.
std::string QuotedIn(const std::string& call) {
  const std::size_t open = call.find('"');
  if (open == std::string::npos) return std::string();
  return call.substr(open + 1, call.find('"', open + 1) - open - 1);
}

TEST(PosixHostile, TheNewParameterFileIsOnTheDiskBeforeItTakesItsName) {
  // The parameter file is made once and then is the user's: a crash right
  // after it took its name must not leave it empty. Under strace: its
  // bytes are synced before the link or rename that names it, and its
  // folder after.
  const std::string strace = "/usr/bin/strace";
  if (access(strace.c_str(), X_OK) != 0) {
    if (TracingRequired()) FAIL() << "strace is not installed (Debian's package strace)";
    GTEST_SKIP() << "strace is not installed (Debian's package strace)";
  }
  if (std::getenv("VIDBINDER_E2E_RUN_UNDER"))
    GTEST_SKIP() << "the program already runs under another command";
  for (const FileSystemKind& kind : kFileSystemKinds) {
    const std::optional<StartConditions> conditions = On(kind);
    if (!conditions) {
      std::cout << "skipped, " << kind.why << ": " << kNoFilter << "\n";
      continue;
    }
    StartConditions traced = *conditions;
#ifdef VIDBINDER_E2E_SANITIZED
    // LeakSanitizer cannot work in a program under ptrace.
    traced.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
#endif
    Harness h;
    const UsualTools tools(h);
    const std::string trace = ParentOf(h.VideoDir()) + "trace";
    setenv("VIDBINDER_E2E_RUN_UNDER",
           (strace + " -f -y -o " + trace +
            " -s 4096 -e trace=fsync,fdatasync,link,linkat,rename,renameat,renameat2")
               .c_str(),
           1);
    const std::string video = h.AddVideo("clip.mkv");
    const Tree before = TreeOf(h);
    const ProgramRun run = h.Run({video}, false, traced);
    unsetenv("VIDBINDER_E2E_RUN_UNDER");
    ExpectQuietJob(h, tools, video, before, run, kind.why);

    std::ifstream in(trace);
    Words calls;
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    const std::string ini = h.SettingsBase() + ".ini";
    const std::string folder = h.ProgramDir().substr(0, h.ProgramDir().size() - 1);
    std::size_t placed = calls.size();
    for (std::size_t i = 0; i < calls.size() && placed == calls.size(); ++i) {
      if ((calls[i].find(" link") != std::string::npos ||
           calls[i].find(" rename") != std::string::npos) &&
          calls[i].find("\"" + ini + "\"") != std::string::npos &&
          calls[i].find(") = 0") != std::string::npos)
        placed = i;
    }
    if (placed == calls.size()) {
      ADD_FAILURE() << kind.why << ": no call gave the parameter file its name";
      continue;
    }
    // The file placed: "/proc/self/fd/<n>" for a file without a name yet,
    // else the temporary name renamed or linked; strace names each
    // descriptor's file in "<...>".
    const std::string& call = calls[placed];
    const std::string source = QuotedIn(call);
    const std::string unnamed = "/proc/self/fd/";
    const std::string synced_file =
        source.rfind(unnamed, 0) == 0
            ? "sync(" + source.substr(unnamed.size()) + "<" + h.ProgramDir()
            : "<" + source + ">) = 0";
    bool file_synced = false, folder_synced = false;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const bool synced = (calls[i].find(" fsync(") != std::string::npos ||
                           calls[i].find(" fdatasync(") != std::string::npos) &&
                          calls[i].find(") = 0") != std::string::npos;
      if (synced && i < placed && calls[i].find(synced_file) != std::string::npos)
        file_synced = true;
      if (synced && i > placed && calls[i].find("<" + folder + ">") != std::string::npos)
        folder_synced = true;
    }
    EXPECT_TRUE(file_synced) << kind.why << ": no " << synced_file << " before " << call;
    EXPECT_TRUE(folder_synced) << kind.why << ": no sync of " << folder << " after " << call;
  }
}

// An indexer that runs the program itself (a script that hands a video on
// to another start) runs inside its start's turn: the start it makes takes
// no turn of its own, or each would wait for the other for ever.
TEST(PosixHostile, AnIndexerThatRunsTheProgramItselfHangsNoOne) {
  Harness h;
  const UsualTools tools(h);
  const std::string outer = h.AddVideo("outer.mpg");
  const std::string inner = h.AddVideo("inner.mkv");
  const std::string handing_on = h.ProgramDir() + "hand-on";
  h.WriteFile(handing_on, "#!/bin/sh\nexec " +
                              posix_test::ShellQuoted(h.ProgramDir() + ProgramName()) + " " +
                              posix_test::ShellQuoted(inner) + "\n");
  ASSERT_EQ(chmod(handing_on.c_str(), 0755), 0);
  h.WriteFile(h.SettingsBase() + ".mpg.txt", "MPEG2Source(\"%1.d2v\")\r\nindexer=hand-on\r\n");
  const auto started = std::chrono::steady_clock::now();
  const ProgramRun run = h.Run({outer});
  EXPECT_TRUE(run.ended) << "the two starts waited for each other";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_EQ(h.ReadFile(outer + ".avs"), "MPEG2Source(\"" + outer + ".d2v\")\r\n");
  EXPECT_EQ(h.RunsOf(tools.indexer),
            std::vector<ToolRun>({{AvcIndexerArguments(inner), h.VideoDir()}}));
  EXPECT_EQ(h.RunsOf(tools.wrapper),
            std::vector<ToolRun>({{WrapperArguments(inner), h.ProgramDir()}}));
}

// Every entry below dir, not following links, with its kind, owner and
// mode: what a row compares to see that nothing was made or changed there.
std::map<std::string, std::string> EntriesBelow(const std::string& dir) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    struct stat info {};
    lstat(it->path().c_str(), &info);
    entries[it->path().string()] = std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) +
                                   " " + std::to_string(info.st_mode);
  }
  return entries;
}

constexpr uid_t kOtherUser = 65534;

// Gives path and everything below it to kOtherUser.
void GiveAway(const std::string& path) {
  ASSERT_EQ(lchown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
  if (!fs::is_directory(fs::symlink_status(path))) return;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path))
    ASSERT_EQ(lchown(entry.path().c_str(), kOtherUser, kOtherUser), 0) << entry.path();
}

// The superuser started with a user's HOME and runtime folder, as
// "sudo -E vidbinder" starts it, makes nothing in that user's folders: a
// folder of its own there is one the user can neither use nor remove (their
// ~/.local/bin, their later logs and turns). The job is done; one line on
// standard error says that there is no log, and where the turns would have
// been kept beside it, no turns.
TEST(PosixHostile, AsTheSuperuserWithAnotherUsersHomeNothingIsMadeInTheirFolders) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a folder to another user";
  struct Case {
    const char* why;
    bool their_log;       // HOME holds their ~/.local/state/vidbinder with a log
    bool own_runtime;     // XDG_RUNTIME_DIR is the superuser's own, else theirs
    std::string refused;  // the folder the line names, after HOME
    std::string words;    // what it says is missing
  } const cases[] = {
      {"an empty home, their runtime folder", false, false, "",
       "kein Protokoll und keine Reihenfolge"},
      {"their log, their runtime folder", true, false, "/.local/state/vidbinder",
       "kein Protokoll und keine Reihenfolge"},
      {"an empty home, a runtime folder of the superuser's", false, true, "", "kein Protokoll"},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const std::string home = ParentOf(h.VideoDir()) + "home";
    const std::string runtime = ParentOf(h.VideoDir()) + "user-runtime";
    h.MakeDir(home);
    h.MakeDir(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    if (c.their_log) {
      h.MakeDir(home + "/.local/state/vidbinder");
      fs::permissions(home + "/.local/state/vidbinder", fs::perms::owner_all);
      h.WriteFile(home + "/.local/state/vidbinder/vidbinder.log",
                  "2026-01-01 00:00:00 [1] started with 1 argument\n");
    }
    GiveAway(home);
    if (!c.own_runtime) GiveAway(runtime);
    const auto home_before = EntriesBelow(home);
    const auto runtime_before = EntriesBelow(runtime);
    const Words videos = {h.AddVideo("a.mkv"), h.AddVideo("b.mkv")};
    const ProgramRun run =
        h.Run(videos, false,
              WithEnvironment({"XDG_STATE_HOME", "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime}));
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
    EXPECT_EQ(run.reasons, Words{"vidbinder: " + c.words + ": " + home + c.refused +
                                 " gehört einem anderen Benutzer"})
        << c.why;
    EXPECT_EQ(EntriesBelow(home), home_before) << c.why;
    Runs indexed, wrapped;
    for (const std::string& video : videos) {
      EXPECT_EQ(h.ReadFile(video + ".avs"), BuiltInScript(video, kAvcSourceLine)) << c.why;
      indexed.push_back({AvcIndexerArguments(video), h.VideoDir()});
      wrapped.push_back({WrapperArguments(video), h.ProgramDir()});
    }
    EXPECT_EQ(h.RunsOf(tools.indexer), indexed) << c.why;
    EXPECT_EQ(h.RunsOf(tools.wrapper), wrapped) << c.why;
    EXPECT_EQ(h.KindOf(h.LogHome()), "missing") << c.why;
    if (c.own_runtime) {
      EXPECT_EQ(h.KindOf(runtime + "/vidbinder/turns"), "file") << c.why << ": the turns kept";
    } else {
      EXPECT_EQ(EntriesBelow(runtime), runtime_before) << c.why;
    }
  }
}

// A runtime folder that others share (mode 1777) is no place for the turns:
// another user could plant a folder, a link or a pipe where they go, and
// so switch them off. The starts take their turns beside the log instead,
// one indexer at a time, and leave the runtime folder as it was.
TEST(PosixHostile, InARuntimeFolderOthersShareNoOneCanSwitchTheTurnsOff) {
  struct Case {
    const char* why;
    // Plants what stands at path; false where it cannot be had here.
    std::function<bool(const Harness&, const std::string& path)> plant;
  } const cases[] = {
      {"nothing planted", [](const Harness&, const std::string&) { return true; }},
      {"another user's folder",
       [](const Harness& h, const std::string& path) {
         if (geteuid() != 0) return false;
         h.MakeDir(path);
         GiveAway(path);
         return true;
       }},
      {"a link to another folder",
       [](const Harness& h, const std::string& path) {
         h.MakeDir(path + "-target");
         return h.MakeSymlink(path, path + "-target");
       }},
      {"a FIFO", [](const Harness& h, const std::string& path) { return h.MakeFifo(path); }},
  };
  constexpr int kStarts = 3;
  for (const Case& c : cases) {
    Harness h;
    ToolEnding slow;
    slow.hold_ms = 300;
    const UsualTools tools(h, slow);
    const std::string runtime = ParentOf(h.VideoDir()) + "shared-runtime";
    h.MakeDir(runtime);
    fs::permissions(runtime, fs::perms::all | fs::perms::sticky_bit);
    if (!c.plant(h, runtime + "/vidbinder")) {
      std::cout << "skipped, " << c.why << ": only the superuser can plant it here\n";
      continue;
    }
    const auto before = EntriesBelow(runtime);
    std::vector<Start> starts;
    std::set<std::string> videos;
    for (int i = 0; i < kStarts; ++i) {
      const std::string video = h.AddVideo("clip" + std::to_string(i) + ".mkv");
      videos.insert(video);
      Start start{{video}};
      start.conditions.environment = {"XDG_RUNTIME_DIR=" + runtime};
      starts.push_back(start);
    }
    for (const ProgramRun& run : h.RunStarts(starts)) EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
    std::set<std::string> indexed;
    for (const ToolRun& run : h.RunsOf(tools.indexer)) {
      EXPECT_FALSE(run.overlapped) << c.why << ": two indexers at once";
      indexed.insert(run.arguments.size() > 1 ? run.arguments[1] : std::string());
    }
    EXPECT_EQ(indexed, videos) << c.why;
    EXPECT_EQ(EntriesBelow(runtime), before) << c.why;
    EXPECT_EQ(h.KindOf(h.LogDir() + "turns"), "file") << c.why << ": the turns beside the log";
    const std::string log = h.ReadFile(h.LogPath()).value_or("");
    EXPECT_EQ(log.find("ohne Reihenfolge"), std::string::npos) << c.why << ": " << log;
  }
}

}  // namespace
}  // namespace e2e

// End to end on Windows: what only Windows puts in the program's way. A
// wrapper of the right name in the folder the program was started in, or
// registered with the shell, or found through a relative registration or
// PATH folder; a command script or a shortcut as the wrapper and a '%' or
// '!' in a path; a script path at the length limit of ANSI calls; a path
// that names a stream; scripts with attributes; names that the code page
// spells as a quote or as another file; the parameter file's bytes on the
// disk before its name; and the line that each beep leaves in the debug
// output and the log.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"
#include "tests/win32/test_support.h"

namespace e2e {
namespace {

using Runs = std::vector<ToolRun>;
// Every entry of some folders by its ANSI path, as the program spells
// paths, with its bytes; the stand-ins' records of their runs are left out.
using Files = std::map<std::string, std::string>;

// What stands for the bytes of a folder, or of a file whose name the code
// page cannot spell.
constexpr char kUnreadable[] = "<not a file to read by this name>";

Files FilesIn(const Words& dirs) {
  Files files;
  for (const std::string& dir : dirs) {
    for (const std::string& name : win32_test::FolderNames(dir)) {
      if (Harness::IsRunRecord(name)) continue;
      files[dir + name] = win32_test::ReadFileBytes(dir + name).value_or(kUnreadable);
    }
  }
  return files;
}

// files with these files added or rewritten.
Files With(Files files, const Files& written) {
  for (const auto& [path, bytes] : written) files[path] = bytes;
  return files;
}

// The folders hold exactly the files expected, byte for byte; a failure
// names each path that differs, with its bytes where they are few.
::testing::AssertionResult SameFiles(const Files& actual, const Files& expected) {
  constexpr std::size_t kShown = 600;
  std::string differences;
  for (const auto& [path, bytes] : expected) {
    const auto found = actual.find(path);
    if (found == actual.end()) {
      differences += "\n  missing: " + path;
    } else if (found->second != bytes) {
      differences += "\n  changed: " + path;
      if (found->second.size() < kShown && bytes.size() < kShown)
        differences += "\n    is     " + ::testing::PrintToString(found->second) + "\n    not    " +
                       ::testing::PrintToString(bytes);
    }
  }
  for (const auto& [path, bytes] : actual)
    if (expected.count(path) == 0) differences += "\n  not expected: " + path;
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the folders differ:" << differences;
}

// A folder beside the program and video folders, for what lies elsewhere.
std::string Elsewhere(const Harness& h) {
  const std::string program_dir = h.ProgramDir();
  const std::string dir =
      program_dir.substr(0, program_dir.rfind('\\', program_dir.size() - 2) + 1) + "elsewhere\\";
  h.MakeDir(dir);
  return dir;
}

// What the first start of a job with the AVC indexer and the built-in
// template writes in the program folder.
Files FirstStartFiles(const Harness& h) {
  return {{h.SettingsBase() + ".ini", kDefaultParameterFile},
          {h.SamplePath(), SampleFile(kAvcSourceLine)}};
}

// The run gave exactly these reasons, where they can be read. A line
// expected to end in ": " is one the system's own words complete.
::testing::AssertionResult SaidWhy(const ProgramRun& run, const Words& expected) {
  if (!Harness::ReasonsObservable()) return ::testing::AssertionSuccess();
  // The line as the program wrote it (its names in the code page), or in
  // UTF-8 (as the own words are given here).
  const auto matches = [](const std::string& line, const std::string& want) {
    return want.size() >= 2 && want.compare(want.size() - 2, 2, ": ") == 0
               ? line.size() > want.size() && line.compare(0, want.size(), want) == 0
               : line == want;
  };
  bool same = run.reasons.size() == expected.size();
  for (std::size_t i = 0; same && i < expected.size(); ++i)
    same = matches(run.reasons[i], expected[i]) ||
           (i < run.reasons_utf8.size() && matches(run.reasons_utf8[i], expected[i]));
  if (same) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure() << "reasons given:";
  for (const std::string& line : run.reasons) failure << "\n  " << line;
  failure << "\nexpected:";
  for (const std::string& line : expected) failure << "\n  " << line;
  return failure;
}

// The line of a beep for video: "Vidbinder: <video>: <what>".
std::string Reason(const std::string& video, const std::string& what) {
  return ProgramName() + ": " + video + ": " + what;
}

const std::string kNoWrapper = "weder neben Vidbinder noch registriert oder im PATH";

// The program looks for its wrapper beside itself and on the search path,
// never in the folder it was started in: there anyone who can leave a file
// beside a video could have it run.
TEST(EndToEndWindowsHostile, AWrapperInTheStartFolderNeverRuns) {
  struct Case {
    const char* why;
    std::string name;  // in the video folder
    bool script_input;
  } cases[] = {
      {"a video: the script is written and the missing wrapper is silent", "clip.mkv", false},
      {"a script only to wrap: one beep", "clip.avs", true},
  };
  for (const Case& c : cases) {
    Harness h;
    const std::string indexer = h.ProgramDir() + "DGAVCIndex.exe";
    const std::string decoy = h.VideoDir() + "makeAVIS.exe";
    h.AddTool(indexer);
    h.AddTool(decoy);
    const std::string video = h.AddVideo(c.name);
    if (c.script_input) h.WriteFile(video, "the user's own script\r\n");
    const Words dirs = {h.ProgramDir(), h.VideoDir()};
    const Files before = FilesIn(dirs);

    const ProgramRun run = h.Run({video}, /*answer_yes=*/true);
    EXPECT_EQ(h.RunsOf(decoy), Runs{}) << c.why;
    if (c.script_input) {
      EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.why;
      EXPECT_EQ(run.boxes, std::vector<Box>{kScriptInputQuestion}) << c.why;
      EXPECT_TRUE(SaidWhy(run, {Reason(video, "kann makeAVIS.exe nicht starten: " + kNoWrapper)}))
          << c.why;
      EXPECT_EQ(h.RunsOf(indexer), Runs{}) << c.why;
      EXPECT_TRUE(SameFiles(FilesIn(dirs), With(before, FirstStartFiles(h)))) << c.why;
    } else {
      EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
      EXPECT_EQ(run.boxes, std::vector<Box>{}) << c.why;
      EXPECT_TRUE(SaidWhy(run, {})) << c.why;
      EXPECT_EQ(h.RunsOf(indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}})) << c.why;
      Files written = FirstStartFiles(h);
      written[video + ".avs"] = BuiltInScript(video, kAvcSourceLine);
      EXPECT_TRUE(SameFiles(FilesIn(dirs), With(before, written))) << c.why;
    }
  }
}

// A program registered with the shell under App Paths, for the current
// user, in a key that is removed again when the object goes.
class AppPathsEntry {
 public:
  AppPathsEntry(const std::string& name, const std::string& path)
      : key_("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
      return;
    made_ = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                           static_cast<DWORD>(path.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  ~AppPathsEntry() { RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str()); }
  AppPathsEntry(const AppPathsEntry&) = delete;
  AppPathsEntry& operator=(const AppPathsEntry&) = delete;

  bool made() const { return made_; }

 private:
  std::string key_;
  bool made_ = false;
};

// The shell's own registry of programs counts as the search path does. The
// wrapper has a name of its own here: the registry is shared by every test
// that runs at the same time in the same Wine prefix, and a registered
// makeAVIS.exe would be found by those that need it missing.
TEST(EndToEndWindowsHostile, AWrapperRegisteredWithTheShellIsStarted) {
  Harness h;
  const std::string wrapper_name = "vidbinder-registered-wrapper.exe";
  const std::string indexer = h.ProgramDir() + "DGAVCIndex.exe";
  const std::string wrapper = Elsewhere(h) + wrapper_name;
  h.AddTool(indexer);
  h.AddTool(wrapper);
  const std::string template_file = "makeAVIS=" + wrapper_name + "\r\nAVCSource(\"%1.dga\")\r\n";
  h.WriteFile(h.SettingsBase() + ".txt", template_file);
  const std::string video = h.AddVideo("clip.mkv");
  const AppPathsEntry entry(wrapper_name, wrapper);
  ASSERT_TRUE(entry.made());
  const Words dirs = {h.ProgramDir(), h.VideoDir()};
  const Files before = FilesIn(dirs);

  const ProgramRun run = h.Run({video});
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_EQ(run.boxes, std::vector<Box>{});
  EXPECT_TRUE(SaidWhy(run, {}));
  EXPECT_EQ(h.RunsOf(indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}}));
  EXPECT_EQ(h.RunsOf(wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}}));
  EXPECT_TRUE(SameFiles(FilesIn(dirs),
                        With(before, {{video + ".avs", "AVCSource(\"" + video + ".dga\")\r\n"},
                                      {h.SettingsBase() + ".ini", kDefaultParameterFile}})));
}

// This process's PATH (and so the program's) with folder put first, while
// the object lives.
class SearchPathFirst {
 public:
  explicit SearchPathFirst(const std::string& folder) {
    char old[32 * 1024];
    const DWORD length = GetEnvironmentVariableA("PATH", old, sizeof old);
    if (length > 0 && length < sizeof old) old_ = std::string(old, length);
    SetEnvironmentVariableA("PATH", (folder + ";" + old_.value_or("")).c_str());
  }
  ~SearchPathFirst() { SetEnvironmentVariableA("PATH", old_ ? old_->c_str() : nullptr); }
  SearchPathFirst(const SearchPathFirst&) = delete;
  SearchPathFirst& operator=(const SearchPathFirst&) = delete;

 private:
  std::optional<std::string> old_;
};

// A relative registration under App Paths, or a relative folder on PATH,
// would be found against the current directory, the video's folder, where
// anyone who can leave a file beside a video could have it run: both are
// passed over. A folder on PATH in quotes is the folder inside them, as the
// shell reads it. Each case has a wrapper name of its own: the registry is
// shared by the tests that run at the same time.
TEST(EndToEndWindowsHostile, RelativeRegistrationsAndSearchFoldersNeverFindTheStartFolder) {
  enum class Where { kRegistered, kOnPath };
  struct Case {
    const char* why;
    Where where;
    std::string entry;  // "<elsewhere>" stands for the folder elsewhere
    bool started;       // the wrapper elsewhere; the one beside the video never
  } cases[] = {
      {"registered as a bare name", Where::kRegistered, "vidbinder-relative-1.exe", false},
      {"registered as .\\name", Where::kRegistered, ".\\vidbinder-relative-2.exe", false},
      {"the folder . on PATH", Where::kOnPath, ".", false},
      {"a quoted folder on PATH", Where::kOnPath, "\"<elsewhere>\"", true},
  };
  int number = 0;
  for (const Case& c : cases) {
    ++number;
    Harness h;
    const std::string wrapper_name = "vidbinder-relative-" + std::to_string(number) + ".exe";
    const std::string indexer = h.ProgramDir() + "DGAVCIndex.exe";
    const std::string elsewhere = Elsewhere(h);
    const std::string decoy = h.VideoDir() + wrapper_name;
    const std::string wrapper = elsewhere + wrapper_name;
    h.AddTool(indexer);
    h.AddTool(decoy);
    h.AddTool(wrapper);
    h.WriteFile(h.SettingsBase() + ".txt",
                "makeAVIS=" + wrapper_name + "\r\nAVCSource(\"%1.dga\")\r\n");
    const std::string video = h.AddVideo("clip.mkv");
    std::string entry = c.entry;
    const std::size_t placeholder = entry.find("<elsewhere>");
    if (placeholder != std::string::npos)
      entry.replace(placeholder, 11, elsewhere.substr(0, elsewhere.size() - 1));
    std::optional<AppPathsEntry> registration;
    std::optional<SearchPathFirst> path;
    if (c.where == Where::kRegistered) {
      registration.emplace(wrapper_name, entry);
      ASSERT_TRUE(registration->made()) << c.why;
    } else {
      path.emplace(entry);
    }
    const Words dirs = {h.ProgramDir(), h.VideoDir()};
    const Files before = FilesIn(dirs);

    const ProgramRun run = h.Run({video});
    path.reset();
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << c.why;
    EXPECT_TRUE(SaidWhy(run, {})) << c.why;
    EXPECT_EQ(h.RunsOf(indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}})) << c.why;
    EXPECT_EQ(h.RunsOf(decoy), Runs{}) << c.why;
    EXPECT_EQ(h.RunsOf(wrapper),
              c.started ? Runs({{WrapperArguments(video), h.ProgramDir()}}) : Runs{})
        << c.why;
    EXPECT_TRUE(SameFiles(FilesIn(dirs),
                          With(before, {{video + ".avs", "AVCSource(\"" + video + ".dga\")\r\n"},
                                        {h.SettingsBase() + ".ini", kDefaultParameterFile}})))
        << c.why;
  }
}

std::wstring WideOf(const std::string& ansi) {
  std::wstring wide(ansi.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                          static_cast<int>(wide.size()))));
  return wide;
}

// A shortcut (.lnk) to the file at target, made through the shell's own
// object; false where the shell cannot make one.
bool MakeShortcut(const std::string& link, const std::string& target) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool made = false;
  IShellLinkW* shortcut = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&shortcut)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shortcut->SetPath(WideOf(target).c_str())) &&
        SUCCEEDED(shortcut->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      made = SUCCEEDED(file->Save(WideOf(link).c_str(), TRUE));
      file->Release();
    }
    shortcut->Release();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return made;
}

// An environment variable of this process (and so of the program started
// from it), set while the object lives.
class EnvironmentSetting {
 public:
  EnvironmentSetting(const char* name, const char* value) : name_(name) {
    SetEnvironmentVariableA(name, value);
  }
  ~EnvironmentSetting() { SetEnvironmentVariableA(name_, nullptr); }
  EnvironmentSetting(const EnvironmentSetting&) = delete;
  EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

 private:
  const char* name_;
};

// The shell starts every wrapper that is not a program (.exe, .com) through
// the program of its type, a command script or a shortcut to one through
// cmd.exe, which expands %NAME% (and, with delayed expansion on, !NAME!) in
// its whole line, inside quotes too: a '%' or a '!' in the video's path, or
// in the wrapper's own, would reach the wrapper as another path, or run
// another script. Such a start is refused with one beep.
TEST(EndToEndWindowsHostile, AWrapperThroughACommandInterpreterIsRefusedAPercentOrExclamationMark) {
  constexpr char kVariable[] = "VIDBINDER_E2E_X";
  const EnvironmentSetting variable(kVariable, "decoy");
  struct Case {
    const char* why;
    std::string program_folder;
    std::string wrapper;  // in the program folder
    std::string name;     // of the video
    bool refused;
  } cases[] = {
      {"a '%' in the path: refused", "program", "wrap.cmd", "a%WINDIR%b.mkv", true},
      {"a '!' in the path: refused", "program", "wrap.cmd", "a!WINDIR!b.mkv", true},
      {"a shortcut to the script, a '%' in the path: refused", "program", "wrap.lnk",
       "a%WINDIR%b.mkv", true},
      {"a '%' in the program folder's name: refused", std::string("t%") + kVariable + "%",
       "wrap.cmd", "ab.mkv", true},
      {"no '%', no '!': started", "program", "wrap.cmd", "ab.mkv", false},
      {"a program gets the '%' and the '!' as they are", "program", "wrap.exe", "a%WINDIR%!b!.mkv",
       false},
  };
  for (const Case& c : cases) {
    Harness h(c.program_folder);
    const std::string indexer = h.ProgramDir() + "DGAVCIndex.exe";
    const std::string elsewhere = Elsewhere(h);
    const std::string behind = elsewhere + "wrapper.exe";
    // Where cmd.exe would look for the script of a program folder t%X%.
    const std::string decoy = elsewhere + "decoy.exe";
    const std::string decoy_dir = elsewhere.substr(0, elsewhere.size() - 10) + "tdecoy\\";
    h.AddTool(indexer);
    h.AddTool(behind);
    h.AddTool(decoy);
    h.MakeDir(decoy_dir);
    h.WriteFile(decoy_dir + "wrap.cmd", "@\"" + decoy + "\" %*\r\n");
    const std::string script = h.ProgramDir() + "wrap.cmd";
    h.WriteFile(script, "@\"" + behind + "\" %*\r\n");
    std::string wrapper = c.wrapper;
    if (c.wrapper == "wrap.lnk") {
      ASSERT_TRUE(MakeShortcut(h.ProgramDir() + c.wrapper, script)) << c.why;
    } else if (c.wrapper == "wrap.exe") {
      h.AddTool(h.ProgramDir() + c.wrapper);
      wrapper = h.ProgramDir() + c.wrapper;
    }
    h.WriteFile(h.SettingsBase() + ".txt",
                "makeAVIS=" + c.wrapper + "\r\nDirectShowSource(\"%1\")\r\n");
    const std::string video = h.AddVideo(c.name);
    const Words dirs = {h.ProgramDir(), h.VideoDir()};
    const Files before = FilesIn(dirs);

    const ProgramRun run = h.Run({video});
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << c.why;
    EXPECT_EQ(h.RunsOf(indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}})) << c.why;
    EXPECT_TRUE(SameFiles(FilesIn(dirs),
                          With(before, {{video + ".avs", "DirectShowSource(\"" + video + "\")\r\n"},
                                        {h.SettingsBase() + ".ini", kDefaultParameterFile}})))
        << c.why;
    EXPECT_EQ(h.RunsOf(decoy), Runs{}) << c.why;
    const Runs wrapped = {{WrapperArguments(video), h.ProgramDir()}};
    if (c.refused) {
      EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.why;
      EXPECT_TRUE(SaidWhy(run, {Reason(video, "kann " + c.wrapper +
                                                  " nicht starten: der Befehlsinterpreter würde "
                                                  "% oder ! in Pfad oder Parametern ersetzen")}))
          << c.why;
      EXPECT_EQ(h.RunsOf(behind), Runs{}) << c.why;
    } else {
      EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
      EXPECT_TRUE(SaidWhy(run, {})) << c.why;
      EXPECT_EQ(h.RunsOf(wrapper == c.wrapper ? behind : wrapper), wrapped) << c.why;
    }
  }
}

// An indexer that is a command script runs in cmd.exe, which reads its
// line as commands: outside quotes "&", "|" and "(" run or join commands,
// and "%NAME%" is expanded even inside quotes (and "!NAME!" with delayed
// expansion on). Each word goes to the script in quotes, so that a name
// holding "&md PWNED&" reaches it whole and makes no folder; a "%" or a "!"
// in the video's path, or in the script's own, is refused with one beep,
// the script written and nothing run. The stand-in script hands its words
// on to a program that records its command line byte for byte.
TEST(EndToEndWindowsHostile, AnIndexerThroughACommandInterpreterGetsWholeWordsOrDoesNotRun) {
  constexpr char kVariable[] = "VIDBINDER_E2E_X";
  const EnvironmentSetting variable(kVariable, "EXPANDED");
  const std::string percent = std::string("%") + kVariable + "%";
  const std::string exclamation = std::string("!") + kVariable + "!";
  struct Case {
    const char* why;
    std::string program_folder;
    std::string indexer;  // in the program folder
    std::string name;     // of the video
    bool refused;
  } cases[] = {
      {"commands in the name: one word for the script", "program", "DGIndex.bat",
       "a&md PWNED&b.mpg", false},
      {"brackets and a caret, the extension in capitals", "program", "DGIndex.BAT",
       "a (1)^b&md PWNED&c.mpg", false},
      {"a plain name", "program", "DGIndex.cmd", "ab.mpg", false},
      {"a '%' in the name: refused", "program", "DGIndex.cmd", "a" + percent + "b.mpg", true},
      {"a '!' in the name: refused", "program", "DGIndex.cmd", "a" + exclamation + "b.mpg", true},
      {"a '%' in the program folder's name: refused", "t" + percent, "DGIndex.cmd", "ab.mpg", true},
  };
  for (const Case& c : cases) {
    Harness h(c.program_folder);
    const std::string wrapper = h.ProgramDir() + "makeAVIS.exe";
    const std::string elsewhere = Elsewhere(h);
    const std::string behind = elsewhere + "indexer.exe";
    // Where cmd.exe would look for the script of a program folder t%X%.
    const std::string decoy = elsewhere + "decoy.exe";
    const std::string decoy_dir = elsewhere.substr(0, elsewhere.size() - 10) + "tEXPANDED\\";
    h.AddTool(wrapper);
    h.AddTool(behind);
    h.AddTool(decoy);
    h.MakeDir(decoy_dir);
    h.WriteFile(decoy_dir + c.indexer, "@\"" + decoy + "\" %*\r\n");
    h.WriteFile(h.ProgramDir() + c.indexer, "@\"" + behind + "\" %*\r\n");
    h.WriteFile(h.SettingsBase() + ".txt",
                "indexer=" + c.indexer + "\r\nmakeAVIS\r\nMPEG2Source(\"%1.d2v\")\r\n");
    const std::string video = h.AddVideo(c.name);
    const Words dirs = {h.ProgramDir(), h.VideoDir()};
    const Files before = FilesIn(dirs);

    const ProgramRun run = h.Run({video});
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << c.why;
    EXPECT_EQ(h.KindOf(h.VideoDir() + "PWNED"), "missing") << c.why;
    EXPECT_EQ(h.KindOf(h.ProgramDir() + "PWNED"), "missing") << c.why;
    EXPECT_TRUE(SameFiles(FilesIn(dirs),
                          With(before, {{video + ".avs", "MPEG2Source(\"" + video + ".d2v\")\r\n"},
                                        {h.SettingsBase() + ".ini", kDefaultParameterFile}})))
        << c.why;
    EXPECT_EQ(h.RunsOf(decoy), Runs{}) << c.why;
    const std::vector<win32_test::StandInRun> runs = win32_test::StandInRuns(behind);
    if (c.refused) {
      EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.why;
      EXPECT_TRUE(SaidWhy(run, {Reason(video, "kann " + h.ProgramDir() + c.indexer +
                                                  " nicht starten: der Befehlsinterpreter würde "
                                                  "% oder ! in Pfad oder Parametern ersetzen")}))
          << c.why;
      EXPECT_EQ(runs.size(), 0u) << c.why;
      EXPECT_EQ(h.RunsOf(wrapper), Runs{}) << c.why;
    } else {
      EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
      EXPECT_TRUE(SaidWhy(run, {})) << c.why;
      ASSERT_EQ(runs.size(), 1u) << c.why;
      EXPECT_EQ(runs[0].command_line, "\"" + behind + "\" \"-OM=2\" \"-IF=[" + video +
                                          "]\" \"-OF=[" + video + "]\" \"-exit\"")
          << c.why;
      EXPECT_EQ(h.RunsOf(wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}})) << c.why;
    }
  }
}

// The script is written under a temporary name first, beside it. A video
// path of 255 characters gives a script path of 259, the most an ANSI call
// takes (MAX_PATH with the final null): in a folder that deep, a temporary
// name longer than the script's short name would not fit. Wine draws the
// line at the same place (measured: CreateFileA opens a path of 260
// characters and refuses 261 with ERROR_FILENAME_EXCED_RANGE), so the row
// bites here as it would on Windows. A forward slash before the name
// separates it as a backslash does.
TEST(EndToEndWindowsHostile, AScriptPathAtTheLimitOfAnsiCallsIsWritten) {
  for (const char separator : {'\\', '/'}) {
    const std::string why = std::string("the name after a '") + separator + "'";
    Harness h;
    const UsualTools tools(h);
    constexpr std::size_t kVideoPathLength = 255;
    const std::string name = "v.mkv";
    const std::size_t folder_name_length = kVideoPathLength - h.VideoDir().size() - name.size() - 1;
    ASSERT_LT(folder_name_length, 256u) << "one folder level holds it";
    const std::string folder_name(folder_name_length, 'd');
    const std::string deep_dir = h.VideoDir() + folder_name + "\\";
    h.MakeDir(deep_dir);
    h.AddVideo(folder_name + "\\" + name);
    const std::string video = h.VideoDir() + folder_name + separator + name;
    ASSERT_EQ((video + ".avs").size(), std::size_t{MAX_PATH - 1});
    const Words dirs = {h.ProgramDir(), deep_dir};
    const Files before = FilesIn(dirs);

    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << why;
    EXPECT_TRUE(SaidWhy(run, {})) << why;
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}})) << why;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}})) << why;
    Files written = FirstStartFiles(h);
    written[deep_dir + name + ".avs"] = BuiltInScript(video, kAvcSourceLine);
    EXPECT_TRUE(SameFiles(FilesIn(dirs), With(before, written)))
        << why << ": the script, and no temporary file";
  }
}

// Windows reads "clip.mkv:x" as the stream x of clip.mkv: its script
// "clip.mkv:x.avs" would be written into the user's video. Such a path is
// refused. (Wine has no streams and makes a file of that name instead, which
// the row uses to show that the path is refused, not merely missing.)
TEST(EndToEndWindowsHostile, AVideoPathNamingAStreamIsRefused) {
  Harness h;
  const UsualTools tools(h);
  h.AddVideo("clip.mkv");
  const std::string video = h.AddVideo("clip.mkv:x");
  const Words dirs = {h.ProgramDir(), h.VideoDir()};
  const Files before = FilesIn(dirs);

  const ProgramRun run = h.Run({video});
  EXPECT_TRUE(EndedWithBeeps(run, 1));
  EXPECT_EQ(run.boxes, std::vector<Box>{});
  EXPECT_TRUE(SaidWhy(
      run,
      {Reason(video,
              "Pfad unbrauchbar: ein Doppelpunkt nach dem Laufwerk bezeichnet einen Datenstrom, "
              "keine Datei")}));
  EXPECT_EQ(h.RunsOf(tools.indexer), Runs{});
  EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{});
  EXPECT_TRUE(SameFiles(FilesIn(dirs), before));
}

// The system's words come in the user's display language: Wine takes it
// from the Unix locale (German under de_DE.UTF-8, as
// vidbinder_e2e_tests.german runs this row; English under C.UTF-8). A
// folder where the script goes: access denied.
TEST(EndToEndWindowsHostile, TheSystemsWordsAreInTheUsersLanguage) {
  if (!Harness::ReasonsObservable()) GTEST_SKIP() << "the program's lines cannot be seen here";
  const LANGID language = PRIMARYLANGID(GetUserDefaultUILanguage());
  if (language != LANG_GERMAN && language != LANG_ENGLISH)
    GTEST_SKIP() << "the words are known here for German and English only";
  Harness h;
  const UsualTools tools(h);
  const std::string video = h.AddVideo("clip.mkv");
  h.MakeDir(video + ".avs");
  const ProgramRun run = h.Run({video});
  EXPECT_TRUE(EndedWithBeeps(run, 1));
  const std::string words = language == LANG_GERMAN ? "Zugriff verweigert" : "Access denied";
  EXPECT_TRUE(
      SaidWhy(run, {Reason(video, "kann das Skript " + video + ".avs nicht schreiben: " + words)}));
  const std::string log = h.ReadFile(h.LogPath()).value_or("");
  EXPECT_NE(log.find("nicht schreiben: " + words + "\n"), std::string::npos) << log;
}

// A script the user marked hidden and system stays so when it is replaced;
// one marked read-only is not replaced at all.
TEST(EndToEndWindowsHostile, AScriptsAttributesAreKeptOrRespected) {
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
  struct Case {
    const char* why;
    DWORD attributes;
    bool replaced;
  } cases[] = {
      {"hidden and system: replaced, still hidden and system",
       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
      {"read-only: kept, with one beep", FILE_ATTRIBUTE_READONLY, false},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const std::string video = h.AddVideo("clip.mkv");
    const std::string script = video + ".avs";
    h.WriteFile(script, "the user's old script\r\n");
    ASSERT_TRUE(SetFileAttributesA(script.c_str(), c.attributes)) << c.why;
    const Words dirs = {h.ProgramDir(), h.VideoDir()};
    const Files before = FilesIn(dirs);

    const ProgramRun run = h.Run({video});
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << c.why;
    EXPECT_EQ(GetFileAttributesA(script.c_str()) & kKept, c.attributes) << c.why;
    if (c.replaced) {
      EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
      EXPECT_TRUE(SaidWhy(run, {})) << c.why;
      EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}}))
          << c.why;
      EXPECT_EQ(h.RunsOf(tools.wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}}))
          << c.why;
      Files written = FirstStartFiles(h);
      written[script] = BuiltInScript(video, kAvcSourceLine);
      EXPECT_TRUE(SameFiles(FilesIn(dirs), With(before, written))) << c.why;
    } else {
      EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.why;
      EXPECT_TRUE(SaidWhy(run, {Reason(video, "kann das Skript " + script +
                                                  " nicht schreiben: sie ist schreibgeschützt")}))
          << c.why;
      EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << c.why;
      EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << c.why;
      EXPECT_TRUE(SameFiles(FilesIn(dirs), With(before, FirstStartFiles(h)))) << c.why;
    }
  }
}

// The short (8.3) name the system keeps for the file at path, where it is
// ASCII (as the system makes them); "" where it keeps none.
std::string ShortNameOf(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::string();
  FindClose(search);
  std::string name;
  for (const wchar_t* c = found.cAlternateFileName; *c; ++c) {
    if (*c >= 0x80) return std::string();
    name += static_cast<char>(*c);
  }
  return name;
}

// Explorer passes the name in UTF-16. Code page 1252 has no full-width
// quote: the ANSI command line would carry a plain '"' there, which ends
// the argument and names another file. The program takes the file's short
// name instead. Code page 932 spells the quote exactly (FA 57).
TEST(EndToEndWindowsHostile, ANameWithAFullWidthQuoteAndABlankNamesItsOwnFile) {
  Harness h;
  const UsualTools tools(h);
  const std::wstring wide_video = WideOf(h.VideoDir()) + L"a\uFF02 b.mkv";
  const HANDLE file = CreateFileW(wide_video.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  std::string video;
  if (GetACP() == 932) {
    video = h.VideoDir() + "a\xFA\x57 b.mkv";
  } else {
    const std::string short_name = ShortNameOf(wide_video);
    if (short_name.empty()) GTEST_SKIP() << "the system keeps no short name for the video here";
    video = h.VideoDir() + short_name;
  }
  const Words dirs = {h.ProgramDir(), h.VideoDir()};
  const Files before = FilesIn(dirs);

  const ProgramRun run = h.RunWide({wide_video});
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_EQ(run.boxes, std::vector<Box>{});
  EXPECT_TRUE(SaidWhy(run, {}));
  EXPECT_EQ(h.RunsOf(tools.indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}}));
  EXPECT_EQ(h.RunsOf(tools.wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}}));
  Files written = FirstStartFiles(h);
  written[video + ".avs"] = BuiltInScript(video, kAvcSourceLine);
  EXPECT_TRUE(SameFiles(FilesIn(dirs), With(before, written)));
}

// A name the code page cannot spell reaches the job as its short name
// ("FCLIP~1.MPE" for "F\u0151 clip.mpeg"), and a user may give a short name
// himself (a command prompt's completion, an older program's file dialog).
// Either way the type is the long name's: the template and the indexer of
// ".mpeg", never the built-in template and the AVC indexer of ".mpe".
TEST(EndToEndWindowsHostile, AVideoNamedByItsShortNameKeepsTheTypeOfItsLongName) {
  struct Case {
    const char* why;
    std::wstring name;
    bool given_short;  // else in full, in UTF-16
  } cases[] = {
      {"a name the code page cannot spell, given in full", L"F\u0151 clip.mpeg", false},
      {"a plain name given by its short name", L"Film Clip.mpeg", true},
  };
  for (const Case& c : cases) {
    Harness h;
    const UsualTools tools(h);
    const std::string mpeg_indexer = h.ProgramDir() + "DGIndex.exe";
    h.AddTool(mpeg_indexer);
    h.WriteFile(h.SettingsBase() + ".mpeg.txt",
                "indexer=DGIndex.exe\r\nMPEG2Source(\"%1.d2v\")\r\nmakeAVIS\r\n");
    const std::wstring wide_video = WideOf(h.VideoDir()) + c.name;
    const HANDLE file = CreateFileW(wide_video.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << c.why;
    CloseHandle(file);
    const std::string short_name = ShortNameOf(wide_video);
    if (short_name.empty()) GTEST_SKIP() << "the system keeps no short name for the video here";
    ASSERT_EQ(short_name.substr(short_name.size() - 4), ".MPE") << c.why;
    const std::string video = h.VideoDir() + short_name;
    const Words dirs = {h.ProgramDir(), h.VideoDir()};
    const Files before = FilesIn(dirs);

    const ProgramRun run = c.given_short ? h.Run({video}) : h.RunWide({wide_video});
    EXPECT_TRUE(EndedWithBeeps(run, 0)) << c.why;
    EXPECT_TRUE(SaidWhy(run, {})) << c.why;
    EXPECT_EQ(
        h.RunsOf(mpeg_indexer),
        Runs({{{"-OM=2", "-IF=[" + video + "]", "-OF=[" + video + "]", "-exit"}, h.VideoDir()}}))
        << c.why;
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << c.why;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs({{WrapperArguments(video), h.ProgramDir()}})) << c.why;
    EXPECT_TRUE(SameFiles(FilesIn(dirs),
                          With(before, {{video + ".avs", "MPEG2Source(\"" + video + ".d2v\")\r\n"},
                                        {h.SettingsBase() + ".ini", kDefaultParameterFile}})))
        << c.why;
  }
}

// In a folder sent whole, a file whose name the code page cannot spell is
// one of its videos all the same, taken by its short name, of the type of
// its long name (".mpeg", never the short name's ".MPE", which is no video
// type); in the byte order of the names the program works on.
TEST(EndToEndWindowsHostile, AFolderSentWholeTakesANameTheCodePageCannotSpellByItsShortName) {
  Harness h;
  const UsualTools tools(h);
  Words videos = {h.AddVideo("plain.mkv")};
  for (const std::wstring name : {L"F\u0151 clip.mkv", L"F\u0151 clip.mpeg"}) {
    const std::wstring wide_video = WideOf(h.VideoDir()) + name;
    const HANDLE file = CreateFileW(wide_video.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    const std::string short_name = ShortNameOf(wide_video);
    if (short_name.empty()) GTEST_SKIP() << "the system keeps no short name for the video here";
    videos.push_back(h.VideoDir() + short_name);
  }
  std::sort(videos.begin(), videos.end());
  const Words dirs = {h.ProgramDir(), h.VideoDir()};
  const Files before = FilesIn(dirs);

  const ProgramRun run = h.Run({h.VideoDir().substr(0, h.VideoDir().size() - 1)});
  EXPECT_TRUE(EndedWithBeeps(run, 0));
  EXPECT_TRUE(SaidWhy(run, {}));
  Runs indexed;
  Files written = FirstStartFiles(h);
  for (const std::string& video : videos) {
    indexed.push_back({AvcIndexerArguments(video), h.VideoDir()});
    written[video + ".avs"] = BuiltInScript(video, kAvcSourceLine);
  }
  EXPECT_EQ(h.RunsOf(tools.indexer), indexed);
  EXPECT_EQ(h.RunsOf(tools.wrapper).size(), videos.size());
  EXPECT_TRUE(SameFiles(FilesIn(dirs), With(before, written)));
}

std::string Utf8Of(const std::wstring& wide) {
  std::string utf8(wide.size() * 3, '\0');
  utf8.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                          static_cast<int>(utf8.size()), nullptr, nullptr)));
  return utf8;
}

// A name the code page cannot spell, of a file that is not there (so that
// it has no short name either), is refused. Its line names it as the user
// gave it, not by the code page's look-alike, which here names another,
// existing file: "F\u0151.mkv" is no "Fo.mkv", and under code page 932
// "a\u00A5..\u00A5b.mkv" is no "a\..\b.mkv". The log, in UTF-8, names it
// exactly; the debug output writes out what the code page lacks.
TEST(EndToEndWindowsHostile, ARefusedNameTheCodePageCannotSpellIsNamedExactly) {
  struct Case {
    const char* why;
    std::wstring name;
    std::string look_alike;  // the other file, in the video folder
    std::string shown;       // the name in the debug output
    UINT code_page;          // 0: any
  } cases[] = {
      {"a letter with a double acute accent", L"F\u0151.mkv", "Fo.mkv", "F\\u0151.mkv", 0},
      {"yen signs, which code page 932 spells as backslashes", L"a\u00A5..\u00A5b.mkv", "b.mkv",
       "a\\u00a5..\\u00a5b.mkv", 932},
  };
  bool ran = false;
  for (const Case& c : cases) {
    if (c.code_page != 0 && GetACP() != c.code_page) continue;
    ran = true;
    Harness h;
    const UsualTools tools(h);
    h.AddVideo(c.look_alike);
    const std::wstring video = WideOf(h.VideoDir()) + c.name;
    const Words dirs = {h.ProgramDir(), h.VideoDir()};
    const Files before = FilesIn(dirs);

    const ProgramRun run = h.RunWide({video});
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.why;
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << c.why;
    const std::string what =
        ": Pfad unbrauchbar: der Name hat Zeichen, die die Codepage nicht kennt, und das "
        "Laufwerk führt keinen kurzen 8.3-Namen dafür";
    const std::string reason = ProgramName() + ": " + Utf8Of(video) + what;
    if (Harness::ReasonsObservable()) {
      // Code page 932 has no umlauts: the debug output's own words are
      // spelled plainly there, the log's never.
      const std::string debug_what =
          GetACP() == 932
              ? ": Pfad unbrauchbar: der Name hat Zeichen, die die Codepage nicht kennt, und das "
                "Laufwerk fuehrt keinen kurzen 8.3-Namen dafuer"
              : what;
      EXPECT_EQ(run.reasons_utf8, Words{ProgramName() + ": " + h.VideoDir() + c.shown + debug_what})
          << c.why << ": the debug output";
    }
    const std::optional<std::string> log = h.ReadFile(h.LogPath());
    ASSERT_TRUE(log.has_value()) << c.why;
    EXPECT_NE(log->find("] " + reason + "\n"), std::string::npos) << c.why << ": the log\n" << *log;
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << c.why;
    EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{}) << c.why;
    EXPECT_TRUE(SameFiles(FilesIn(dirs), before)) << c.why;
  }
  if (!ran) GTEST_SKIP() << "every case needs another code page";
}

// A debug-output viewer shows at most 4 KiB of a line (its buffer holds
// 4096 bytes with the process id and the final null) and cuts the rest,
// what failed and why with it. A longer reason line is shortened in the
// middle of its path instead; the log keeps it whole. The viewer is
// system-wide, so the row runs as a test of its own, alone
// (vidbinder_e2e_tests.debug_output_viewer).
TEST(EndToEndWindowsHostile, AReasonLineTooLongForADebugOutputViewerKeepsWhatFailed) {
  if (std::getenv("VIDBINDER_E2E_DEBUG_OUTPUT_VIEWER") == nullptr)
    GTEST_SKIP() << "runs alone, as vidbinder_e2e_tests.debug_output_viewer";
  Harness h;
  const UsualTools tools(h);
  std::string video = "\\\\?\\" + h.VideoDir();
  for (int i = 0; i < 25; ++i) video += std::string(200, 'd') + "\\";
  video += "clip.mkv";
  const std::string what = ": Datei oder Ordner nicht gefunden";
  const win32_test::DebugOutputViewer viewer;
  ASSERT_TRUE(viewer.owns()) << "another debug-output viewer runs";

  const ProgramRun run = h.Run({video});
  EXPECT_TRUE(EndedWithBeeps(run, 1));
  EXPECT_EQ(h.RunsOf(tools.indexer), Runs{});
  EXPECT_EQ(h.RunsOf(tools.wrapper), Runs{});
  const std::string reason = Reason(video, what.substr(2));
  ASSERT_GT(reason.size(), std::size_t{4091});
  const std::optional<std::string> log = h.ReadFile(h.LogPath());
  ASSERT_TRUE(log.has_value());
  EXPECT_NE(log->find("] " + reason + "\n"), std::string::npos) << "the log holds it whole";
  Words shown;
  for (const std::string& line : viewer.Lines())
    if (line.rfind(ProgramName() + ": \\\\?\\", 0) == 0) shown.push_back(line);
  ASSERT_EQ(shown.size(), 1u);
  const std::string& line = shown[0];
  EXPECT_LE(line.size(), std::size_t{4091});
  EXPECT_GT(line.size(), std::size_t{4000}) << "as much as fits";
  const std::string start = ProgramName() + ": " + video.substr(0, 1000);
  const std::string end = video.substr(video.size() - 1000) + what;
  EXPECT_EQ(line.compare(0, start.size(), start), 0) << line.substr(0, 200);
  ASSERT_GE(line.size(), end.size());
  EXPECT_EQ(line.compare(line.size() - end.size(), end.size(), end), 0)
      << line.substr(line.size() - 200);
}

// A debug-output viewer reads each line in the code page's spelling, in
// which a name's look-alike may name another file that is there: "Fo
// clip.mkv" for "F\u0151 clip.mkv" under code page 1252, "cafe.mkv" for
// "caf\u00e9.mkv" under 932. What the code page lacks reaches it written
// out by its code instead. Runs alone, with the row above (the viewer is
// system-wide): vidbinder_e2e_tests.debug_output_viewer under code page
// 1252, and .debug_output_viewer_932.
TEST(EndToEndWindowsHostile, ADebugOutputViewerSeesNoLookAlikeOfAName) {
  if (std::getenv("VIDBINDER_E2E_DEBUG_OUTPUT_VIEWER") == nullptr)
    GTEST_SKIP() << "runs alone, as vidbinder_e2e_tests.debug_output_viewer";
  struct Case {
    std::wstring name;
    std::string look_alike;  // the other file, in the video folder
    std::string shown;       // the name as the viewer is to show it
    UINT code_page;
  } cases[] = {
      {L"F\u0151 clip.mkv", "Fo clip.mkv", "F\\u0151 clip.mkv", 1252},
      {L"caf\u00e9.mkv", "cafe.mkv", "caf\\u00e9.mkv", 932},
  };
  bool ran = false;
  for (const Case& c : cases) {
    if (GetACP() != c.code_page) continue;
    ran = true;
    Harness h;
    const UsualTools tools(h);
    h.AddVideo(c.look_alike);
    const std::wstring video = WideOf(h.VideoDir()) + c.name;
    const win32_test::DebugOutputViewer viewer;
    ASSERT_TRUE(viewer.owns()) << "another debug-output viewer runs";

    const ProgramRun run = h.RunWide({video});
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.shown;
    EXPECT_EQ(h.RunsOf(tools.indexer), Runs{}) << c.shown;
    const std::string what =
        ": Pfad unbrauchbar: der Name hat Zeichen, die die Codepage nicht kennt, und das "
        "Laufwerk führt keinen kurzen 8.3-Namen dafür";
    Words shown;
    for (const std::string& line : viewer.Lines())
      if (line.rfind(ProgramName() + ": ", 0) == 0) shown.push_back(line);
    // The viewer reads the code page's bytes: code page 1252 spells the own
    // words in full, 932, which has no umlauts, plainly.
    const std::string viewer_what =
        c.code_page == 932
            ? ": Pfad unbrauchbar: der Name hat Zeichen, die die Codepage nicht kennt, und das "
              "Laufwerk fuehrt keinen kurzen 8.3-Namen dafuer"
            : ": Pfad unbrauchbar: der Name hat Zeichen, die die Codepage nicht kennt, und das "
              "Laufwerk f\xFChrt keinen kurzen 8.3-Namen daf\xFCr";
    EXPECT_EQ(shown, Words{ProgramName() + ": " + h.VideoDir() + c.shown + viewer_what});
    const std::optional<std::string> log = h.ReadFile(h.LogPath());
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find("] " + ProgramName() + ": " + Utf8Of(video) + what + "\n"),
              std::string::npos)
        << "the log names it exactly\n"
        << *log;
  }
  if (!ran) GTEST_SKIP() << "every case needs another code page";
}

// text as Wine's trace writes it between quotes: backslashes doubled.
std::string Traced(const std::string& text) {
  std::string escaped;
  for (const char c : text) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return escaped;
}

// The first text in quotes in a relay line, as traced.
std::string FirstQuoted(const std::string& line) {
  const std::size_t open = line.find('"');
  if (open == std::string::npos) return std::string();
  std::size_t close = open + 1;
  while (close < line.size() && line[close] != '"') close += line[close] == '\\' ? 2u : 1u;
  return line.substr(open + 1, close - open - 1);
}

// A parameter file whose name reaches the disk before its bytes can read,
// after a power cut, as an empty file or one of zeros instead of the
// defaults just written. So its bytes are flushed before it is renamed
// into place; MOVEFILE_WRITE_THROUGH alone makes only the rename durable,
// and without it the new name may not survive the power cut either.
TEST(EndToEndWindowsHostile, TheParameterFileIsFlushedBeforeItTakesItsName) {
  if (!win32_test::RelayTrace::Available()) {
    if (TracingRequired())
      FAIL() << "calls can be traced only under Wine, started by cmake/wine-run.sh";
    GTEST_SKIP() << "calls can be traced only under Wine, started by cmake/wine-run.sh";
  }
  Harness h;
  const UsualTools tools(h);
  const std::string parameter_file = h.SettingsBase() + ".ini";
  const win32_test::RelayTrace trace({"kernel32.CreateFileA", "kernel32.FlushFileBuffers",
                                      "kernel32.MoveFileExA", "KERNELBASE.CreateFileA",
                                      "KERNELBASE.FlushFileBuffers", "KERNELBASE.MoveFileExA"});

  const ProgramRun run = h.Run({h.AddVideo("clip.mkv")});
  ASSERT_TRUE(EndedWithBeeps(run, 0));
  ASSERT_EQ(h.ReadFile(parameter_file), kDefaultParameterFile);
  // In the program's calls: the temporary file opened, its handle flushed,
  // then the file renamed to the parameter file's name.
  for (const auto& [process, lines] : trace.LinesByProcess()) {
    const auto move = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.rfind("Call ", 0) == 0 && line.find(".MoveFileExA(") != std::string::npos &&
             line.find("\"" + Traced(parameter_file) + "\"") != std::string::npos;
    });
    if (move == lines.end()) continue;
    const std::string temporary = FirstQuoted(*move);
    const auto open = std::find_if(lines.begin(), move, [&](const std::string& line) {
      return line.rfind("Call ", 0) == 0 && line.find(".CreateFileA(") != std::string::npos &&
             FirstQuoted(line) == temporary;
    });
    ASSERT_NE(open, move) << "no CreateFileA of " << temporary;
    const auto opened = std::find_if(open, move, [](const std::string& line) {
      return line.rfind("Ret ", 0) == 0 && line.find(".CreateFileA()") != std::string::npos;
    });
    ASSERT_NE(opened, move);
    const std::size_t value = opened->find("retval=");
    ASSERT_NE(value, std::string::npos) << *opened;
    const std::string handle = opened->substr(value + 7, opened->find(' ', value) - value - 7);
    const std::string flush = ".FlushFileBuffers(" + handle + ")";
    EXPECT_TRUE(std::any_of(opened, move,
                            [&](const std::string& line) {
                              return line.rfind("Call ", 0) == 0 &&
                                     line.find(flush) != std::string::npos;
                            }))
        << "no FlushFileBuffers(" << handle << ") of " << temporary << " before its move to "
        << parameter_file;
    // "...,00000008) ret=...": the flags are the last argument.
    const std::size_t flags_end = move->find(") ret=");
    const std::size_t flags_start = move->rfind(',', flags_end);
    ASSERT_NE(flags_start, std::string::npos) << *move;
    const unsigned long flags = std::strtoul(
        move->substr(flags_start + 1, flags_end - flags_start - 1).c_str(), nullptr, 16);
    EXPECT_NE(flags & MOVEFILE_WRITE_THROUGH, 0u) << "the move is not written through: " << *move;
    return;
  }
  ADD_FAILURE() << "no MoveFileExA to " << parameter_file << " traced";
}

// Every beep leaves one line in the debug output and the log: the program's
// name, the video, what failed and, where the system has words for it, the
// system's reason. Checked here for what fails in the program folder; the rows
// above check the lines of a read-only script, of a wrapper not found for
// a script and of a command script refused, and the shared entry table
// that of a script that cannot be written.
TEST(EndToEndWindowsHostile, EveryBeepSaysWhyInTheDebugOutput) {
  enum class Arrange { kSampleNameTaken, kBrokenIndexer, kCrashingIndexer };
  struct Case {
    const char* why;
    Arrange arrange;
    bool script_written;  // and the sample with it
  } cases[] = {
      {"the sample cannot be written: nothing else is done", Arrange::kSampleNameTaken, false},
      {"the indexer cannot be started", Arrange::kBrokenIndexer, true},
      {"the indexer crashed", Arrange::kCrashingIndexer, true},
  };
  for (const Case& c : cases) {
    Harness h;
    const std::string indexer = h.ProgramDir() + "DGAVCIndex.exe";
    const std::string wrapper = h.ProgramDir() + "makeAVIS.exe";
    const std::string video = h.AddVideo("clip.mkv");
    h.AddTool(wrapper);
    std::string reason;
    switch (c.arrange) {
      case Arrange::kSampleNameTaken:
        h.AddTool(indexer);
        h.MakeDir(h.SamplePath());
        reason = Reason(video, "kann die Mustervorlage " + h.SamplePath() + " nicht schreiben: ");
        break;
      case Arrange::kBrokenIndexer:
        h.AddBrokenTool(indexer);
        reason = Reason(video, "kann " + indexer + " nicht starten: ");
        break;
      case Arrange::kCrashingIndexer:
        ToolEnding crash;
        crash.crashes = true;
        h.AddTool(indexer, crash);
        reason = Reason(video, indexer + " endete mit Exit-Code -1073741819 (0xC0000005)");
        break;
    }
    const Words dirs = {h.ProgramDir(), h.VideoDir()};
    const Files before = FilesIn(dirs);

    const ProgramRun run = h.Run({video});
    EXPECT_TRUE(EndedWithBeeps(run, 1)) << c.why;
    EXPECT_EQ(run.boxes, std::vector<Box>{}) << c.why;
    EXPECT_TRUE(SaidWhy(run, {reason})) << c.why;
    // The log holds the line whole: the system's words in it leave no place
    // for a name unfilled ("Bad EXE format for %1").
    const std::optional<std::string> log = h.ReadFile(h.LogPath());
    ASSERT_TRUE(log.has_value()) << c.why;
    const std::size_t line = log->find("] " + reason);
    ASSERT_NE(line, std::string::npos) << c.why << "\n" << *log;
    EXPECT_EQ(log->substr(line, log->find('\n', line) - line).find('%'), std::string::npos)
        << c.why << "\n"
        << *log;
    // The broken indexer is no stand-in: it records nothing.
    if (c.arrange == Arrange::kCrashingIndexer) {
      EXPECT_EQ(h.RunsOf(indexer), Runs({{AvcIndexerArguments(video), h.VideoDir()}})) << c.why;
    } else if (c.arrange == Arrange::kSampleNameTaken) {
      EXPECT_EQ(h.RunsOf(indexer), Runs{}) << c.why;
    }
    EXPECT_EQ(h.RunsOf(wrapper), Runs{}) << c.why;
    Files written = {{h.SettingsBase() + ".ini", kDefaultParameterFile}};
    if (c.script_written) {
      written = FirstStartFiles(h);
      written[video + ".avs"] = BuiltInScript(video, kAvcSourceLine);
    }
    EXPECT_TRUE(SameFiles(FilesIn(dirs), With(before, written))) << c.why;
  }
}

}  // namespace
}  // namespace e2e

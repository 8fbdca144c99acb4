// The Win32 process primitives against real processes: copies of the
// stand-in tool that record how they were started, and this test program
// in a child role.
#include "platform/processes.h"

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include "platform/code_page_win32.h"
#include "platform/process_context.h"
#include "tests/win32/test_support.h"
#include "text/command_line.h"

namespace {

using platform::ProgramEnd;
using platform::win32::WideFromAnsi;
using win32_test::PlaceStandIn;
using win32_test::StandInRun;
using win32_test::StandInRuns;
using Words = std::vector<std::string>;
using Kind = ProgramEnd::Kind;

std::string CurrentDirectory() {
  char directory[MAX_PATH * 4];
  return std::string(directory, GetCurrentDirectoryA(sizeof directory, directory));
}

// The words after the program in a command line, split as the C run-time
// library and CommandLineToArgvW split them.
std::vector<std::wstring> ArgumentsIn(const std::string& command_line) {
  int count = 0;
  LPWSTR* const words = CommandLineToArgvW(WideFromAnsi(command_line).c_str(), &count);
  std::vector<std::wstring> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(words[i]);
  LocalFree(words);
  return arguments;
}

// Sets an environment variable (or unsets it, for nullopt) while it lives;
// restores the value before.
class ScopedVariable {
 public:
  ScopedVariable(const std::wstring& name, const std::optional<std::wstring>& value) : name_(name) {
    std::wstring before(32 * 1024, L'\0');
    const DWORD length =
        GetEnvironmentVariableW(name.c_str(), before.data(), static_cast<DWORD>(before.size()));
    if (length > 0 && length < before.size()) before_ = before.substr(0, length);
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
  }
  ~ScopedVariable() {
    SetEnvironmentVariableW(name_.c_str(), before_ ? before_->c_str() : nullptr);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> before_;
};

class Win32Run : public ::testing::Test {
 protected:
  win32_test::ScratchFolder folder_;
  const std::string dir_ = folder_.path();
};

TEST_F(Win32Run, RunAndWaitGivesTheExitCodeAsASignedNumber) {
  const std::string tool = dir_ + "indexer.exe";
  PlaceStandIn(tool);
  const struct {
    const char* ending;
    std::int32_t exit_code;
  } cases[] = {
      {"0", 0},
      {"3", 3},
      {"255", 255},
      {"3221225477", -1073741819},  // 0xC0000005, as a crashed program ends
      {"crash", -1073741819},       // a real access violation
      {"-1", -1},
  };
  for (const auto& c : cases) {
    win32_test::SetStandInEnding(tool, c.ending);
    const ProgramEnd end = platform::RunAndWait(tool, {"-i x", ""});
    EXPECT_EQ(end.kind, Kind::kExited) << c.ending;
    EXPECT_EQ(end.code, c.exit_code) << c.ending;
  }
  // Each call waited for its tool, so every run is on record.
  EXPECT_EQ(StandInRuns(tool).size(), std::size(cases));
}

TEST_F(Win32Run, RunAndWaitTellsWhyNothingCouldBeStarted) {
  win32_test::WriteFileBytes(dir_ + "indexer.exe", "this is not a program\r\n");
  win32_test::MakeFolder(dir_ + "folder.exe");
  for (const std::string& program : {dir_ + "missing.exe", dir_ + "indexer.exe",
                                     dir_ + "folder.exe", std::string(), std::string("  ")}) {
    const ProgramEnd end = platform::RunAndWait(program, {"-i x", ""});
    EXPECT_EQ(end.kind, Kind::kNotStarted) << program;
    EXPECT_NE(end.error.code, 0) << program;
  }
  EXPECT_EQ(platform::RunAndWait(dir_ + "missing.exe", {"", ""}).error.code, ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32Run, RunAndWaitHandsOverTheQuotedPathAndTheParametersByteForByte) {
  win32_test::MakeFolder(dir_ + "my tools");
  const std::string tool = dir_ + "my tools\\indexer.exe";
  PlaceStandIn(tool);
  const std::string parameter_strings[] = {
      "-OM=2 -IF=[C:\\v\\clip.mpg] -OF=[C:\\v\\clip.mpg] -exit",
      " two  blanks\tand a tab  ",  // nothing trimmed or joined
      "-i \"C:\\my videos\\a b.mkv\" -o \"\" \"",
      "",
  };
  for (const std::string& parameters : parameter_strings) {
    win32_test::ForgetStandInRuns(tool);
    ASSERT_EQ(platform::RunAndWait(tool, {parameters, ""}).code, 0) << parameters;
    const std::vector<StandInRun> runs = StandInRuns(tool);
    ASSERT_EQ(runs.size(), 1u) << parameters;
    EXPECT_EQ(runs[0].command_line, "\"" + tool + "\" " + parameters);
    EXPECT_EQ(runs[0].current_directory, CurrentDirectory()) << "the caller's directory";
    EXPECT_EQ(runs[0].show_window, "none") << "the tool shows its window its own way";
    EXPECT_EQ(runs[0].error_mode, win32_test::ErrorModeGivenToChildren());
  }
}

// A command script runs in cmd.exe, which reads "<script>" <parameters>
// as given, also where the script's folder holds what it would read as a
// command (a line with no parameters, the script's path alone in quotes,
// keeps them); the script's end is cmd.exe's.
TEST_F(Win32Run, RunAndWaitRunsACommandScriptOnItsLineAsGiven) {
  const std::string folder = dir_ + "a&b (x) ^y\\";
  win32_test::MakeFolder(folder);
  const std::string tool = dir_ + "indexer.exe";
  PlaceStandIn(tool, "3");
  win32_test::WriteFileBytes(folder + "idx.cmd", "@\"" + tool + "\" %*\r\n");
  for (const std::string& parameters : {std::string("\"-i\" \"a&b (1).mkv\""), std::string()}) {
    win32_test::ForgetStandInRuns(tool);
    const ProgramEnd end = platform::RunAndWait(folder + "idx.cmd", {parameters, ""});
    EXPECT_EQ(end.kind, Kind::kExited) << parameters;
    EXPECT_EQ(end.code, 3) << parameters;
    const std::vector<StandInRun> runs = StandInRuns(tool);
    ASSERT_EQ(runs.size(), 1u) << parameters;
    const std::vector<std::wstring> expected =
        parameters.empty() ? std::vector<std::wstring>{}
                           : std::vector<std::wstring>{L"-i", L"a&b (1).mkv"};
    EXPECT_EQ(ArgumentsIn(runs[0].command_line), expected) << runs[0].command_line;
  }
}

TEST_F(Win32Run, RunWithArgumentsPassesEachArgumentExactly) {
  const std::string tool = dir_ + "my tools\\tool.exe";
  win32_test::MakeFolder(dir_ + "my tools");
  PlaceStandIn(tool);
  const bool western = GetACP() != 932;
  const Words argument_lists[] = {
      {},
      {"plain", "-x", "C:\\v\\clip.mkv"},
      {"", "a b", " ", "\t", "two  blanks "},
      {"\"", "a\"b", "\"quoted\"", "a\\\"b", "a\\\\\"b"},
      {"C:\\my videos\\", "C:\\my videos\\\\", "\\", "a\\b c", "\\\\server\\share\\"},
      {"-IF=[C:\\v\\a b.mkv]", "%1", "^&|<>"},
      // The second byte of a double-byte character is no backslash.
      {western ? "Gr\xfc\xdf"
                 "e"
               : "\x95\\",
       western ? "\xe4 \xe4\\" : "\x95\\ \x95\\", western ? "\xff\"" : "\x95\\\""},
  };
  for (const Words& arguments : argument_lists) {
    win32_test::ForgetStandInRuns(tool);
    const ProgramEnd end = platform::RunWithArguments(tool, arguments, std::chrono::seconds(30));
    ASSERT_EQ(end.kind, Kind::kExited);
    const std::vector<StandInRun> runs = StandInRuns(tool);
    ASSERT_EQ(runs.size(), 1u);
    std::vector<std::wstring> expected;
    for (const std::string& argument : arguments) expected.push_back(WideFromAnsi(argument));
    EXPECT_TRUE(ArgumentsIn(runs[0].command_line) == expected) << runs[0].command_line;
    EXPECT_EQ(runs[0].command_line.rfind("\"" + tool + "\"", 0), 0u) << runs[0].command_line;
  }
}

// The child: waits until the file its argument names exists, at most ten
// seconds, then ends with exit code 7.
int WaitForFile(const std::string& path) {
  for (int tries = 0; tries < 500 && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
       ++tries)
    Sleep(20);
  return 7;
}
const bool kWaitForFileRole = win32_test::AddChildRole("wait-for-file", WaitForFile);

TEST_F(Win32Run, RunWithArgumentsWaitsAtMostTheLimit) {
  const std::string self = platform::OwnProgramPath().value_or("");
  const std::string go = dir_ + "go";
  const ScopedVariable role(WideFromAnsi(win32_test::kChildRoleVariable),
                            WideFromAnsi("wait-for-file:" + go));
  const ULONGLONG before = GetTickCount64();
  const ProgramEnd waited = platform::RunWithArguments(self, {}, std::chrono::milliseconds(300));
  EXPECT_EQ(waited.kind, Kind::kStillRunning);
  EXPECT_LT(GetTickCount64() - before, 5000u);
  win32_test::WriteFileBytes(go, "");
  const ProgramEnd ended = platform::RunWithArguments(self, {}, std::chrono::hours(1));
  EXPECT_EQ(ended.kind, Kind::kExited);
  EXPECT_EQ(ended.code, 7);
  const ProgramEnd missing =
      platform::RunWithArguments(dir_ + "missing.exe", {"a"}, std::chrono::seconds(1));
  EXPECT_EQ(missing.kind, Kind::kNotStarted);
  EXPECT_EQ(missing.error.code, ERROR_FILE_NOT_FOUND);
}

// What a program writes to its standard error while it is waited for is
// kept, as for a dialog tool that could not open its window.
TEST_F(Win32Run, RunWithArgumentsKeepsTheStandardErrorWhereAsked) {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  const std::string cmd = std::string(system) + "\\cmd.exe";
  std::string errors;
  const ProgramEnd end = platform::RunWithArguments(
      cmd, {"/c", "echo cannot open display 1>&2 & exit 1"}, std::chrono::seconds(30), &errors);
  EXPECT_EQ(end.kind, Kind::kExited);
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(errors.rfind("cannot open display", 0), 0u) << errors;
}

// A notification tool that overruns is ended, and what it said is kept.
TEST_F(Win32Run, RunWithinEndsWhatOverrunsAndKeepsTheOutput) {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  std::string output;
  const ProgramEnd said =
      platform::RunWithin(std::string(system) + "\\cmd.exe", {"/c", "echo (uint32 7,)"},
                          std::chrono::seconds(30), &output);
  EXPECT_EQ(said.kind, Kind::kExited);
  EXPECT_EQ(output.rfind("(uint32 7,)", 0), 0u) << output;

  const std::string self = platform::OwnProgramPath().value_or("");
  const ScopedVariable role(WideFromAnsi(win32_test::kChildRoleVariable),
                            WideFromAnsi("wait-for-file:" + dir_ + "never"));
  const ULONGLONG before = GetTickCount64();
  const ProgramEnd overran = platform::RunWithin(self, {}, std::chrono::milliseconds(300));
  EXPECT_EQ(overran.kind, Kind::kStillRunning);
  EXPECT_LT(GetTickCount64() - before, 5000u);

  std::unique_ptr<platform::BackgroundProgram> beside =
      platform::BackgroundProgram::Start(self, {});
  ASSERT_TRUE(beside);
  EXPECT_TRUE(beside->Running());
  beside->Finish(std::chrono::milliseconds(200));
  EXPECT_FALSE(beside->Running());
  EXPECT_FALSE(platform::BackgroundProgram::Start(dir_ + "missing.exe", {}));
}

// The AVI wrapper, by its full path and through a command script that the
// shell runs and that runs the real wrapper beside itself.
TEST_F(Win32Run, StartDetachedStartsMinimisedInTheGivenFolder) {
  std::string video = "C:\\my videos\\clip.mkv";
  if (GetACP() == 1252)
    video =
        "C:\\my videos\\Gr\xfc\xdf"
        "e.mkv";  // ANSI bytes arrive as such
  const std::string parameters = "-i \"" + video + ".avs\" -v \"" + video + ".avi\"";
  int folder = 0;
  for (const std::string started : {"wrapper.exe", "wrap.cmd"}) {
    const std::string tools = dir_ + "Tools Folder " + std::to_string(++folder) + "\\";
    const std::string other = dir_ + "Other " + std::to_string(folder) + "\\";
    win32_test::MakeFolder(tools);
    win32_test::MakeFolder(other);
    PlaceStandIn(tools + "wrapper.exe");
    win32_test::WriteFileBytes(tools + "wrap.cmd", "@\"%~dp0wrapper.exe\" %*\r\n");

    platform::SystemError error;
    EXPECT_TRUE(platform::StartDetached(tools + started, {parameters, ""}, other, &error))
        << started;
    ASSERT_TRUE(win32_test::WaitForStandInRuns(tools + "wrapper.exe", 1)) << started;
    const StandInRun run = StandInRuns(tools + "wrapper.exe").at(0);
    std::vector<std::wstring> expected;
    for (const char* word : {"-i", ".avs", "-v", ".avi"})
      expected.push_back(WideFromAnsi(word[0] == '.' ? video + word : word));
    EXPECT_TRUE(ArgumentsIn(run.command_line) == expected) << run.command_line;
    EXPECT_EQ(run.current_directory + "\\", other) << started;
    if (started != "wrapper.exe") continue;  // the rest is the command interpreter's to pass on
    EXPECT_EQ(run.show_window, "2") << "SW_SHOWMINIMIZED";
    EXPECT_EQ(run.error_mode, win32_test::ErrorModeGivenToChildren());
  }
}

TEST_F(Win32Run, StartDetachedTakesEmptyParameters) {
  PlaceStandIn(dir_ + "wrapper.exe");
  platform::SystemError error;
  EXPECT_TRUE(platform::StartDetached(dir_ + "wrapper.exe", {"", ""}, dir_, &error));
  ASSERT_TRUE(win32_test::WaitForStandInRuns(dir_ + "wrapper.exe", 1));
  const StandInRun run = StandInRuns(dir_ + "wrapper.exe").at(0);
  EXPECT_EQ(ArgumentsIn(run.command_line), std::vector<std::wstring>{}) << run.command_line;
}

TEST_F(Win32Run, StartDetachedIsFalseForAProgramThatIsNotThere) {
  PlaceStandIn(dir_ + "wrapper.exe");
  win32_test::MakeFolder(dir_ + "empty");
  platform::SystemError error;
  EXPECT_FALSE(platform::StartDetached(dir_ + "empty\\wrapper.exe", {"-i x", ""}, dir_, &error));
  EXPECT_EQ(error.code, ERROR_FILE_NOT_FOUND);
  // A start that works, afterwards: once it has recorded its run, a tool
  // started wrongly before it would have recorded its own.
  EXPECT_TRUE(platform::StartDetached(dir_ + "wrapper.exe", {"-i marker", ""}, dir_, &error));
  ASSERT_TRUE(win32_test::WaitForStandInRuns(dir_ + "wrapper.exe", 1));
  EXPECT_EQ(StandInRuns(dir_ + "wrapper.exe").size(), 1u);
}

// Only a program is started directly; the shell hands every other file to
// the program of its type, which for a command script or a shortcut to one
// is cmd.exe.
TEST(Win32Programs, AllButProgramsMayReachACommandInterpreter) {
  const struct {
    std::string path;
    bool interpreted;
  } cases[] = {
      {"C:\\t\\wrap.cmd", true},     {"C:\\t\\wrap.bat", true},     {"C:\\t\\WRAP.CMD", true},
      {"C:\\t\\wrap.cmd. ", true},  // Windows drops trailing dots and blanks
      {"C:\\t\\wrap.lnk", true},     {"C:\\t\\wrap.url", true},     {"C:\\t\\wrap.ps1", true},
      {"C:\\t\\wrap.exe.lnk", true}, {"C:\\t\\wrap.cm", true},      {"C:\\t\\wrapexe", true},
      {"C:\\t.exe\\wrap.cmd", true}, {"C:\\t\\wrapper", true},      {"", true},
      {"C:\\t\\wrapper.exe", false}, {"C:\\t\\WRAPPER.EXE", false}, {"C:\\t\\wrapper.exe. ", false},
      {"C:\\t\\wrap.com", false},    {"wrap.Com", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::MayReachACommandInterpreter(c.path), c.interpreted) << c.path;
}

// Run and waited for, a command script goes to cmd.exe; a shortcut cannot
// be run, but is one of the files the shell would hand it to. Anything else
// is run as a program or not at all.
TEST(Win32Programs, RunsOfScriptsAndShortcutsGoThroughACommandInterpreter) {
  const struct {
    std::string path;
    bool interpreted;
  } cases[] = {
      {"C:\\t\\idx.cmd", true},      {"C:\\t\\idx.bat", true},      {"C:\\t\\IDX.BAT", true},
      {"C:\\t\\idx.cmd. . ", true},  {"C:\\t\\idx.lnk", true},      {"C:\\t\\idx.exe", false},
      {"C:\\t\\idx.com", false},     {"C:\\t\\idx", false},         {"C:\\t\\idx.ps1", false},
      {"C:\\t.cmd\\idx.exe", false}, {"C:\\t\\idx.cmd.exe", false}, {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::RunGoesThroughACommandInterpreter(c.path), c.interpreted) << c.path;
}

TEST_F(Win32Run, IsStartableFileIsAnExistingFileThatIsNoFolder) {
  PlaceStandIn(dir_ + "tool.exe");
  win32_test::WriteFileBytes(dir_ + "wrap.cmd", "@echo\r\n");
  win32_test::MakeFolder(dir_ + "folder.exe");
  const struct {
    std::string path;
    bool startable;
  } cases[] = {
      {dir_ + "tool.exe", true},
      {dir_ + "wrap.cmd", true},
      {dir_ + "folder.exe", false},
      {dir_ + "missing.exe", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::IsStartableFile(c.path), c.startable) << c.path;
}

// As the shell reads PATH: quotes group a folder and are no part of it.
TEST_F(Win32Run, ProgramSearchPathIsPathUnquoted) {
  const std::wstring unspellable = WideFromAnsi(dir_) + L"F\u0151lder \u0416";
  ASSERT_TRUE(CreateDirectoryW(unspellable.c_str(), nullptr));
  WIN32_FIND_DATAW found;
  FindClose(FindFirstFileW(unspellable.c_str(), &found));
  const std::string short_spelling =
      dir_ + platform::win32::ExactAnsiOf(found.cAlternateFileName).value_or("?");
  const struct {
    std::optional<std::wstring> path;
    Words folders;
  } cases[] = {
      {std::nullopt, {}},
      {L"", {}},
      {L"C:\\windows\\system32", {"C:\\windows\\system32"}},
      {L"C:\\a;;relative;\"C:\\quoted\";", {"C:\\a", "", "relative", "C:\\quoted", ""}},
      {L"\"C:\\a;b\";C:\\c", {"C:\\a;b", "C:\\c"}},
      {L"C:\\\"a\"b;\"C:\\open", {"C:\\ab", "C:\\open"}},
      {L";", {"", ""}},
      // A folder the code page cannot spell, by its short name; without
      // one it is left out rather than turned into a look-alike.
      {unspellable + L";C:\\F\u0151", {short_spelling}},
  };
  for (const auto& c : cases) {
    const ScopedVariable path(L"PATH", c.path);
    EXPECT_EQ(platform::ProgramSearchPath(), c.folders);
  }
}

// A registration under App Paths, removed again when it goes.
class AppPathsKey {
 public:
  AppPathsKey(HKEY root, const std::string& name, DWORD type, const std::wstring& value)
      : root_(root),
        key_(L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + WideFromAnsi(name)) {
    EXPECT_EQ(RegSetKeyValueW(root_, key_.c_str(), nullptr, type, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  ~AppPathsKey() { RegDeleteKeyW(root_, key_.c_str()); }
  AppPathsKey(const AppPathsKey&) = delete;
  AppPathsKey& operator=(const AppPathsKey&) = delete;

 private:
  HKEY root_;
  std::wstring key_;
};

TEST_F(Win32Run, RegisteredProgramIsTheAppPathsEntry) {
  const std::string name = "platform-test-" + std::to_string(GetCurrentProcessId()) + ".exe";
  const std::wstring tools = WideFromAnsi(dir_) + L"T\u0151ols";
  ASSERT_TRUE(CreateDirectoryW(tools.c_str(), nullptr));
  const std::string spelled = platform::win32::AnsiPathOf(tools).value_or("?") + "\\" + name;
  PlaceStandIn(spelled);
  const std::wstring tool = tools + L"\\" + WideFromAnsi(name);
  EXPECT_EQ(platform::RegisteredProgram(name), "");
  {
    const AppPathsKey machine(HKEY_LOCAL_MACHINE, name, REG_SZ,
                              L"C:\\machine\\" + WideFromAnsi(name));
    EXPECT_EQ(platform::RegisteredProgram(name), "C:\\machine\\" + name);
    const AppPathsKey user(HKEY_CURRENT_USER, name, REG_SZ, L"\"" + tool + L"\"");
    EXPECT_EQ(platform::RegisteredProgram(name), spelled) << "the user's own comes first";
  }
  const ScopedVariable folder(L"PLATFORM_TEST_FOLDER", WideFromAnsi(dir_));
  const AppPathsKey expanded(HKEY_CURRENT_USER, name, REG_EXPAND_SZ,
                             L"%PLATFORM_TEST_FOLDER%" + WideFromAnsi(name));
  EXPECT_EQ(platform::RegisteredProgram(name), dir_ + name);
  EXPECT_EQ(platform::RegisteredProgram("platform-test-unregistered.exe"), "");
  EXPECT_EQ(platform::RegisteredProgram(""), "");
}

// A program in the current directory is found by neither: Windows itself
// would start it by its bare name, but these say only what the registry
// and PATH say.
TEST_F(Win32Run, NeitherLooksInTheCurrentDirectory) {
  const std::string name = "platform-here-" + std::to_string(GetCurrentProcessId()) + ".exe";
  PlaceStandIn(dir_ + name);
  char previous[MAX_PATH * 4];
  GetCurrentDirectoryA(sizeof previous, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
  const ScopedVariable path(L"PATH", L"C:\\windows\\system32");
  const std::string registered = platform::RegisteredProgram(name);
  const Words search_path = platform::ProgramSearchPath();
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(registered, "");
  EXPECT_EQ(search_path, Words{"C:\\windows\\system32"});
}

}  // namespace

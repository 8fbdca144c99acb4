// The Win32 process primitives against real processes: copies of the
// stand-in tool that record how they were started, and this test program
// in a child role.
#include "platform/processes.h"

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include "platform/code_page_win32.h"
#include "platform/process_context.h"
#include "platform/text_rules.h"
#include "tests/win32/test_support.h"
#include "text/command_line.h"

namespace {

using platform::RunRequest;
using platform::StreamUse;
using platform::ToolEnd;
using platform::win32::WideFromAnsi;
using win32_test::PlaceStandIn;
using win32_test::StandInRun;
using win32_test::StandInRuns;
using Words = std::vector<std::string>;
using How = ToolEnd::How;

std::string CurrentDirectory() {
  char directory[MAX_PATH * 4];
  // The call fills the buffer while the arguments are evaluated, before the string copies from it.
  // The length it returns leaves out the terminating null.
  return std::string(directory, GetCurrentDirectoryA(sizeof directory, directory));
}

// The words after the program in a command line, split as the C run-time
// library and CommandLineToArgvW split them.
std::vector<std::wstring> ArgumentsIn(const std::string& command_line) {
  int count = 0;
  LPWSTR* const words = CommandLineToArgvW(WideFromAnsi(command_line).c_str(), &count);
  std::vector<std::wstring> arguments;
  // Word 0 is the program itself.
  for (int i = 1; i < count; ++i) arguments.push_back(words[i]);
  // The words and their pointers are one block, which the caller has to release with LocalFree.
  LocalFree(words);
  return arguments;
}

// Sets an environment variable (or unsets it, for nullopt) while it lives;
// restores the value before.
class ScopedVariable {
 public:
  ScopedVariable(const std::wstring& name, const std::optional<std::wstring>& value) : name_(name) {
    // Windows limits a variable to 32767 characters, so this buffer holds any value.
    std::wstring before(32 * 1024, L'\0');
    const DWORD length =
        GetEnvironmentVariableW(name.c_str(), before.data(), static_cast<DWORD>(before.size()));
    if (length > 0 && length < before.size()) before_ = before.substr(0, length);
    // A null pointer removes the variable while an empty text sets it to nothing, so nullopt and
    // L"" stay two different cases.
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
  }
  ~ScopedVariable() {
    SetEnvironmentVariableW(name_.c_str(), before_ ? before_->c_str() : nullptr);
  }
  // A copy would restore the variable twice, the second time perhaps over a newer value.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> before_;
};

class Win32Run : public ::testing::Test {
 protected:
  // Members are initialised in the order of their declaration, so folder_ has to stand before
  // dir_, which reads its path.
  win32_test::ScratchFolder folder_;
  const std::string dir_ = folder_.path();
};

RunRequest RequestFor(const std::string& path, const std::string& parameter_text = "") {
  RunRequest request;
  request.path = path;
  request.command.parameter_text = parameter_text;
  return request;
}

// The system's cmd.exe.
std::string CommandInterpreter() {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  return std::string(system) + "\\cmd.exe";
}

// Records what a run hears, and counts the calls meanwhile.
class Recorder : public platform::Hearing {
 public:
  void Heard(platform::Stream stream, std::string_view piece) override {
    (stream == platform::Stream::kOutput ? output : errors) += piece;
  }
  void Meanwhile() override { ++meanwhile; }
  std::string output, errors;
  int meanwhile = 0;
};

TEST_F(Win32Run, RunGivesTheExitCodeAsASignedNumber) {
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
    const platform::Result<ToolEnd> end = platform::Run(RequestFor(tool, "-i x"));
    ASSERT_TRUE(end) << c.ending;
    EXPECT_EQ(end->how, How::kExited) << c.ending;
    EXPECT_EQ(end->code, c.exit_code) << c.ending;
  }
  // Each call waited for its tool, so every run is on record.
  EXPECT_EQ(StandInRuns(tool).size(), std::size(cases));
}

TEST_F(Win32Run, RunTellsWhyNothingCouldBeStarted) {
  win32_test::WriteFileBytes(dir_ + "indexer.exe", "this is not a program\r\n");
  win32_test::MakeFolder(dir_ + "folder.exe");
  PlaceStandIn(dir_ + "tool.exe");
  const struct {
    std::string path, parameter_text;
  } cases[] = {
      {dir_ + "missing.exe", ""},
      {dir_ + "indexer.exe", ""},
      {dir_ + "folder.exe", ""},
      {"", ""},
      {"  ", ""},
      {dir_ + "tool.exe", std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    const platform::Result<ToolEnd> end = platform::Run(RequestFor(c.path, c.parameter_text));
    ASSERT_FALSE(end) << c.path;
    EXPECT_EQ(end.failure().what, "start") << c.path;
    EXPECT_NE(end.failure().reason.code, 0) << c.path;
  }
  EXPECT_EQ(platform::Run(RequestFor(dir_ + "missing.exe")).failure().reason.code,
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(StandInRuns(dir_ + "tool.exe").size(), 0u);
}

TEST_F(Win32Run, RunHandsOverTheQuotedPathAndTheParametersByteForByte) {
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
    const platform::Result<ToolEnd> end = platform::Run(RequestFor(tool, parameters));
    ASSERT_TRUE(end && end->code == 0) << parameters;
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
TEST_F(Win32Run, RunRunsACommandScriptOnItsLineAsGiven) {
  const std::string folder = dir_ + "a&b (x) ^y\\";
  win32_test::MakeFolder(folder);
  const std::string tool = dir_ + "indexer.exe";
  PlaceStandIn(tool, "3");
  win32_test::WriteFileBytes(folder + "idx.cmd", "@\"" + tool + "\" %*\r\n");
  for (const std::string& parameters : {std::string("\"-i\" \"a&b (1).mkv\""), std::string()}) {
    win32_test::ForgetStandInRuns(tool);
    const platform::Result<ToolEnd> end = platform::Run(RequestFor(folder + "idx.cmd", parameters));
    ASSERT_TRUE(end) << parameters;
    EXPECT_EQ(end->how, How::kExited) << parameters;
    EXPECT_EQ(end->code, 3) << parameters;
    const std::vector<StandInRun> runs = StandInRuns(tool);
    ASSERT_EQ(runs.size(), 1u) << parameters;
    const std::vector<std::wstring> expected =
        parameters.empty() ? std::vector<std::wstring>{}
                           : std::vector<std::wstring>{L"-i", L"a&b (1).mkv"};
    EXPECT_EQ(ArgumentsIn(runs[0].command_line), expected) << runs[0].command_line;
  }
}

// The words a desktop tool is given, each quoted by the C run-time's rule,
// come back to it exactly.
TEST_F(Win32Run, QuotedArgumentsReachTheToolExactly) {
  const std::string tool = dir_ + "my tools\\tool.exe";
  win32_test::MakeFolder(dir_ + "my tools");
  PlaceStandIn(tool);
  const bool western = GetACP() != 932;
  const LeadBytes lead = platform::SystemTextRules().lead_bytes;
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
    const platform::Result<ToolEnd> end =
        platform::Run(RequestFor(tool, QuotedArguments(arguments, lead)));
    ASSERT_TRUE(end && end->how == How::kExited);
    const std::vector<StandInRun> runs = StandInRuns(tool);
    ASSERT_EQ(runs.size(), 1u);
    std::vector<std::wstring> expected;
    for (const std::string& argument : arguments) expected.push_back(WideFromAnsi(argument));
    EXPECT_TRUE(ArgumentsIn(runs[0].command_line) == expected) << runs[0].command_line;
  }
}

// The child: waits until the file its argument names exists, at most ten
// seconds, then ends with exit code 7.
int WaitForFile(const std::string& path) {
  // 500 tries 20 ms apart make the ten seconds, so a child whose test has failed does not linger.
  for (int tries = 0; tries < 500 && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
       ++tries)
    Sleep(20);
  return 7;
}
// The variable is there for its initialiser, which registers the role during the program's
// start-up, before main has to choose between a role and the tests.
const bool kWaitForFileRole = win32_test::AddChildRole("wait-for-file", WaitForFile);

// A tool that overruns its limit is ended, and what it said is kept; one
// started beside runs until it is finished or dropped.
TEST_F(Win32Run, ALimitEndsWhatOverrunsAndAStartedToolIsNeverLeftBehind) {
  RunRequest said = RequestFor(CommandInterpreter(), "/c echo (uint32 7,)");
  said.output = StreamUse::kKeep;
  said.limit = std::chrono::seconds(30);
  const platform::Result<ToolEnd> answered = platform::Run(said);
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->how, How::kExited);
  EXPECT_EQ(answered->output.rfind("(uint32 7,)", 0), 0u) << answered->output;

  const std::string self = platform::OwnProgramPath().value_or("");
  const ScopedVariable role(WideFromAnsi(win32_test::kChildRoleVariable),
                            WideFromAnsi("wait-for-file:" + dir_ + "never"));
  for (const StreamUse output : {StreamUse::kOwn, StreamUse::kKeep}) {
    RunRequest overrun = RequestFor(self);
    overrun.output = output;
    overrun.limit = std::chrono::milliseconds(300);
    const ULONGLONG before = GetTickCount64();
    const platform::Result<ToolEnd> ended = platform::Run(overrun);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->how, How::kEndedAtLimit);
    EXPECT_LT(GetTickCount64() - before, 5000u);
  }
  platform::Result<platform::StartedTool> beside = platform::Start(RequestFor(self));
  ASSERT_TRUE(beside);
  EXPECT_TRUE(beside->Running());
  const platform::Result<ToolEnd> finished = beside->Finish(std::chrono::milliseconds(200));
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->how, How::kEndedAtLimit);
  EXPECT_FALSE(beside->Running());
  EXPECT_FALSE(platform::Start(RequestFor(dir_ + "missing.exe")));
}

TEST_F(Win32Run, AToolThatEndsWithinItsLimitGivesItsExitCode) {
  const std::string self = platform::OwnProgramPath().value_or("");
  const std::string go = dir_ + "go";
  win32_test::WriteFileBytes(go, "");
  const ScopedVariable role(WideFromAnsi(win32_test::kChildRoleVariable),
                            WideFromAnsi("wait-for-file:" + go));
  RunRequest request = RequestFor(self);
  request.limit = std::chrono::hours(1);
  const platform::Result<ToolEnd> ended = platform::Run(request);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->how, How::kExited);
  EXPECT_EQ(ended->code, 7);
}

// What a tool writes is kept where asked (a dialog tool that could not open
// its window says so on its standard error), or heard as it comes, each
// stream by itself.
TEST_F(Win32Run, AToolsStreamsAreKeptOrHeard) {
  const std::string says = "/c echo out& echo cannot open display 1>&2& exit 1";
  RunRequest kept = RequestFor(CommandInterpreter(), says);
  kept.errors = StreamUse::kKeep;
  const platform::Result<ToolEnd> end = platform::Run(kept);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 1);
  EXPECT_EQ(end->errors.rfind("cannot open display", 0), 0u) << end->errors;
  EXPECT_EQ(end->output, "") << "not caught";

  Recorder recorder;
  RunRequest heard = RequestFor(CommandInterpreter(), says);
  heard.output = heard.errors = StreamUse::kPassOnAndHear;
  heard.hearing = &recorder;
  const platform::Result<ToolEnd> heard_end = platform::Run(heard);
  ASSERT_TRUE(heard_end);
  EXPECT_EQ(heard_end->code, 1);
  EXPECT_EQ(recorder.output, "out\r\n");
  EXPECT_EQ(recorder.errors.rfind("cannot open display", 0), 0u) << recorder.errors;
}

// Work beside the run gets its turn while the tool's pipes are open.
TEST_F(Win32Run, TheHearingIsCalledMeanwhileWhileAPipeIsOpen) {
  const std::string self = platform::OwnProgramPath().value_or("");
  const ScopedVariable role(WideFromAnsi(win32_test::kChildRoleVariable),
                            WideFromAnsi("wait-for-file:" + dir_ + "never"));
  Recorder recorder;
  RunRequest request = RequestFor(self);
  request.errors = StreamUse::kPassOnAndHear;
  request.hearing = &recorder;
  request.limit = std::chrono::milliseconds(600);
  EXPECT_TRUE(platform::Run(request));
  EXPECT_GE(recorder.meanwhile, 3);
}

// The AVI wrapper, by its full path and through a command script that the
// shell runs and that runs the real wrapper beside itself.
TEST_F(Win32Run, AToolThatOutlivesThisProgramStartsThroughTheShellMinimisedInItsFolder) {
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

    RunRequest request = RequestFor(tools + started, parameters);
    request.folder = other;
    request.show = platform::Show::kMinimised;
    request.lifetime = platform::Lifetime::kOutlivesThisProgram;
    platform::Result<platform::StartedTool> start = platform::Start(request);
    ASSERT_TRUE(start) << started;
    EXPECT_FALSE(start->Running()) << "not followed";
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

TEST_F(Win32Run, AStartThroughTheShellTakesEmptyParametersAndFailsWhereNothingIsThere) {
  PlaceStandIn(dir_ + "wrapper.exe");
  win32_test::MakeFolder(dir_ + "empty");
  const auto shell_start = [this](const std::string& path, const std::string& parameters) {
    RunRequest request = RequestFor(path, parameters);
    request.folder = dir_;
    request.lifetime = platform::Lifetime::kOutlivesThisProgram;
    return platform::Start(request);
  };
  const platform::Result<platform::StartedTool> missing =
      shell_start(dir_ + "empty\\wrapper.exe", "-i x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.failure().reason.code, ERROR_FILE_NOT_FOUND);
  // A start that works, afterwards: once it has recorded its run, a tool
  // started wrongly before it would have recorded its own.
  EXPECT_TRUE(shell_start(dir_ + "wrapper.exe", ""));
  ASSERT_TRUE(win32_test::WaitForStandInRuns(dir_ + "wrapper.exe", 1));
  const std::vector<StandInRun> runs = StandInRuns(dir_ + "wrapper.exe");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(ArgumentsIn(runs[0].command_line), std::vector<std::wstring>{}) << runs[0].command_line;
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
  EXPECT_TRUE(platform::ToolsKeepTheirOwnConsole());
}

// As the shell reads PATH: quotes group a folder and are no part of it.
TEST_F(Win32Run, SearchPathFoldersArePathUnquoted) {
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
    EXPECT_EQ(platform::SearchPathFolders(), c.folders);
  }
}

// A registration under App Paths, removed again when it goes.
class AppPathsKey {
 public:
  AppPathsKey(HKEY root, const std::string& name, DWORD type, const std::wstring& value)
      : root_(root),
        key_(L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + WideFromAnsi(name)) {
    // The call creates the key where it is missing, and a null value name addresses its default
    // value. The size is in bytes and counts the terminating null: a text of 10 characters is 22
    // bytes.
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

TEST_F(Win32Run, RegisteredToolIsTheAppPathsEntry) {
  const std::string name = "platform-test-" + std::to_string(GetCurrentProcessId()) + ".exe";
  const std::wstring tools = WideFromAnsi(dir_) + L"T\u0151ols";
  ASSERT_TRUE(CreateDirectoryW(tools.c_str(), nullptr));
  const std::string spelled = platform::win32::AnsiPathOf(tools).value_or("?") + "\\" + name;
  PlaceStandIn(spelled);
  const std::wstring tool = tools + L"\\" + WideFromAnsi(name);
  EXPECT_EQ(platform::RegisteredTool(name), std::nullopt);
  {
    const AppPathsKey machine(HKEY_LOCAL_MACHINE, name, REG_SZ,
                              L"C:\\machine\\" + WideFromAnsi(name));
    EXPECT_EQ(platform::RegisteredTool(name), "C:\\machine\\" + name);
    const AppPathsKey user(HKEY_CURRENT_USER, name, REG_SZ, L"\"" + tool + L"\"");
    EXPECT_EQ(platform::RegisteredTool(name), spelled) << "the user's own comes first";
  }
  const ScopedVariable folder(L"PLATFORM_TEST_FOLDER", WideFromAnsi(dir_));
  const AppPathsKey expanded(HKEY_CURRENT_USER, name, REG_EXPAND_SZ,
                             L"%PLATFORM_TEST_FOLDER%" + WideFromAnsi(name));
  EXPECT_EQ(platform::RegisteredTool(name), dir_ + name);
  EXPECT_EQ(platform::RegisteredTool("platform-test-unregistered.exe"), std::nullopt);
  EXPECT_EQ(platform::RegisteredTool(""), std::nullopt);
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
  const std::optional<std::string> registered = platform::RegisteredTool(name);
  const Words search_path = platform::SearchPathFolders();
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(registered, std::nullopt);
  EXPECT_EQ(search_path, Words{"C:\\windows\\system32"});
}

}  // namespace

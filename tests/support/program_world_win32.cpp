// Stand-in programs on Windows: copies of tests/win32/stand_in_tool.cpp in a
// scratch folder, and a command script.
#include <windows.h>

#include <optional>

#include "system/tools.h"
#include "tests/support/program_world.h"
#include "tests/win32/test_support.h"

namespace {

// An environment variable's value, nullopt when it is not set.
std::optional<std::wstring> VariableOf(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

class Win32ProgramWorld : public ProgramWorld {
 public:
  Win32ProgramWorld() {
    wchar_t cwd[MAX_PATH * 4];
    saved_cwd_ = std::wstring(cwd, GetCurrentDirectoryW(MAX_PATH * 4, cwd));
  }
  ~Win32ProgramWorld() override {
    SetEnvironmentVariableW(L"PATH", saved_path_ ? saved_path_->c_str() : nullptr);
    ::SetCurrentDirectoryW(saved_cwd_.c_str());
  }

  Tools& tools() override { return tools_; }
  std::string Folder(const std::string& name) override {
    std::string folder = scratch_.path() + name + "\\";
    for (char& c : folder)
      if (c == '/') c = '\\';
    win32_test::MakeFolder(folder);
    return folder;
  }
  // What it would say is not heard here: it is not said either.
  std::string AddProgram(const std::string& folder, const std::string& file_name, int exit_code,
                         const Said&) override {
    win32_test::PlaceStandIn(folder + file_name, std::to_string(exit_code));
    return folder + file_name;
  }
  std::string AddCommandScript(const std::string& folder, const std::string& file_name) override {
    win32_test::WriteFileBytes(folder + file_name, "@exit /b 0\r\n");
    return folder + file_name;
  }
  std::vector<Run> RunsOf(const std::string& path, std::size_t count) override {
    if (count > 0) win32_test::WaitForStandInRuns(path, count, 5000);
    std::vector<Run> runs;
    for (const win32_test::StandInRun& run : win32_test::StandInRuns(path))
      runs.push_back({run.Arguments(), run.Directory()});
    return runs;
  }
  // The system's own folders stay on it: Wine finds some of its libraries
  // there, and no stand-in's name is among their files.
  void SetSearchPath(const std::string& folder) override {
    char system[MAX_PATH], windows[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    GetWindowsDirectoryA(windows, MAX_PATH);
    SetEnvironmentVariableA("PATH", (folder + ";" + system + ";" + windows).c_str());
  }
  void MoveToDirectory(const std::string& folder) override {
    ::SetCurrentDirectoryA(folder.c_str());
  }
  bool HearsStreams() const override { return false; }

 private:
  win32_test::ScratchFolder scratch_{"vidbinder-programs"};
  std::optional<std::wstring> saved_path_ = VariableOf(L"PATH");
  std::wstring saved_cwd_;
  Tools tools_{kWindowsPaths};
};

}  // namespace

std::unique_ptr<ProgramWorld> MakeRealProgramWorld() {
  return std::make_unique<Win32ProgramWorld>();
}

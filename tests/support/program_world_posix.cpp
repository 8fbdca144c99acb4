// Stand-in programs on POSIX: recording shell scripts in a scratch folder.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "system/tools.h"
#include "tests/posix/recording_tool.h"
#include "tests/support/program_world.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

class PosixProgramWorld : public ProgramWorld {
 public:
  PosixProgramWorld() {
    const char* path = std::getenv("PATH");
    if (path) saved_path_ = path;
  }
  ~PosixProgramWorld() override {
    if (saved_path_)
      setenv("PATH", saved_path_->c_str(), 1);
    else
      unsetenv("PATH");
    std::error_code ignored;
    fs::current_path(saved_cwd_, ignored);
  }

  Tools& tools() override { return tools_; }
  std::string Folder(const std::string& name) override {
    fs::create_directories(scratch_.path() + name);
    return scratch_.path() + name + "/";
  }
  std::string AddProgram(const std::string& folder, const std::string& file_name, int exit_code,
                         const Said& said) override {
    const std::string records = RecordsFor(folder + file_name);
    fs::create_directories(records);
    std::string says;
    if (!said.output.empty() || !said.errors.empty())
      says = "printf '%s' " + posix_test::ShellQuoted(said.output) + "; printf '%s' " +
             posix_test::ShellQuoted(said.errors) + " >&2; sleep 0.3; ";
    posix_test::WriteRecordingTool(folder + file_name, records,
                                   says + "exit " + std::to_string(exit_code));
    return folder + file_name;
  }
  std::string AddCommandScript(const std::string&, const std::string&) override { return ""; }
  std::vector<Run> RunsOf(const std::string& path, std::size_t count) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<posix_test::ToolRecord> records = posix_test::RecordsIn(RecordsFor(path));
    while (records.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      records = posix_test::RecordsIn(RecordsFor(path));
    }
    std::vector<Run> runs;
    for (const posix_test::ToolRecord& record : records)
      runs.push_back({record.arguments, record.cwd + "/"});
    return runs;
  }
  void SetSearchPath(const std::string& folder) override { setenv("PATH", folder.c_str(), 1); }
  void MoveToDirectory(const std::string& folder) override { fs::current_path(folder); }
  bool HearsStreams() const override { return true; }

 private:
  // Each program's records in a folder of their own, named after its path.
  std::string RecordsFor(const std::string& path) {
    std::string name = path.substr(scratch_.path().size());
    for (char& c : name)
      if (c == '/') c = '_';
    return records_.path() + name + "/";
  }

  test_files::Scratch scratch_{"vidbinder-programs"};
  test_files::Scratch records_{"vidbinder-records"};
  std::optional<std::string> saved_path_;
  fs::path saved_cwd_ = fs::current_path();
  Tools tools_{kPosixPaths};
};

}  // namespace

std::unique_ptr<ProgramWorld> MakeRealProgramWorld() {
  return std::make_unique<PosixProgramWorld>();
}

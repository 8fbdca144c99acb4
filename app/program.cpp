#include "app/program.h"

#include <exception>

#include "app/failure_reason.h"
#include "job/process_video.h"
#include "settings/settings.h"
#include "system/video_path.h"
#include "text/program_location.h"
#include "text/text_ops.h"

namespace {

constexpr char kNoticeCaption[] = "Vidbinder Information";
constexpr char kNoticeText[] = "Videodatei als Parameter erforderlich.";

// The program's name in the lines it leaves for whoever looks: its file's
// name without the extension.
std::string ProgramName(const ProgramLocation& program, const TextRules& rules) {
  const std::string name = WithoutExtension(program.file_name, rules.paths, rules.lead_bytes);
  return name.empty() ? std::string("vidbinder") : name;
}

std::string WhatFailed(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return std::string("failed: ") + e.what();
  } catch (...) {
    return "failed";
  }
}

}  // namespace

int RunProgram(Startup& startup, System& system) {
  const TextRules& rules = system.text;
  std::string name = "vidbinder";
  std::string subject;
  try {
    const std::vector<Argument> arguments = startup.Arguments();
    if (arguments.empty()) {
      system.ui.ShowNotice(kNoticeCaption, kNoticeText);
      return 0;
    }
    const ProgramLocation program =
        LocateProgram(startup.OwnProgramPath(), rules.paths, rules.lead_bytes);
    // Without its own folder the program would take the tools and settings
    // files from wherever it was started: better do nothing.
    if (program.dir.empty()) {
      system.ui.SignalFailure(
          FailureLine(name, "", "cannot tell the folder of the program's own file"));
      return 0;
    }
    name = ProgramName(program, rules);
    const Argument& video = arguments.front();
    subject = video.bytes;
    std::string_view refusal;
    const std::optional<std::string> path = VideoPathOf(video, startup, rules.paths, &refusal);
    if (!path) {
      system.ui.SignalFailure(
          FailureLine(name, subject, "cannot use the path: " + std::string(refusal)));
      return 0;
    }
    const Settings settings = LoadSettings(system, program);
    const JobOutcome outcome = ProcessVideo(settings, program, *path, system);
    if (outcome.Failed()) system.ui.SignalFailure(FailureReason(name, *path, outcome));
  } catch (...) {
    // Whatever escaped (exhausted memory, say) is one beep all the same,
    // with its line if there is room left to make one.
    try {
      system.ui.SignalFailure(FailureLine(name, subject, WhatFailed(std::current_exception())));
    } catch (...) {
      system.ui.SignalFailure(std::string());
    }
  }
  return 0;
}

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

// Gives the one beep of a failure with its line; whatever escaped (exhausted
// memory, say) is one beep all the same, with its line if there is room
// left to make one.
template <class MakeLine>
void SignalFailure(UserInterface& ui, const MakeLine& make_line) {
  try {
    ui.SignalFailure(make_line());
  } catch (...) {
    ui.SignalFailure(std::string());
  }
}

}  // namespace

int RunProgram(Startup& startup, System& system) {
  const TextRules& rules = system.text;
  std::string name = "vidbinder";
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
    // Every argument is a video, one after the other, each with its own
    // question, indexer run and wrapper start; the settings are read once,
    // when the first video that can be used comes.
    std::optional<Settings> settings;
    for (const Argument& video : arguments) {
      std::string path;
      try {
        std::string_view refusal;
        const std::optional<std::string> usable =
            VideoPathOf(video, startup, rules.paths, &refusal);
        if (!usable) {
          system.ui.SignalFailure(
              FailureLine(name, video.bytes, "cannot use the path: " + std::string(refusal)));
          continue;
        }
        path = *usable;
      } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        SignalFailure(system.ui,
                      [&] { return FailureLine(name, video.bytes, WhatFailed(failure)); });
        continue;
      }
      // Settings that cannot be read end the run: no video can do without
      // them. One video's failure does not stop the next.
      if (!settings) {
        try {
          settings = LoadSettings(system, program);
        } catch (...) {
          const std::exception_ptr failure = std::current_exception();
          SignalFailure(system.ui, [&] { return FailureLine(name, path, WhatFailed(failure)); });
          return 0;
        }
      }
      try {
        const JobOutcome outcome = ProcessVideo(*settings, program, path, system);
        if (outcome.Failed()) system.ui.SignalFailure(FailureReason(name, path, outcome));
      } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        SignalFailure(system.ui, [&] { return FailureLine(name, path, WhatFailed(failure)); });
      }
    }
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    SignalFailure(system.ui, [&] { return FailureLine(name, "", WhatFailed(failure)); });
  }
  return 0;
}

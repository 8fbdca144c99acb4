#include "app/entry.h"

#include "job/run_job.h"
#include "text/program_location.h"

namespace {

constexpr char kNoticeCaption[] = "Vidbinder Information";
constexpr char kNoticeText[] = "Videodatei als Parameter erforderlich.";

}  // namespace

bool IsSafeVideoPath(std::string_view path) {
  for (char c : path) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

int RunProgram(Startup& startup, System& system) {
  try {
    const std::vector<ProgramArgument> arguments = startup.Arguments();
    if (arguments.empty()) {
      system.ui.ShowNotice(kNoticeCaption, kNoticeText);
      return 0;
    }
    const ProgramLocation program = LocateProgram(
        startup.ExecutablePath(), system.text.paths.directory_separator, system.text.lead_bytes);
    // Without its own folder the program would take the tools and settings
    // files from wherever it was started: better do nothing.
    if (program.dir.empty()) {
      system.ui.DefaultBeep();
      return 0;
    }
    const ProgramArgument& video = arguments.front();
    // A path the script or a command line cannot carry faithfully would make
    // the tools work on some other file: refuse it before anything is written.
    const bool carried = !system.text.paths.arguments_may_hold_quotes_and_control_bytes ||
                         IsSafeVideoPath(video.bytes);
    if (!video.exact || !carried) {
      system.ui.DefaultBeep();
      return 0;
    }
    RunJob(video.bytes, program, system);
  } catch (...) {
    system.ui.DefaultBeep();
  }
  return 0;
}

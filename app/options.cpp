#include "app/options.h"

#include "text/shown_line.h"

Options ParseOptions(std::vector<platform::Argument> arguments, C1Controls c1) {
  Options options;
  bool options_ended = false;
  for (platform::Argument& each : arguments) {
    const std::string& argument = each.bytes;
    if (options_ended || argument.empty() || argument[0] != '-') {
      options.videos.push_back(std::move(each));
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (argument == "--reindex") {
      options.reindex = true;
      continue;
    }
    // The first option decides; a video is never processed beside one.
    if (options.action != Options::Action::kRun) continue;
    if (argument == "-h" || argument == "--help") {
      options.action = Options::Action::kHelp;
    } else if (argument == "--version") {
      options.action = Options::Action::kVersion;
    } else {
      options.action = Options::Action::kUsageError;
      options.error = "unknown option '" + ControlsEscaped(argument, c1) + "'";
    }
  }
  if (options.action != Options::Action::kRun) options.videos.clear();
  return options;
}

std::string UsageText(const std::string& program) {
  return "Usage: " + program + " [--reindex] [--] VIDEO...\n" + "       " + program +
         " -h | --help | --version\n"
         "\n"
         "For each VIDEO in turn: writes the AviSynth script VIDEO.avs beside the video,\n"
         "from vidbinder.txt beside the program or from the built-in template; runs\n"
         "DGAVCIndex.exe (or DGIndex.exe) from the program's folder on the video and waits\n"
         "for it; then starts the AVI wrapper (makeAVIS.exe unless the template names\n"
         "another) on the script. Indexer parameters come from vidbinder.ini beside the\n"
         "program. A beep means that something failed; the reason is on standard error.\n"
         "\"--\" ends the options, so that a video may be named like one.\n"
         "\n"
         "  --reindex   index every video again, even where its index is still fresh\n";
}

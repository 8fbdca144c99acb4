#include "app/program.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "app/failure_reason.h"
#include "job/process_video.h"
#include "platform/text_rules.h"
#include "settings/settings.h"
#include "system/video_path.h"
#include "text/text_ops.h"

namespace {

constexpr char kNoticeCaption[] = "Vidbinder Information";
constexpr char kNoticeText[] = "Videodatei als Parameter erforderlich.";

// The program's name in the lines it leaves for whoever looks: its file's
// name without the extension, spelled as the lines are.
std::string ProgramName(const ProgramLocation& program, const TextRules& rules) {
  const std::string name = WithoutExtension(program.file_name, rules.paths, rules.lead_bytes);
  return name.empty() ? std::string("vidbinder") : platform::ExactOf(name);
}

// How a video is named in the lines: where the code page spells its name
// exactly, by the full path the program works on; where it does not (a
// short name stands in, or no spelling names the file), as the user gave it,
// since the code page's look-alike may name another file ("Fo.mkv" for
// "F\u0151.mkv").
std::string SubjectOf(const Argument& argument, const std::string& path) {
  const std::string exact_path = platform::ExactOf(path);
  return platform::ExactOf(argument.bytes) == argument.exact ? exact_path : argument.exact;
}

std::string WhatFailed(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return "failed: " + platform::ExactOf(e.what());
  } catch (...) {
    return "failed";
  }
}

// The one beep of a failure, its line in the log first: the beep may take
// a while, and the line says why to whoever looks later. Nothing below the
// app beeps.
void Beep(System& system, const std::string& reason) {
  try {
    if (!reason.empty()) system.log.Write(platform::Utf8OfExact(reason));
  } catch (...) {
    // The beep matters more than its line.
  }
  system.ui.SignalFailure(reason);
}

// Beep with the line make_line makes; whatever escaped (exhausted memory,
// say) is one beep all the same, with its line if there is room left to
// make one.
template <class MakeLine>
void BeepWith(System& system, const MakeLine& make_line) {
  try {
    Beep(system, make_line());
  } catch (...) {
    system.ui.SignalFailure(std::string());
  }
}

// The type of a video named as given: where the system works on another
// spelling of it (a short name), the type of the name the user sees, if
// that is plain ASCII.
std::string TypeOf(const Argument& name, const TextRules& rules) {
  const TextRules exact_rules{rules.paths, LeadBytes(), rules.equals_ignoring_case};
  const std::string type = VideoTypeOf(name.exact, exact_rules);
  const bool ascii = std::all_of(type.begin(), type.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii && !name.exact.empty() ? type : VideoTypeOf(name.bytes, rules);
}

// Whether a folder's file of that name and type is what the program made
// for another of its files rather than a video: the script "<video>.avs",
// or the AVI "<video>.avi" (or "<script>.avi") that the wrapper is told to
// write, beside the file it was made from. Taken for a video, it would be
// given a script and an AVI of its own at every sending of the folder.
bool MadeFromAnother(const Argument& name, const std::string& type,
                     const std::unordered_set<std::string_view>& sources) {
  if (type != "avi" && type != "avs") return false;
  for (const std::string* spelling : {&name.bytes, &name.exact}) {
    const std::size_t length = spelling->size();
    if (length > 4 && EqualsIgnoringAsciiCase(spelling->substr(length - 4), "." + type) &&
        sources.count(std::string_view(*spelling).substr(0, length - 4)) > 0)
      return true;
  }
  return false;
}

// argument, named by the long name of the file at path where the system
// keeps one apart from the name given (a short name such as FILMCL~1.MPE
// given for "Film Clip.mpeg"), so that its type is the long name's.
Argument LongNamed(Argument argument, const std::string& path, FileSystem& files) {
  if (std::optional<std::string> name = files.LongNameOf(path)) argument.exact = std::move(*name);
  return argument;
}

// One start's work: each argument in turn, each video with the settings of
// its type, read once for the whole start.
class Run {
 public:
  Run(System& system, const ProgramLocation& program, const Startup& startup,
      const JobChoices& choices)
      : system_(system),
        program_(program),
        startup_(startup),
        choices_(choices),
        name_(ProgramName(program, system.text)),
        settings_(system, program) {}

  // Every argument in turn.
  void TakeAll(const std::vector<Argument>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      arguments_after_ = arguments.size() - i - 1;
      Take(arguments[i]);
    }
  }

 private:
  // One argument: a video, or a folder that stands for the videos directly
  // in it. One video's failure does not stop the next.
  void Take(const Argument& argument) {
    std::string subject = argument.exact;
    try {
      const platform::Result<std::string> path =
          VideoPathOf(argument, startup_, system_.text.paths);
      if (!path) return Fail(subject, "cannot use the path: " + path.failure().reason.reason);
      subject = SubjectOf(argument, *path);
      switch (system_.files.KindOf(*path)) {
        case PathKind::kMissing:
          return Fail(subject, "no such file or folder");
        case PathKind::kOther:
          return Fail(subject, "neither a file nor a folder");
        case PathKind::kFolder:
          return TakeFolder(*path, subject);
        case PathKind::kFile:
          return Process(*path, subject,
                         TypeOf(LongNamed(argument, *path, system_.files), system_.text));
      }
    } catch (...) {
      const std::exception_ptr failure = std::current_exception();
      BeepWith(system_, [&] {
        return FailureLine(name_, subject, WhatFailed(failure), system_.text.c1_controls);
      });
    }
  }
  void Fail(const std::string& subject, const std::string& what) {
    Beep(system_, FailureLine(name_, subject, what, system_.text.c1_controls));
  }

  // The video files directly in folder (named subject in the lines), in the
  // byte order of their names, each as if it had been given alone.
  void TakeFolder(const std::string& folder, const std::string& subject) {
    platform::Result<std::vector<FolderEntry>> entries = system_.files.ListFolder(folder);
    if (!entries)
      return Fail(subject, FailureBecause("cannot list the folder", entries.failure(), subject));
    std::sort(entries->begin(), entries->end(), [](const FolderEntry& a, const FolderEntry& b) {
      return a.name.bytes < b.name.bytes;
    });
    const PathSyntax& paths = system_.text.paths;
    const std::string prefix = paths.separators.find(folder.back()) == std::string_view::npos
                                   ? folder + paths.directory_separator
                                   : folder;
    std::vector<Argument> videos;
    for (FolderEntry* entry : VideosAmong(*entries)) {
      entry->name.bytes = prefix + entry->name.bytes;
      entry->name.exact = platform::ExactOf(prefix) + entry->name.exact;
      videos.push_back(std::move(entry->name));
    }
    if (videos.empty()) return Fail(subject, "no video in the folder");
    for (std::size_t i = 0; i < videos.size(); ++i) {
      entries_after_ = videos.size() - i - 1;
      Take(videos[i]);
    }
    entries_after_ = 0;
  }

  // The entries of a folder that are videos, in their order.
  std::vector<FolderEntry*> VideosAmong(std::vector<FolderEntry>& entries) {
    // The files of a video type, and the names of those a script or an AVI
    // may be made from (the videos and the scripts), in each spelling.
    std::vector<std::pair<FolderEntry*, std::string>> typed;
    std::unordered_set<std::string_view> sources;
    for (FolderEntry& entry : entries) {
      if (entry.kind != PathKind::kFile) continue;
      std::string type = TypeOf(entry.name, system_.text);
      const bool video = IsVideoType(type) || settings_.HasOwnTemplate(type);
      if (video || type == "avs") sources.insert({entry.name.bytes, entry.name.exact});
      if (video) typed.emplace_back(&entry, std::move(type));
    }
    std::vector<FolderEntry*> videos;
    for (const auto& [entry, type] : typed)
      if (!MadeFromAnother(entry->name, type, sources)) videos.push_back(entry);
    return videos;
  }

  void Process(const std::string& path, const std::string& subject, const std::string& type) {
    // A video is processed once per start, whatever names it was given by:
    // a second indexer would rewrite the index the first wrapper reads.
    const std::string identity = system_.files.FileIdentity(path).value_or(path);
    if (!processed_.insert(identity).second) {
      system_.log.Write("already processed in this start: " + platform::Utf8OfExact(subject));
      return;
    }
    // This video and those still to come, as far as the start knows them
    // (a folder not yet listed counts as one).
    const std::size_t videos_left = 1 + entries_after_ + arguments_after_;
    const JobOutcome outcome =
        ProcessVideo(settings_.ForType(type), program_, {path}, videos_left, choices_, system_);
    if (!outcome.Failed()) return;
    // A sample that cannot be written is told of once per start.
    if (outcome.kind == JobOutcome::Kind::kSampleNotWritten) {
      if (sample_failure_told_) return;
      sample_failure_told_ = true;
    }
    Beep(system_, FailureReason(name_, subject, outcome, system_.text.c1_controls));
  }

  System& system_;
  const ProgramLocation& program_;
  const Startup& startup_;
  const JobChoices& choices_;
  const std::string name_;
  Settings settings_;
  bool sample_failure_told_ = false;
  std::size_t arguments_after_ = 0;  // the arguments not yet taken
  std::size_t entries_after_ = 0;    // the videos of the folder in hand not yet taken
  std::set<std::string> processed_;  // the identities of the videos processed
};

std::string StartLine(std::size_t arguments) {
  return "started with " + std::to_string(arguments) +
         (arguments == 1 ? " argument" : " arguments");
}

// The whole start.
int RunStart(const Startup& startup, System& system, const JobChoices& choices) {
  const TextRules& rules = system.text;
  try {
    const std::vector<Argument>& arguments = startup.arguments;
    system.log.Write(StartLine(arguments.size()));
    if (arguments.empty()) {
      system.ui.ShowNotice(kNoticeCaption, kNoticeText);
      return 0;
    }
    const ProgramLocation program =
        LocateProgram(startup.own_path.value_or(""), rules.paths, rules.lead_bytes);
    // Without its own folder the program would take the tools and settings
    // files from wherever it was started: better do nothing.
    if (program.dir.empty()) {
      Beep(system, FailureLine("vidbinder", "", "cannot tell the folder of the program's own file",
                               rules.c1_controls));
      return 0;
    }
    // Every argument in turn, each video with its own question, indexer
    // run and wrapper start.
    Run run(system, program, startup, choices);
    run.TakeAll(arguments);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    BeepWith(system,
             [&] { return FailureLine("vidbinder", "", WhatFailed(failure), rules.c1_controls); });
  }
  return 0;
}

}  // namespace

int RunProgram(const Startup& startup, System& system, const JobChoices& choices) {
  const int status = RunStart(startup, system, choices);
  // The outcome on the desktop, whatever came before.
  try {
    system.ui.Finish();
  } catch (...) {
  }
  return status;
}

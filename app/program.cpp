#include "app/program.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "app/failure_reason.h"
#include "job/name_room.h"
#include "job/process_video.h"
#include "platform/text_rules.h"
#include "settings/builtin_settings.h"
#include "settings/settings.h"
#include "system/video_path.h"
#include "text/text_ops.h"
#include "text/title_sets.h"
#include "text/wording.h"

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

// What an exception said, where it said anything.
std::string WhatFailed(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return platform::ExactOf(e.what());
  } catch (...) {
    return std::string();
  }
}

// What a start did, for its last word and its end line.
struct Tally {
  std::size_t videos = 0;    // the videos taken, failed ones included
  std::size_t failures = 0;  // the beeps
};

// The one beep of a failure, its long line in the log first: the beep may
// take a while, and the line says why to whoever looks later. make gives
// the words for a spelling and the control bytes written out (see
// WordsOf): once for the log and the desktop, and once more where standard
// error or the debug output spells the own words otherwise. Whatever
// escapes (exhausted memory, say) is one beep all the same, with its words
// if there is room left to make them. Nothing below the app beeps.
template <class MakeWords>
void Beep(System& system, Tally& tally, const MakeWords& make) {
  const TextRules& rules = system.text;
  FailureWords words;
  try {
    // The log is UTF-8: the own words keep their bytes there, which a
    // character set's C1 controls would break.
    const bool c1_bytes =
        rules.c1_controls == C1Controls::kBytes || rules.c1_controls == C1Controls::kEuc;
    words = make(Wording(), c1_bytes ? C1Controls::kUtf8 : rules.c1_controls);
    try {
      system.log.Write(platform::Utf8OfExact(words.long_line));
    } catch (...) {
      // The beep matters more than its line.
    }
    if (rules.diagnostics != Spelling::kFull)
      words.long_line = make(Wording(rules.diagnostics), rules.c1_controls).long_line;
  } catch (...) {
    words = FailureWords();
  }
  ++tally.failures;
  system.ui.SignalFailure(words);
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
// its type, read once for the whole start; the parts of a DVD title among
// the arguments, or in a folder, one video.
class Run {
 public:
  Run(System& system, const ProgramLocation& program, const Startup& startup,
      const JobChoices& choices, Tally& tally)
      : system_(system),
        program_(program),
        startup_(startup),
        choices_(choices),
        tally_(tally),
        name_(ProgramName(program, system.text)),
        settings_(system, program) {}

  // Every argument in turn.
  void TakeAll(const std::vector<Argument>& arguments) {
    const std::vector<Listed> listed = ListedAmong(arguments);
    const std::vector<TitleSetRole> roles = RolesAmong(listed);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      arguments_after_ = TakenAfter(roles, i);
      TakeAsListed(roles[i], listed, i, [&] { Take(arguments[i]); });
    }
  }

 private:
  // A file among the videos of one list (a folder's, or the start's
  // arguments), as far as the grouping of a DVD title's parts needs it.
  struct Listed {
    std::string path;  // "" where it is no part of a title
    std::string subject;
    std::string type;
    DvdName name;
  };

  // The arguments, each a part of a title only where it is a file named
  // as one; anything else is left for Take to look at and refuse.
  std::vector<Listed> ListedAmong(const std::vector<Argument>& arguments) {
    std::vector<Listed> listed(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      try {
        const platform::Result<std::string> path =
            VideoPathOf(arguments[i], startup_, system_.text.paths);
        if (!path) continue;
        const DvdName name = DvdNameOf(FileNameOf(*path));
        if (name.kind != DvdName::Kind::kPart || system_.files.KindOf(*path) != PathKind::kFile)
          continue;
        listed[i] = {*path, SubjectOf(arguments[i], *path),
                     TypeOf(LongNamed(arguments[i], *path, system_.files), system_.text), name};
      } catch (...) {
        // Take meets it again, and says why.
      }
    }
    return listed;
  }

  // How each file of listed is taken: a title's parts as one video where
  // the settings of their type give the indexer the list of parts. A set
  // that would be one but whose indexer names no list is said in the log.
  std::vector<TitleSetRole> RolesAmong(const std::vector<Listed>& listed) {
    std::vector<TitleSetRole> roles(listed.size());
    try {
      std::vector<ListedFile> every, joinable;
      for (const Listed& file : listed) {
        const std::string_view folder = std::string_view(file.path).substr(
            0, FolderLength(file.path, system_.text.paths.separators, system_.text.lead_bytes));
        every.push_back({folder, file.name});
        const bool joins = file.name.kind == DvdName::Kind::kPart &&
                           TakesPartLists(settings_.ForType(file.type), system_.text.lead_bytes);
        joinable.push_back({folder, joins ? file.name : DvdName()});
      }
      const std::vector<TitleSetRole> possible = TitleSetRoles(every);
      roles = TitleSetRoles(joinable);
      for (std::size_t i = 0; i < listed.size(); ++i)
        if (possible[i].role == TitleSetRole::Role::kTitle &&
            roles[i].role != TitleSetRole::Role::kTitle)
          LogPartsApart(listed[possible[i].parts.front()]);
    } catch (...) {
      // Each file as a video of its own, then; what failed fails it again.
      roles.assign(listed.size(), TitleSetRole());
    }
    return roles;
  }

  // A title whose type's indexer would not get its parts as a list.
  void LogPartsApart(const Listed& first) {
    const VideoSettings& settings = settings_.ForType(first.type);
    if (settings.problem) return;  // its videos fail, each with its reason
    const std::string why = settings.indexer
                                ? "die Parameter von " + platform::ExactOf(settings.indexer->path) +
                                      " nennen keine Teileliste (%* oder %,)"
                                : std::string("kein Indexer");
    system_.log.Write("jeder Teil ein eigenes Video, " + platform::Utf8OfExact(first.subject) +
                      " und folgende: " + platform::Utf8OfExact(why));
  }

  // The files after index i that are taken by themselves.
  static std::size_t TakenAfter(const std::vector<TitleSetRole>& roles, std::size_t i) {
    return static_cast<std::size_t>(
        std::count_if(roles.begin() + static_cast<std::ptrdiff_t>(i) + 1, roles.end(),
                      [](const TitleSetRole& r) { return r.role != TitleSetRole::Role::kJoined; }));
  }

  // The file i of listed as its role says: a title as one video, a part
  // of a title taken elsewhere not here, anything else by take.
  template <class TakeAlone>
  void TakeAsListed(const TitleSetRole& role, const std::vector<Listed>& listed, std::size_t i,
                    const TakeAlone& take) {
    using Role = TitleSetRole::Role;
    switch (role.role) {
      case Role::kJoined:
        return;
      case Role::kTitle:
        return TakeTitle(role, listed);
      case Role::kAfterGap:
        system_.log.Write("eigenes Video: vor " + platform::Utf8OfExact(listed[i].subject) +
                          " fehlt " + DvdPartName(listed[i].name.title_set, role.missing_part));
        break;
      case Role::kAlone:
        break;
    }
    take();
  }

  // The parts of a title, one video named after its first part.
  void TakeTitle(const TitleSetRole& role, const std::vector<Listed>& listed) {
    const Listed& first = listed[role.parts.front()];
    try {
      std::vector<std::string> parts;
      for (const std::size_t part : role.parts) parts.push_back(listed[part].path);
      Process(first.path, first.subject, first.type, parts, listed[role.parts.back()].subject);
    } catch (...) {
      Fail(first.subject, StartFailure::kException, WhatFailed(std::current_exception()));
    }
  }

  // The name of the file at path, without its folder.
  std::string FileNameOf(const std::string& path) const {
    return path.substr(FolderLength(path, system_.text.paths.separators, system_.text.lead_bytes));
  }

  // A DVD's menu, which is no part of a film: passed over, with its line.
  bool PassedOverAsMenu(const std::string& file_name, const std::string& subject) {
    if (DvdNameOf(file_name).kind != DvdName::Kind::kMenu) return false;
    system_.log.Write("übergangen, ein DVD-Menü: " + platform::Utf8OfExact(subject));
    return true;
  }

  // One argument: a video, or a folder that stands for the videos directly
  // in it. One video's failure does not stop the next.
  void Take(const Argument& argument) {
    std::string subject = argument.exact;
    try {
      const platform::Result<std::string> path =
          VideoPathOf(argument, startup_, system_.text.paths);
      if (!path) return Fail(subject, StartFailure::kPathRefused, path.failure().reason.reason);
      subject = SubjectOf(argument, *path);
      switch (system_.files.KindOf(*path)) {
        case PathKind::kMissing:
          return Fail(subject, StartFailure::kMissing);
        case PathKind::kOther:
          return Fail(subject, StartFailure::kNeither);
        case PathKind::kFolder:
          return TakeFolder(*path, subject);
        case PathKind::kFile:
          if (PassedOverAsMenu(FileNameOf(*path), subject)) return;
          return Process(*path, subject,
                         TypeOf(LongNamed(argument, *path, system_.files), system_.text), {*path});
      }
    } catch (...) {
      Fail(subject, StartFailure::kException, WhatFailed(std::current_exception()));
    }
  }
  void Fail(const std::string& subject, StartFailure kind, const std::string& detail = {}) {
    Beep(system_, tally_, [&](const Wording& w, C1Controls c1) {
      return WordsOf(name_, subject, StartFailureText(kind, detail, w), system_.text.paths, c1);
    });
  }

  // The video files directly in folder (named subject in the lines), in the
  // byte order of their names, each as if it had been given alone; a DVD's
  // menus passed over, a title's parts one video.
  void TakeFolder(const std::string& folder, const std::string& subject) {
    platform::Result<std::vector<FolderEntry>> entries = system_.files.ListFolder(folder);
    if (!entries) {
      return Beep(system_, tally_, [&](const Wording& w, C1Controls c1) {
        const std::string words = WordsFor(entries.failure().reason, subject, w);
        return WordsOf(name_, subject, StartFailureText(StartFailure::kFolderUnlisted, words, w),
                       system_.text.paths, c1);
      });
    }
    std::sort(entries->begin(), entries->end(), [](const FolderEntry& a, const FolderEntry& b) {
      return a.name.bytes < b.name.bytes;
    });
    const PathSyntax& paths = system_.text.paths;
    const std::string prefix = paths.separators.find(folder.back()) == std::string_view::npos
                                   ? folder + paths.directory_separator
                                   : folder;
    std::vector<Argument> videos;
    for (FolderEntry* entry : VideosAmong(*entries)) {
      const std::string name = entry->name.bytes;
      entry->name.bytes = prefix + entry->name.bytes;
      entry->name.exact = platform::ExactOf(prefix) + entry->name.exact;
      if (!PassedOverAsMenu(name, entry->name.exact)) videos.push_back(std::move(entry->name));
    }
    if (videos.empty()) return Fail(subject, StartFailure::kNoVideoInFolder);
    const std::vector<Listed> listed = ListedAmong(videos);
    const std::vector<TitleSetRole> roles = RolesAmong(listed);
    for (std::size_t i = 0; i < videos.size(); ++i) {
      entries_after_ = TakenAfter(roles, i);
      TakeAsListed(roles[i], listed, i, [&] { Take(videos[i]); });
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

  // The video at path, of these parts (path first; a title's later parts
  // after it, the last of them named last_subject in the lines).
  void Process(const std::string& path, const std::string& subject, const std::string& type,
               const std::vector<std::string>& parts, const std::string& last_subject = "") {
    // A video is processed once per start, whatever names it was given by:
    // a second indexer would rewrite the index the first wrapper reads.
    const std::string identity = system_.files.FileIdentity(path).value_or(path);
    if (!processed_.insert(identity).second) {
      system_.log.Write("in diesem Start schon bearbeitet: " + platform::Utf8OfExact(subject));
      return;
    }
    // A title's later parts too: a part given again is processed with it.
    for (std::size_t i = 1; i < parts.size(); ++i)
      processed_.insert(system_.files.FileIdentity(parts[i]).value_or(parts[i]));
    if (parts.size() > 1)
      system_.log.Write("ein Video aus " + std::to_string(parts.size()) +
                        " Teilen: " + platform::Utf8OfExact(subject) + " bis " +
                        platform::Utf8OfExact(last_subject));
    ++tally_.videos;
    // This video and those still to come, as far as the start knows them
    // (a folder not yet listed counts as one).
    const std::size_t videos_left = 1 + entries_after_ + arguments_after_;
    // Refused before its type's settings are read, so that not even they
    // write a file for it.
    const std::optional<JobOutcome> refused =
        NameLeavesNoRoom(path, settings_.NameSuffixOf(type), system_);
    const JobOutcome outcome = refused ? *refused
                                       : ProcessVideo(settings_.ForType(type), program_, parts,
                                                      videos_left, choices_, system_);
    if (outcome.kind == JobOutcome::Kind::kWrapperMissing) return NoWrapper(outcome);
    if (!outcome.Failed()) return;
    // A sample that cannot be written is told of once per start.
    if (outcome.kind == JobOutcome::Kind::kSampleNotWritten) {
      if (sample_failure_told_) return;
      sample_failure_told_ = true;
    }
    Beep(system_, tally_, [&](const Wording& w, C1Controls c1) {
      return WordsOf(name_, subject, JobFailureText(outcome, path, system_.text, w),
                     system_.text.paths, c1);
    });
  }

  // A video done without its AVI wrapper, which is not there: no failure,
  // but said in the log. The built-in template's makeAVIS.exe is a Windows
  // program: where none runs it is said once per start, not for each video.
  void NoWrapper(const JobOutcome& outcome) {
    const std::string& wrapper = outcome.failure.path;
    if (!system_.text.paths.runs_windows_programs &&
        EqualsIgnoringAsciiCase(wrapper, kDefaultAviWrapper)) {
      if (windows_wrapper_told_) return;
      windows_wrapper_told_ = true;
      system_.log.Write(std::string("ohne AVI-Wrapper fertig: die eingebaute Vorlage nennt ") +
                        kDefaultAviWrapper +
                        ", ein Windows-Programm; unter Linux entstehen Skript und Index ohne "
                        "AVI-Datei");
      return;
    }
    system_.log.Write(
        "ohne AVI-Wrapper fertig: " + platform::Utf8OfExact(platform::ExactOf(wrapper)) +
        " gibt es " + platform::Utf8OfExact(platform::DescribeSystemError(outcome.failure.reason)));
  }

  System& system_;
  const ProgramLocation& program_;
  const Startup& startup_;
  const JobChoices& choices_;
  Tally& tally_;
  const std::string name_;
  Settings settings_;
  bool sample_failure_told_ = false;
  bool windows_wrapper_told_ = false;
  std::size_t arguments_after_ = 0;  // the arguments not yet taken
  std::size_t entries_after_ = 0;    // the videos of the folder in hand not yet taken
  std::set<std::string> processed_;  // the identities of the videos processed
};

std::string StartLine(std::size_t arguments) {
  return "Start mit " + Counted(arguments, "Argument", "Argumenten");
}

// "Ende nach 0,8 s: 3 Videos, kein Fehler", or "… : kein Video".
std::string EndLine(const Tally& tally, std::chrono::steady_clock::duration took) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  std::string line = "Ende nach " + DurationWords(static_cast<std::uint64_t>(ms)) + ": ";
  line += tally.videos == 0 ? std::string("kein Video") : Counted(tally.videos, "Video", "Videos");
  if (tally.videos > 0 || tally.failures > 0)
    line += ", " + (tally.failures == 0 ? std::string("kein Fehler")
                                        : std::to_string(tally.failures) + " Fehler");
  return line;
}

// The whole start.
void RunStart(const Startup& startup, System& system, const JobChoices& choices, Tally& tally) {
  const TextRules& rules = system.text;
  try {
    const std::vector<Argument>& arguments = startup.arguments;
    system.log.Write(StartLine(arguments.size()));
    if (arguments.empty()) {
      system.ui.ShowNotice(kNoticeCaption, kNoticeText);
      return;
    }
    const ProgramLocation program =
        LocateProgram(startup.own_path.value_or(""), rules.paths, rules.lead_bytes);
    // Without its own folder the program would take the tools and settings
    // files from wherever it was started: better do nothing.
    if (program.dir.empty()) {
      Beep(system, tally, [&](const Wording& w, C1Controls c1) {
        return WordsOf("vidbinder", "", StartFailureText(StartFailure::kNoOwnFolder, "", w),
                       rules.paths, c1);
      });
      return;
    }
    // Every argument in turn, each video with its own question, indexer
    // run and wrapper start.
    Run run(system, program, startup, choices, tally);
    run.TakeAll(arguments);
  } catch (...) {
    const std::string what = WhatFailed(std::current_exception());
    Beep(system, tally, [&](const Wording& w, C1Controls c1) {
      return WordsOf("vidbinder", "", StartFailureText(StartFailure::kException, what, w),
                     rules.paths, c1);
    });
  }
}

}  // namespace

int RunProgram(const Startup& startup, System& system, const JobChoices& choices) {
  const auto began = std::chrono::steady_clock::now();
  Tally tally;
  RunStart(startup, system, choices, tally);
  // The outcome on the desktop, whatever came before; then the line that
  // ends the start's story in the log.
  try {
    system.ui.Finish(tally.videos);
  } catch (...) {
  }
  try {
    system.log.Write(EndLine(tally, std::chrono::steady_clock::now() - began));
  } catch (...) {
  }
  return 0;
}

#include "app/failure_reason.h"

#include <cstdint>

#include "platform/appending_file.h"
#include "platform/text_rules.h"
#include "system/video_path.h"
#include "text/shown_line.h"
#include "text/text_ops.h"

namespace {

// The name of the file at path (bytes), spelled exactly.
std::string FileNameOf(const std::string& path, const TextRules& rules) {
  return platform::ExactOf(
      path.substr(FolderLength(path, rules.paths.separators, rules.lead_bytes)));
}

// A Windows exit code that is an error status of the system's (a crash:
// 0xC0000005, an access violation), not a code the tool chose.
bool IsCrashStatus(std::int32_t code) {
  return (static_cast<std::uint32_t>(code) & 0xF0000000u) == 0xC0000000u;
}

// What a run that wrote no index left, after the index's name.
const char* IndexFaultWords(IndexFault fault) {
  switch (fault) {
    case IndexFault::kMissing:
      break;
    case IndexFault::kEmpty:
      return " ist leer";
    case IndexFault::kUnchanged:
      return " ist noch wie vor dem Lauf";
  }
  return " fehlt";
}

// An indexer looked for beside the program and in the full folders of the
// search path: where, and what to do.
std::string MissingFromTheSearchPath(const JobOutcome& outcome, const Wording& w) {
  std::string folders;
  for (const std::string& folder : *outcome.searched_folders)
    folders += (folders.empty() ? "" : ":") + platform::ExactOf(folder);
  const std::string name = platform::ExactOf(outcome.name);
  return w("kein Indexer ") + name + w(": weder ") + platform::ExactOf(outcome.failure.path) +
         (folders.empty() ? w(" noch im PATH, der keinen Ordner mit vollem Pfad nennt")
                          : w(" noch in den Ordnern des PATH (") + folders + ")") +
         w(" – installieren") + (name == "ffmsindex" ? " (apt-get install ffmsindex)" : "") +
         w(" oder neben Vidbinder legen");
}

// The name an indexer's lines in the parameter file begin with: its file's
// name without the extension ("DGIndex" of "C:\Tools\DGIndex.exe").
std::string LineNameOf(const std::string& tool, const TextRules& rules) {
  return platform::ExactOf(
      WithoutExtension(tool.substr(FolderLength(tool, rules.paths.separators, rules.lead_bytes)),
                       rules.paths, rules.lead_bytes));
}

// An indexer's last words as the desktop shows them: what the tool file
// said, its gist, the video's folder written short.
std::string LastWordsInBrief(const JobOutcome& outcome, const std::string& file,
                             const std::string& video, const TextRules& rules) {
  const std::string folder =
      video.substr(0, FolderLength(video, rules.paths.separators, rules.lead_bytes));
  return file + ": " +
         ShortLastWords(platform::Utf8OfExact(outcome.indexer_last_words),
                        platform::Utf8OfExact(platform::ExactOf(folder)));
}

// The words of a failed indexer.
FailureText IndexerFailedText(const JobOutcome& outcome, const std::string& video,
                              const TextRules& rules, const Wording& w) {
  const platform::ToolEnd& end = outcome.indexer_end;
  const std::string& tool = outcome.failure.path;
  const std::string file = FileNameOf(tool, rules);
  FailureText text;
  text.long_what = platform::ExactOf(tool) + " " + w(HowItEnded(end));
  if (!outcome.indexer_last_words.empty()) {
    // They say why: the whole of them in the log, their gist on the desktop.
    text.long_what += ": " + outcome.indexer_last_words;
    text.what = LastWordsInBrief(outcome, file, video, rules);
    text.what_says_why = true;
  } else if (end.how == platform::ToolEnd::How::kSignalled) {
    text.what = file + w(" abgestürzt (Signal ") + std::to_string(end.code) + ")";
  } else if (IsCrashStatus(end.code)) {
    text.what = file + w(" abgestürzt (") + HexCodeOf(end) + ")";
  } else {
    text.what = file + w(" endete mit Code ") + std::to_string(end.code);
    text.to_do = w("Zeile ") + LineNameOf(tool, rules) + w("_Param prüfen");
  }
  return text;
}

}  // namespace

std::string WordsFor(const platform::SystemError& reason, std::string_view subject,
                     const Wording& w) {
  std::string words = platform::DescribeSystemError(reason, subject);
  // A reason of the program's own is its own words; but one that names a
  // folder keeps the folder's name as it is.
  if (reason.code != 0 && !words.empty()) return words;
  if (platform::IsAnotherUsersFolder(reason)) {
    const std::size_t folder =
        words.size() - std::string_view(platform::kAnotherUsersFolderWords).size();
    return words.substr(0, folder) + w(words.substr(folder));
  }
  return w(words);
}

FailureText JobFailureText(const JobOutcome& outcome, const std::string& video,
                           const TextRules& rules, const Wording& w) {
  using Kind = JobOutcome::Kind;
  const std::string path = platform::ExactOf(outcome.failure.path);
  const std::string file = FileNameOf(outcome.failure.path, rules);
  const std::string name = platform::ExactOf(outcome.name);
  // The system's words, where it gave any, after what failed.
  const std::string words = WordsFor(outcome.failure.reason, path, w);
  const auto because = [&words](const std::string& what) {
    return words.empty() ? what : what + ": " + words;
  };
  FailureText text;
  text.what_says_why = !words.empty();
  switch (outcome.kind) {
    case Kind::kDone:
    case Kind::kScriptWrapped:
    case Kind::kWrapperMissing:
      text.what = text.long_what = w("fertig");
      break;
    case Kind::kIndexerRefused:
      text.long_what = w("die Zeile indexer=") + name + w(" in ") + path +
                       w(" nennt einen Pfad oder Ordner; erlaubt ist nur ein Dateiname");
      text.what = "indexer=" + name + w(" in ") + file + w(": nur ein Dateiname erlaubt");
      break;
    case Kind::kIndexerNameWithEquals:
      text.long_what = w("die Zeile indexer=") + name + w(" in ") + path +
                       w(": ein Name mit \"=\" hat keine Parameterzeile – den Indexer "
                         "umbenennen");
      text.what = "indexer=" + name + w(" in ") + file + w(": \"=\" im Namen");
      text.to_do = w("Indexer umbenennen");
      break;
    case Kind::kSuccessCodesUnreadable:
      text.long_what = w("die Zeile ") + name + w(" in ") + path +
                       w(" lässt sich nicht lesen – Codes mit Komma trennen (0, 2)");
      text.what = w("Zeile ") + name.substr(0, name.find('=')) + w(" unlesbar");
      text.to_do = w("Codes mit Komma trennen");
      break;
    case Kind::kIndexLineUnusable: {
      // A line whose value begins with the video makes a full path: the
      // video's or its script's.
      const bool names_the_video = name.compare(name.find('=') + 1, 2, "%1") == 0;
      text.long_what = w("die Indexzeile in ") + path +
                       w(names_the_video ? " nennt das Video oder sein Skript, nicht seinen "
                                           "Index: "
                                         : " nennt keinen vollen Pfad (mit %1 beginnen): ") +
                       name;
      text.what = w("Zeile ") + name.substr(0, name.find('=')) + w(" unbrauchbar");
      text.to_do = w(names_the_video ? "den Index nennen" : "mit %1 beginnen");
      break;
    }
    case Kind::kIndexNotWritten: {
      text.long_what = path + " " + w(HowItEnded(outcome.indexer_end)) +
                       w(", schrieb aber keinen Index: ") + name +
                       w(IndexFaultWords(outcome.index_fault));
      if (!outcome.indexer_last_words.empty()) {
        text.long_what += ": " + outcome.indexer_last_words;
        text.what = LastWordsInBrief(outcome, file, video, rules);
        text.what_says_why = true;
      } else {
        text.what = file + w(" schrieb keinen Index");
        text.what_says_why = false;
      }
      text.to_do = w("Zeile ") + LineNameOf(outcome.failure.path, rules) + w("_Index prüfen");
      break;
    }
    case Kind::kIndexerMissing:
      if (outcome.searched_folders) {
        text.long_what = MissingFromTheSearchPath(outcome, w);
        text.what = w("kein Indexer ") + name;
        text.to_do = name == "ffmsindex" ? "apt-get install ffmsindex"
                                         : w("installieren oder neben Vidbinder legen");
      } else {
        text.long_what = because(w("kein Indexer ") + path) +
                         w(" – das Programm neben Vidbinder legen oder die Zeile indexer= der "
                           "Vorlage ändern");
        text.what = w("kein Indexer ") + file + w(" neben Vidbinder");
        text.to_do = w("Indexer dorthin legen");
      }
      text.what_says_why = false;
      break;
    case Kind::kIndexerIsProgram:
      text.long_what = w("Vidbinder kann nicht sein eigener Indexer sein: ") + path +
                       w(" ist Vidbinder selbst – die Zeile indexer= ändern");
      text.what = w("Vidbinder kann nicht sein eigener Indexer sein");
      text.to_do = w("indexer= ändern");
      break;
    case Kind::kIndexerHandsTheVideoBack:
      text.long_what =
          w("nicht noch einmal indexiert: der Indexer des Starts, der dieses Video "
            "indexiert, hat Vidbinder darauf gestartet");
      text.what = w("Indexer startet Vidbinder erneut");
      text.to_do = w("indexer= ändern");
      break;
    case Kind::kIndexerNestedTooDeep:
      text.long_what =
          w("nicht indexiert: gestartet vom Indexer eines Starts, den schon ein "
            "Indexer gestartet hat");
      text.what = w("zu tief verschachtelt: Indexer starten Vidbinder");
      text.to_do = w("indexer= ändern");
      break;
    case Kind::kSampleNotWritten:
      text.long_what = because(w("kann die Mustervorlage ") + path + w(" nicht schreiben"));
      text.what = because(w("Mustervorlage nicht geschrieben"));
      text.to_do = w("Programmordner prüfen");
      break;
    case Kind::kScriptNotWritten:
      text.long_what = because(w("kann das Skript ") + path + w(" nicht schreiben"));
      text.what = because(w("Skript nicht geschrieben"));
      text.to_do = w("Schreibrecht prüfen");
      break;
    case Kind::kIndexerNotStarted:
      text.long_what = because(w("kann ") + path + w(" nicht starten"));
      text.what = because(file + w(" startet nicht"));
      text.to_do = w(platform::IsNotExecutable(outcome.failure.reason) ? "ausführbar machen"
                                                                       : "Indexer prüfen");
      break;
    case Kind::kWrapperNotStarted:
      if (outcome.failure.what == "find") {
        text.long_what = because(w("kann ") + path + w(" nicht starten"));
        text.what = file + w(" nicht gefunden");
        text.to_do = w("neben Vidbinder legen");
        text.what_says_why = false;
      } else {
        text.long_what = because(w("kann ") + path + w(" nicht starten"));
        text.what = because(file + w(" startet nicht"));
        text.to_do = w("AVI-Wrapper prüfen");
      }
      break;
    case Kind::kWrapperRefused:
      text.long_what = because(w("kann ") + path + w(" nicht starten"));
      text.what = because(file + w(" nicht gestartet"));
      text.to_do = w("Video umbenennen");
      break;
    case Kind::kNameTooLong:
      text.long_what = w(outcome.name_room.script ? "der Name ist zu lang für das Skript: "
                                                  : "der Name ist zu lang für die Indexdatei: ") +
                       name + w(" hätte ") + std::to_string(outcome.name_room.length) +
                       w(outcome.name_room.utf16_units ? " Zeichen" : " Bytes") +
                       w(", erlaubt sind ") + std::to_string(outcome.name_room.limit) +
                       w(" – die Datei kürzer benennen");
      text.what = w(outcome.name_room.script ? "Name zu lang für das Skript"
                                             : "Name zu lang für den Index");
      text.to_do = w("kürzer benennen");
      text.what_says_why = false;
      break;
    case Kind::kIndexerFailed:
      return IndexerFailedText(outcome, video, rules, w);
  }
  return text;
}

FailureText StartFailureText(StartFailure kind, const std::string& detail, const Wording& w) {
  FailureText text;
  switch (kind) {
    case StartFailure::kPathRefused:
      text.long_what = w("Pfad unbrauchbar: ") + w(detail);
      // The refusals in their short form.
      if (detail == kNameNotInTheCodePage) {
        text.what = w("Name nicht in der Codepage, kein 8.3-Name");
        text.to_do = w("umbenennen");
      } else if (detail == kNoCurrentFolder) {
        text.what = w("aktueller Ordner unbekannt");
        text.to_do = w("mit vollem Pfad senden");
      } else if (detail == kQuoteOrControl) {
        text.what = w("Anführungs- oder Steuerzeichen im Namen");
        text.to_do = w("umbenennen");
      } else if (detail == kAStream) {
        text.what = w("Datenstrom statt Datei");
        text.to_do = w("die Datei selbst senden");
      } else {
        text.what = text.long_what;
      }
      break;
    case StartFailure::kMissing:
      text.long_what = w("Datei oder Ordner nicht gefunden");
      text.what = w("nicht gefunden");
      text.to_do = w("Namen prüfen");
      break;
    case StartFailure::kNeither:
      text.long_what = text.what = w("weder Datei noch Ordner");
      break;
    case StartFailure::kFolderUnlisted:
      text.long_what = w("kann den Ordner nicht lesen: ") + detail;
      text.what = w("Ordner nicht lesbar: ") + detail;
      text.what_says_why = true;
      break;
    case StartFailure::kNoVideoInFolder:
      text.long_what =
          w("kein Video im Ordner (nur Dateien direkt darin zählen, keine Unterordner)");
      text.what = w("kein Video darin");
      text.to_do = w("Videos direkt hineinlegen");
      break;
    case StartFailure::kException:
      text.long_what =
          detail.empty() ? w("Fehler im Programm") : w("Fehler im Programm: ") + detail;
      text.what =
          detail.empty() ? w("Fehler im Programm") : w("Fehler im Programm (") + detail + ")";
      break;
    case StartFailure::kNoOwnFolder:
      text.long_what = w("findet den eigenen Programmordner nicht");
      text.what = w("eigener Ordner unbekannt");
      text.to_do = w("in einen kürzeren Pfad verschieben");
      break;
  }
  return text;
}

FailureWords WordsOf(std::string_view program, std::string_view subject, const FailureText& text,
                     const PathSyntax& paths, C1Controls c1) {
  // The desktop takes UTF-8; its control bytes written out as in the
  // long line.
  const auto shown = [](std::string_view exact) {
    return ControlsEscaped(platform::Utf8OfExact(exact), C1Controls::kUtf8);
  };
  FailureWords words;
  if (subject.empty()) {
    words.name = "Vidbinder";
  } else {
    // A folder given with its final separator is named by its last name.
    std::string_view path = subject;
    while (path.size() > 1 && paths.separators.find(path.back()) != std::string_view::npos)
      path.remove_suffix(1);
    words.name = shown(path.substr(FolderLength(path, paths.separators)));
    if (words.name.empty()) words.name = shown(subject);
  }
  words.what = shown(text.what);
  words.to_do = shown(text.to_do);
  words.what_says_why = text.what_says_why;
  std::string line(program);
  if (!subject.empty()) line.append(": ").append(subject);
  words.long_line = ControlsEscaped(line.append(": ").append(text.long_what), c1);
  return words;
}

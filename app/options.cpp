#include "app/options.h"

#include "settings/builtin_settings.h"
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
      options.error = "unbekannte Option '" + ControlsEscaped(argument, c1) + "'";
    }
  }
  if (options.action != Options::Action::kRun) options.videos.clear();
  return options;
}

std::string UsageText(const UsageFacts& facts) {
  const std::string& p = facts.program;
  const std::string& base = facts.settings;
  std::string types;
  for (const std::string_view type : kVideoTypes)
    types.append(types.empty() ? "" : " ").append(type);
  std::string text = "Aufruf: " + p + " [--reindex] [--] VIDEO_ODER_ORDNER...\n" + "        " + p +
                     " -h | --help | --version\n\n";
  text +=
      "Schreibt zu jedem Video das AviSynth-Skript VIDEO.avs daneben, lässt einen\n"
      "Indexer das Video indexieren und startet dann den AVI-Wrapper, den die\n"
      "Vorlage nennt. Ein Ordner steht für die Videos direkt darin, für die Typen\n" +
      types + "\nund jeden Typ mit eigener Vorlage.\n\n";
  text += "Die Vorlagen liegen neben dem Programm" +
          (facts.folder.empty() ? std::string(":") : " in " + facts.folder + ":") + "\n";
  text += "  " + base + ".TYP.txt  für Videos dieses Typs (" + base + ".mkv.txt für .mkv)\n" +
          "  " + base + ".txt      für alle anderen; sonst gilt die eingebaute Vorlage,\n" + "  " +
          std::string(base.size(), ' ') + "          deren Muster " + facts.sample_file +
          " daneben liegt\n";
  text +=
      "Fertige Vorlagen für ffmsindex liegen im Ordner templates des Pakets.\n"
      "Die Zeile indexer=NAME einer Vorlage nennt den Indexer: neben dem Programm,\n"
      "sonst aus dem PATH; indexer= heißt: keiner. Ohne die Zeile gilt DGAVCIndex.exe\n"
      "oder DGIndex.exe neben dem Programm. Die Parameter eines Indexers stehen in\n" +
      base +
      ".ini: NAME_Param=..., %1 für das Video; NAME_Index=%1.ENDUNG nennt den\n"
      "Index, den er schreibt: er wird behalten, solange er frisch ist.\n"
      "Die Zeile makeAVIS=PROGRAMM nennt den AVI-Wrapper, makeAVIS= keinen; die\n"
      "eingebaute Vorlage nennt makeAVIS.exe, ein Windows-Programm, das hier fehlt:\n"
      "dann entsteht keine AVI-Datei.\n\n";
  text += "Ein Signalton heißt: etwas ist fehlgeschlagen. Der Grund steht auf der\n";
  text += facts.log.empty()
              ? std::string("Standardfehlerausgabe (ohne HOME gibt es kein Protokoll).\n")
              : "Standardfehlerausgabe und im Protokoll " + facts.log + ".\n";
  text += "\"--\" beendet die Optionen, damit ein Video wie eine Option heißen darf.\n\n";
  text += "  --reindex   jedes Video neu indexieren, auch wo sein Index noch frisch ist\n";
  return text;
}

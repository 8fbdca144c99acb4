#pragma once

#include <string>

#include "platform/system_error.h"
#include "system/system.h"
#include "text/text_rules.h"

// Whether, and as what path, a video argument can be used: the one place
// that decides it. The tools run elsewhere (the AVI wrapper in the
// program's folder), so a relative path is made full against the current
// folder; and a path the script's string literals or a tool's command
// line could not carry faithfully would make the tools work on some other
// file. A failure to "use" the argument's bytes, whose reason says why.
// The reasons of the refusals (their code 0), which say what about the
// path keeps it from being used.
inline constexpr char kNameNotInTheCodePage[] =
    "der Name hat Zeichen, die die Codepage nicht kennt, und das Laufwerk führt keinen kurzen "
    "8.3-Namen dafür";
inline constexpr char kNoCurrentFolder[] = "der aktuelle Ordner hat keinen Namen (gelöscht?)";
inline constexpr char kQuoteOrControl[] = "er enthält ein Anführungszeichen oder ein Steuerzeichen";
inline constexpr char kAStream[] =
    "ein Doppelpunkt nach dem Laufwerk bezeichnet einen Datenstrom, keine Datei";

platform::Result<std::string> VideoPathOf(const Argument& argument, const Startup& startup,
                                          const PathSyntax& syntax);

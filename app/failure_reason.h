#pragma once

#include <string>
#include <string_view>

#include "job/process_video.h"
#include "text/failure_words.h"
#include "text/text_rules.h"
#include "text/wording.h"

// The words of every failure that makes the program beep, one place per
// kind: each says in its short form what failed and what to do, in its
// long form everything (full paths, the system's words, exit codes, the
// indexer's whole last words). Names go in spelled as platform::ExactOf
// spells text, so that each names the very file (Windows: UTF-8, whatever
// the code page holds); the own words as w spells them.

// What one kind of failure says, before the start's names go in front.
struct FailureText {
  std::string what;   // short: "Skript nicht geschrieben: Zugriff verweigert"
  std::string to_do;  // short: "Schreibrecht prüfen", or ""
  bool what_says_why = false;
  std::string long_what;  // "kann das Skript C:\v\a.mkv.avs nicht schreiben: Zugriff verweigert"
};

// Why a video made the program beep, from what came of its job. video is
// the path the job worked on (the code page's bytes).
FailureText JobFailureText(const JobOutcome& outcome, const std::string& video,
                           const TextRules& rules, const Wording& w);

// The system's words for reason (see platform::DescribeSystemError), or,
// where it gave no code, the program's own reason: those are own words,
// which w spells, but for a folder's name in them.
std::string WordsFor(const platform::SystemError& reason, std::string_view subject,
                     const Wording& w);

// The failures of an argument or of the whole start, before or beside any
// job.
enum class StartFailure {
  kPathRefused,      // the argument cannot be used as a path: detail, the refusal's reason
  kMissing,          // no such file or folder
  kNeither,          // neither a file nor a folder
  kFolderUnlisted,   // the folder cannot be listed: detail, WordsFor its reason
  kNoVideoInFolder,  // the folder holds no video
  kException,        // something unforeseen: detail, what it said ("std::bad_alloc"), or ""
  kNoOwnFolder,      // the program cannot tell its own folder
};
FailureText StartFailureText(StartFailure kind, const std::string& detail, const Wording& w);

// The failure's words in both forms. program leads the long line
// ("vidbinder: <subject>: <long what>"); subject (exact) is the video or
// argument concerned, or "" for the start itself, whose short line the
// program's name leads. Control bytes are written out in either form (in
// the long line c1 says which beyond C0 and DEL: the character set's of
// the output it is for), so that each stays one line and no terminal acts
// on it.
FailureWords WordsOf(std::string_view program, std::string_view subject, const FailureText& text,
                     const PathSyntax& paths, C1Controls c1);

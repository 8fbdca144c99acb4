#pragma once

// A user in front of the program's user interface, on the running system
// or on the fakes, for the user interface's contract table. The real ones
// run the interface in a child process, where a user can be played: they
// answer each question as told and note what they saw and heard.

#include <memory>
#include <string>
#include <vector>

#include "text/failure_words.h"

// A failure's words whose long line is reason.
inline FailureWords WordsOfReason(const std::string& reason) {
  FailureWords words;
  words.name = "clip.mkv";
  words.what = "Skript nicht geschrieben";
  words.long_line = reason;
  return words;
}

// What the interface is asked to do.
enum class UserAction {
  kNotice,    // ShowNotice(caption, text)
  kQuestion,  // AskYesNo(caption, text)
  kFailure,   // SignalFailure(WordsOfReason(text))
  kProgress,  // ShowProgress(text, 42), KeepUp(), ShowWaiting(text, 2), Finish(1)
};

// What the user saw and heard, and what the interface answered.
struct UserSaw {
  struct Box {
    std::string caption, text;  // lines separated by "\n"
    bool question = false;
    bool operator==(const Box& other) const {
      return caption == other.caption && text == other.text && question == other.question;
    }
  };
  std::vector<Box> boxes;
  bool answer = false;               // AskYesNo's result
  int beeps = 0;                     // where the world can hear them, else -1
  std::vector<std::string> reasons;  // the lines left for whoever looks
  bool reasons_readable = true;      // false where the world cannot read them
};

class UserWorld {
 public:
  virtual ~UserWorld() = default;
  // Runs action with caption and text (text's lines separated by CR); the
  // user answers every question with answer_yes.
  virtual UserSaw Run(UserAction action, const std::string& caption, const std::string& text,
                      bool answer_yes) = 0;
};

// The running system's: POSIX with a terminal, Windows with its message
// boxes.
std::unique_ptr<UserWorld> MakeRealUserWorld();

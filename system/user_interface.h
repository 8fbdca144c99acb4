#pragma once

#include <string>

// The program's only ways of talking to the user. Texts are byte strings
// in the ANSI code page; a CR inside a text starts a new line.
class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // A notice with only an OK button; returns when it is closed.
  virtual void ShowNotice(const std::string& caption, const std::string& text) = 0;

  // A Yes/No question; true only for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;

  // The one signal of a failure: the system's default beep, which returns
  // at once. reason, one line spelled as platform::ExactSpellingOf spells
  // text (so that it names every file exactly), says what failed for
  // whoever looks; it is never shown in a window of its own.
  virtual void SignalFailure(const std::string& reason) = 0;
};

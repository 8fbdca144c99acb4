#pragma once

#include <string>
#include <vector>

#include "text/text_rules.h"

// One argument from the program's command line.
struct ProgramArgument {
  std::string bytes;   // as the ANSI code page spells it
  bool exact = true;   // false when the bytes name something other than what was given
};

// What the program learns about itself when it starts.
class Startup {
 public:
  virtual ~Startup() = default;

  // The arguments after the program itself, empty ones left out.
  virtual std::vector<ProgramArgument> Arguments() = 0;

  // The running executable's full path; empty if the system cannot say.
  virtual std::string ExecutablePath() = 0;
};

// The running system's start-up facts. argc/argv are what main received;
// a system that keeps its own command line ignores them.
class RealStartup : public Startup {
 public:
  RealStartup(int argc, char** argv, const TextRules& rules)
      : argc_(argc), argv_(argv), rules_(rules) {}
  std::vector<ProgramArgument> Arguments() override;
  std::string ExecutablePath() override;

 private:
  int argc_;
  char** argv_;
  const TextRules& rules_;
};

// The text rules of the running system: path syntax, the ANSI code page's
// lead bytes and the locale's case-insensitive comparison. Read once.
TextRules SystemTextRules();

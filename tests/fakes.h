#pragma once

// In-memory stand-ins for the system services, recording what the program
// asked of them.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/system.h"
#include "text/text_ops.h"

class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> unreadable;  // exist, but reading fails
  std::set<std::string> unwritable;  // writing fails
  std::vector<std::string> written;  // paths, in the order written

  bool IsExistingFile(const std::string& path) override { return files.count(path) > 0; }
  bool ReadWholeFile(const std::string& path, std::string* bytes) override {
    if (!files.count(path) || unreadable.count(path)) return false;
    *bytes = files[path];
    return true;
  }
  bool WriteWholeFile(const std::string& path, const std::string& bytes) override {
    if (unwritable.count(path)) return false;
    files[path] = bytes;
    written.push_back(path);
    return true;
  }
};

class RecordingLauncher : public ProcessLauncher {
 public:
  struct Opened {
    std::string program, parameters, directory;
  };
  std::int32_t exit_code = 0;
  bool open_succeeds = true;
  std::vector<std::string> command_lines;
  std::vector<Opened> opened;

  std::int32_t RunAndWait(const std::string& command_line) override {
    command_lines.push_back(command_line);
    return exit_code;
  }
  bool OpenMinimised(const std::string& program, const std::string& parameters,
                     const std::string& directory) override {
    opened.push_back({program, parameters, directory});
    return open_succeeds;
  }
};

class ScriptedUserInterface : public UserInterface {
 public:
  struct Box {
    std::string caption, text;
  };
  bool answer_yes = false;
  std::vector<Box> notices, questions;
  int beeps = 0;

  void ShowNotice(const std::string& caption, const std::string& text) override {
    notices.push_back({caption, text});
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    questions.push_back({caption, text});
    return answer_yes;
  }
  void DefaultBeep() override { ++beeps; }
};

// Windows path rules with ASCII case folding: what the program sees on a
// Western Windows system.
inline TextRules WindowsLikeRules() {
  TextRules rules;
  rules.paths = kWindowsPaths;
  rules.equals_ignoring_case = EqualsIgnoringAsciiCase;
  return rules;
}

// The lead bytes of Windows code page 932 (Shift JIS).
inline LeadBytes ShiftJisLeadBytes() {
  LeadBytes lead;
  lead.AddRange(0x81, 0x9F);
  lead.AddRange(0xE0, 0xFC);
  return lead;
}

// A fake system with a program at C:\Tools\Vidbinder.exe.
struct FakeSystem {
  MemoryFileSystem files;
  RecordingLauncher processes;
  ScriptedUserInterface ui;
  TextRules rules = WindowsLikeRules();
  System system{files, processes, ui, rules};
};

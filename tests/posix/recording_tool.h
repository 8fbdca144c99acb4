#pragma once

// The stand-in for every outside program on POSIX: a shell script that
// records each of its runs, byte for byte, and then ends as told.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/text_fixtures.h"

namespace posix_test {

// text in single quotes for the shell.
inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// One run of a recording tool, as it saw it.
struct ToolRecord {
  std::vector<std::string> arguments;  // after its own name
  std::string cwd;                     // physical, without a trailing "/"
  std::string pid, sid;                // its process and session ids
  std::string input;                   // what its standard input is ("/dev/null", a tty)
  std::string descriptors;             // which of 0, 1 and 2 it found open ("012")
  std::optional<std::string> script;   // what the file after its "-i" held
  bool overlapped = false;             // another run was still going when it started
};

// A program at path that, on each run, first runs before, then records
// the run under records (a folder, ending in "/") as <time>-<pid>.*,
// complete before it takes its name <time>-<pid>.run, holds on for hold
// (seconds, for sleep), then runs ending ("exit 3", "kill -s SEGV $$"). A
// file size limit on the program is none on its records.
inline void WriteRecordingTool(const std::string& path, const std::string& records,
                               const std::string& ending = "exit 0", const std::string& before = "",
                               const std::string& hold = "") {
  // Named by the time in nanoseconds first, so that the names sort in the
  // order of the runs.
  const std::string run = ShellQuoted(records) + "$(date +%s%N)-$$";
  test_files::WriteBytes(
      path, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + before +
                "\nulimit -S -f unlimited 2>/dev/null\nrun=" + run +
                "\n"
                "fds=; for fd in 0 1 2; do [ -e /dev/fd/$fd ] && fds=$fds$fd; done\n"
                "printf %s \"$fds\" > \"$run.descriptors\"\n"
                // A run that finds another one's mark is not the only one going.
                "if mkdir " +
                ShellQuoted(records + "running") +
                " 2>/dev/null; then own=1; else own=; : > \"$run.overlapped\"; fi\n"
                "if [ \"$1\" = -i ] && [ -f \"$2\" ]; then cat -- \"$2\" > \"$run.script\"; fi\n"
                "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$run.args\"\n"
                "pwd -P > \"$run.cwd\"\n"
                "read -r stat < /proc/$$/stat; set -- ${stat##*) }\n"  // state ppid pgrp session
                "echo \"$$ $4 $(readlink /proc/$$/fd/0)\" > \"$run.facts\"\n"
                "mv \"$run.facts\" \"$run.run\"\n" +
                (hold.empty() ? std::string() : "sleep " + hold + "\n") +
                "[ -n \"$own\" ] && rmdir " + ShellQuoted(records + "running") + "\n" + ending +
                "\n");
  chmod(path.c_str(), 0755);
}

// The complete runs recorded under records, in the order they started.
inline std::vector<ToolRecord> RecordsIn(const std::string& records) {
  std::vector<ToolRecord> runs;
  std::error_code error;
  if (!std::filesystem::is_directory(records, error)) return runs;
  for (const std::string& name : test_files::NamesIn(records)) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".run") != 0) continue;
    const std::string base = records + name.substr(0, name.size() - 4);
    ToolRecord r;
    r.arguments = SplitAtNul(test_files::Slurp(base + ".args"));
    r.cwd = test_files::Slurp(base + ".cwd");
    if (!r.cwd.empty() && r.cwd.back() == '\n') r.cwd.pop_back();
    std::string facts = test_files::Slurp(records + name);
    if (!facts.empty() && facts.back() == '\n') facts.pop_back();
    const std::size_t first = facts.find(' '), second = facts.find(' ', first + 1);
    r.pid = facts.substr(0, first);
    r.sid = facts.substr(first + 1, second - first - 1);
    r.input = facts.substr(second + 1);
    r.descriptors = test_files::Slurp(base + ".descriptors");
    r.script = test_files::ReadBytes(base + ".script");
    r.overlapped = test_files::ReadBytes(base + ".overlapped").has_value();
    runs.push_back(r);
  }
  return runs;
}

}  // namespace posix_test

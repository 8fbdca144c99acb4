#pragma once

// What the scenario tables share: the usual stand-in tools, and what the
// program is expected to write, show and hand to its tools, written out here
// from its documented behaviour rather than taken from its code.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/builtin_template.h"
#include "tests/e2e/harness.h"

namespace e2e {

using Words = std::vector<std::string>;

// The AVC indexer and the AVI wrapper in the program folder: every run
// either uses them or, if it wrongly goes on, leaves a trace in them.
struct UsualTools {
  explicit UsualTools(Harness& h, ToolEnding indexer_ending = {})
      : indexer(h.ProgramDir() + "DGAVCIndex.exe"), wrapper(h.ProgramDir() + "makeAVIS.exe") {
    h.AddTool(indexer, indexer_ending);
    h.AddTool(wrapper);
  }
  std::string indexer, wrapper;
};

using builtin_template::CrLfLines;
using builtin_template::Filled;
using builtin_template::kAvcSourceLine;
using builtin_template::kDirectShowSourceLine;
using builtin_template::kMpeg2SourceLine;

// The built-in template's ten lines, with the given source line made active.
inline Words BuiltInTemplate(int active_line) { return builtin_template::Lines(active_line); }

// The sample template file: all ten lines, "%1" left in place.
inline std::string SampleFile(int active_line) { return builtin_template::Sample(active_line); }

// The script from the built-in template: nine lines, without the directive.
inline std::string BuiltInScript(const std::string& video, int active_line) {
  return builtin_template::Script(video, active_line);
}

// A new parameter file.
inline const std::string kDefaultParameterFile = CrLfLines({
    "DGAVCIndex_Param=-i \"%1\" -o \"%1.dga\" -a -e",
    "DGIndex_Param=-OM=2 -IF=[%1] -OF=[%1] -exit",
});

// The indexers' built-in parameters, as the indexer receives them.
inline Words AvcIndexerArguments(const std::string& video) {
  return {"-i", video, "-o", video + ".dga", "-a", "-e"};
}
inline Words Mpeg2IndexerArguments(const std::string& video) {
  return {"-OM=2", "-IF=[" + video + "]", "-OF=[" + video + "]", "-exit"};
}

// The AVI wrapper's parameters after a script was written for video, and
// when video is itself a script that is only wrapped.
inline Words WrapperArguments(const std::string& video) {
  return {"-i", video + ".avs", "-v", video + ".avi"};
}
inline Words ScriptOnlyWrapperArguments(const std::string& script) {
  return {"-i", script, "-v", script + ".avi"};
}

inline const Box kMissingVideoNotice{"Vidbinder Information",
                                     "Videodatei als Parameter erforderlich.", false};
inline const Box kScriptInputQuestion{
    "Vidbinder: AVS Datei", "AVS Datei erkannt.\nSoll nur makeAVIS gestartet werden?", true};

// The run ended by itself with exit code 0 and beeped `beeps` times, where
// beeps can be heard at all; without a beep it showed no notice either.
inline ::testing::AssertionResult EndedWithBeeps(const ProgramRun& run, int beeps) {
  if (!run.ended) return ::testing::AssertionFailure() << "the program did not end";
  if (run.exit_code != 0) return ::testing::AssertionFailure() << "exit code " << run.exit_code;
  if (Harness::BeepsObservable() && run.beeps != beeps)
    return ::testing::AssertionFailure() << run.beeps << " beeps instead of " << beeps;
  // The notice of failures (Windows) comes only with them.
  if (beeps == 0 && !run.notices.empty())
    return ::testing::AssertionFailure() << "a notice without a failure: " << run.notices[0].body;
  return ::testing::AssertionSuccess();
}

// What a quiet job with the built-in template and the usual tools leaves:
// no box, no beep, only the script (script_name) in the video folder, the
// indexer run on video in the video folder, the wrapper in the program's.
inline void ExpectQuietAvcJob(const Harness& h, const UsualTools& tools, const ProgramRun& run,
                              const std::string& video, const std::string& script_name,
                              const std::string& why) {
  EXPECT_TRUE(EndedWithBeeps(run, 0)) << why;
  EXPECT_EQ(run.boxes, std::vector<Box>{}) << why;
  Words names{script_name, video.substr(video.find_last_of("\\/") + 1)};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(h.Names(h.VideoDir()), names) << why;
  EXPECT_EQ(h.ReadFile(h.VideoDir() + script_name), BuiltInScript(video, kAvcSourceLine)) << why;
  EXPECT_EQ(h.RunsOf(tools.indexer),
            std::vector<ToolRun>({{AvcIndexerArguments(video), h.VideoDir()}}))
      << why;
  EXPECT_EQ(h.RunsOf(tools.wrapper),
            std::vector<ToolRun>({{WrapperArguments(video), h.ProgramDir()}}))
      << why;
}

// What the program and video folders hold, every entry below them (hidden
// ones and those in subfolders included), by path: "folder", "file " and
// the bytes, or for a file too large to hold (a sparse one of gigabytes)
// its size and its first and last bytes; a link, a FIFO or anything else as
// KindOf says.
using Tree = std::map<std::string, std::string>;

// What a file of these bytes looks like in a Tree.
inline std::string FileEntry(const std::string& bytes) { return "file " + bytes; }

namespace tree_detail {

constexpr std::uintmax_t kHeldWhole = std::uintmax_t{64} << 20;
constexpr std::size_t kEnds = 4096;

inline std::string LargeFileEntry(const std::string& path, std::uintmax_t size) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::string head(kEnds, '\0'), tail(kEnds, '\0');
  in.read(head.data(), static_cast<std::streamsize>(kEnds));
  in.seekg(static_cast<std::streamoff>(size - kEnds));
  in.read(tail.data(), static_cast<std::streamsize>(kEnds));
  return "file of " + std::to_string(size) + " bytes: " + head + " ... " + tail;
}

inline void Add(const Harness& h, const std::string& dir, Tree& tree) {
  for (const std::string& name : h.Names(dir)) {
    const std::string path = dir + name;
    if (Harness::IsRunRecord(path)) continue;
    const std::string kind = h.KindOf(path);
    if (kind == "folder") {
      tree[path] = kind;
      Add(h, path + dir.back(), tree);
    } else if (kind == "file") {
      std::error_code error;
      const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(path), error);
      if (!error && size > kHeldWhole) {
        tree[path] = LargeFileEntry(path, size);
      } else {
        const std::optional<std::string> bytes = h.ReadFile(path);
        tree[path] = bytes ? FileEntry(*bytes) : "unreadable file";
      }
    } else {
      tree[path] = kind;
    }
  }
}

// entry cut short for a failure message, its bytes spelled out.
inline std::string Shown(const std::string& entry) {
  std::string shown;
  for (const char c : entry.substr(0, 120)) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    }
  }
  return entry.size() > 120 ? shown + "... (" + std::to_string(entry.size()) + " bytes)" : shown;
}

}  // namespace tree_detail

// The Tree of the program and video folders now.
inline Tree TreeOf(const Harness& h) {
  Tree tree;
  tree_detail::Add(h, h.ProgramDir(), tree);
  tree_detail::Add(h, h.VideoDir(), tree);
  return tree;
}

// before with changes made: each path set to its entry, or removed where
// the entry is "".
inline Tree Changed(Tree before, const Tree& changes) {
  for (const auto& [path, entry] : changes) {
    if (entry.empty()) {
      before.erase(path);
    } else {
      before[path] = entry;
    }
  }
  return before;
}

// The two trees are the same; otherwise each path that differs, is
// missing or is left over (a temporary file, say).
inline ::testing::AssertionResult SameTree(const Tree& actual, const Tree& expected) {
  std::string differences;
  for (const auto& [path, entry] : expected) {
    const auto found = actual.find(path);
    if (found == actual.end()) {
      differences += "\n  missing: " + tree_detail::Shown(path);
    } else if (found->second != entry) {
      differences += "\n  " + tree_detail::Shown(path) + " holds " +
                     tree_detail::Shown(found->second) + "\n    instead of " +
                     tree_detail::Shown(entry);
    }
  }
  for (const auto& [path, entry] : actual) {
    if (expected.count(path) == 0)
      differences +=
          "\n  left over: " + tree_detail::Shown(path) + ", " + tree_detail::Shown(entry);
  }
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the folders differ:" << differences;
}

// The run's lines on standard error that are reasons of this program
// ("<name>: ..."), leaving out what tools it started wrote there; in UTF-8
// where the system gives them so too (Windows' wide debug output).
inline std::vector<std::string> ProgramLines(const ProgramRun& run) {
  std::vector<std::string> lines;
  for (const std::string& line : run.reasons_utf8.empty() ? run.reasons : run.reasons_utf8)
    if (line.rfind(ProgramName() + ": ", 0) == 0) lines.push_back(line);
  return lines;
}

// A log line with the duration that ends each start written "<d>": "Ende
// nach <d>: 2 Videos, 1 Fehler"; any other line as it is.
inline std::string WithoutDuration(const std::string& text) {
  const std::string lead = "Ende nach ";
  const std::size_t colon = text.find(": ");
  if (text.rfind(lead, 0) != 0 || colon == std::string::npos || colon == lead.size() ||
      !std::isdigit(static_cast<unsigned char>(text[lead.size()])))
    return text;
  const std::string duration = text.substr(lead.size(), colon - lead.size());
  const auto ends_with = [&duration](const std::string& unit) {
    return duration.size() > unit.size() &&
           duration.compare(duration.size() - unit.size(), unit.size(), unit) == 0;
  };
  return ends_with(" s") || ends_with(" min") ? lead + "<d>" + text.substr(colon) : text;
}

// line is prefix followed by a reason of the system's own: some text that
// does not start with a blank.
inline ::testing::AssertionResult LineWithSystemReason(const std::string& line,
                                                       const std::string& prefix) {
  if (line.rfind(prefix, 0) != 0 || line.size() == prefix.size() || line[prefix.size()] == ' ')
    return ::testing::AssertionFailure()
           << "\"" << line << "\" is not \"" << prefix << "\" and a reason";
  return ::testing::AssertionSuccess();
}

// Whether a row that needs a tracer (strace, Wine's relay trace) must fail
// rather than skip where it has none: VIDBINDER_E2E_TRACING_REQUIRED, which
// test.sh (what CI runs) sets, since some faults only such a row catches.
inline bool TracingRequired() {
  const char* required = std::getenv("VIDBINDER_E2E_TRACING_REQUIRED");
  return required != nullptr && *required != '\0' && std::string(required) != "0";
}

}  // namespace e2e

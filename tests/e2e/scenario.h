#pragma once

// What the scenario tables share: the usual stand-in tools, and what the
// program is expected to write, show and hand to its tools, written out here
// from its documented behaviour rather than taken from its code.

#include <gtest/gtest.h>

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
// beeps can be heard at all.
inline ::testing::AssertionResult EndedWithBeeps(const ProgramRun& run, int beeps) {
  if (!run.ended) return ::testing::AssertionFailure() << "the program did not end";
  if (run.exit_code != 0) return ::testing::AssertionFailure() << "exit code " << run.exit_code;
  if (Harness::BeepsObservable() && run.beeps != beeps)
    return ::testing::AssertionFailure() << run.beeps << " beeps instead of " << beeps;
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
  EXPECT_EQ(h.Names(h.VideoDir()), Words{script_name}) << why;
  EXPECT_EQ(h.ReadFile(h.VideoDir() + script_name), BuiltInScript(video, kAvcSourceLine)) << why;
  EXPECT_EQ(h.RunsOf(tools.indexer),
            std::vector<ToolRun>({{AvcIndexerArguments(video), h.VideoDir()}}))
      << why;
  EXPECT_EQ(h.RunsOf(tools.wrapper),
            std::vector<ToolRun>({{WrapperArguments(video), h.ProgramDir()}}))
      << why;
}

}  // namespace e2e

// Micro-benchmarks of the text passes, in bytes per second, at 1 KiB (a
// real template), 64 KiB and 1 MiB. Every pass should be linear: the rate
// should hold as the input grows. Figures only; nothing here judges them.
//   build/vidbinder_text_bench [--benchmark_filter=Fill]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/text_fixtures.h"
#include "text/command_line.h"
#include "text/line_list.h"
#include "text/script_text.h"
#include "text/text_ops.h"

namespace {

constexpr char kVideo[] = "C:\\v\\clip.mkv";

// text made of copies of piece, cut to size bytes.
std::string Repeated(const std::string& piece, std::int64_t size) {
  std::string text;
  text.reserve(static_cast<std::size_t>(size));
  while (text.size() < static_cast<std::size_t>(size)) text += piece;
  text.resize(static_cast<std::size_t>(size));
  return text;
}

// A template-like text: script lines with a placeholder each.
std::string TemplateText(std::int64_t size) {
  return Repeated("#AVCSource(\"%1.dga\")\r\nDirectShowSource(\"%1\", FPS=25)\r\n", size);
}

void Measured(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Every other pair of bytes a placeholder: the most replacing there can be.
void FillPlaceholderSingleByte(benchmark::State& state) {
  const std::string text = Repeated("%1ab", state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(FillPlaceholder(text, kVideo));
  Measured(state);
}

// The same with the Shift-JIS lead bytes, and "%" as a second half as often.
void FillPlaceholderShiftJis(benchmark::State& state) {
  const LeadBytes sjis = ShiftJisLeadBytes();
  const std::string text = Repeated("%1\x81%", state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(FillPlaceholder(text, kVideo, sjis));
  Measured(state);
}

// A template split into its lines: the pass that seeks a directive line,
// without the comparisons.
void TemplateSplit(benchmark::State& state) {
  const std::string text = TemplateText(state.range(0));
  for (auto _ : state) {
    std::size_t lines = 0;
    ForEachLine(text, [&lines](std::string_view) { return ++lines > 0; });
    benchmark::DoNotOptimize(lines);
  }
  Measured(state);
}

// The script written from a template, a directive line left out and "%1"
// filled on the way, into a sink that only counts: the job's pass over it.
void FilledScript(benchmark::State& state, const LeadBytes& lead) {
  const ScriptTemplate script(TemplateText(state.range(0)), {1});
  for (auto _ : state) {
    std::size_t bytes = 0;
    script.PutFilled(kVideo, lead, [&bytes](std::string_view piece) {
      bytes += piece.size();
      return true;
    });
    benchmark::DoNotOptimize(bytes);
  }
  Measured(state);
}
void FilledScriptSingleByte(benchmark::State& state) { FilledScript(state, LeadBytes()); }
void FilledScriptShiftJis(benchmark::State& state) { FilledScript(state, ShiftJisLeadBytes()); }

// The directive sought in a template that does not hold it: every line read.
void FindByName(benchmark::State& state) {
  const std::string text = TemplateText(state.range(0));
  const CaseInsensitiveEquals equals = EqualsIgnoringAsciiCase;
  for (auto _ : state) benchmark::DoNotOptimize(FindLineByName(text, "makeAVIS", equals));
  Measured(state);
}

void FindByWholeText(benchmark::State& state) {
  const std::string text = TemplateText(state.range(0));
  const CaseInsensitiveEquals equals = EqualsIgnoringAsciiCase;
  for (auto _ : state) benchmark::DoNotOptimize(FindLineByText(text, "makeAVIS", equals));
  Measured(state);
}

void ExtensionOfShiftJis(benchmark::State& state) {
  const LeadBytes sjis = ShiftJisLeadBytes();
  const std::string path = Repeated("a.\\b:\x81.", state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ExtensionOf(path, kWindowsPaths, sjis));
  Measured(state);
}

void SplitParameters(benchmark::State& state) {
  const std::string line = Repeated("-i \"C:\\my videos\\a b.mkv\" ", state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(SplitCommandLineWords<char>(line));
  Measured(state);
}

constexpr std::int64_t kKiB = 1 << 10;
constexpr std::int64_t kMiB = 1 << 20;

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(kKiB)->Arg(64 * kKiB)->Arg(kMiB)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(FillPlaceholderSingleByte)->Apply(Sizes);
BENCHMARK(FillPlaceholderShiftJis)->Apply(Sizes);
BENCHMARK(TemplateSplit)->Apply(Sizes);
BENCHMARK(FilledScriptSingleByte)->Apply(Sizes);
BENCHMARK(FilledScriptShiftJis)->Apply(Sizes);
BENCHMARK(FindByName)->Apply(Sizes);
BENCHMARK(FindByWholeText)->Apply(Sizes);
BENCHMARK(ExtensionOfShiftJis)->Apply(Sizes);
BENCHMARK(SplitParameters)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();

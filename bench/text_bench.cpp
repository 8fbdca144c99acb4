// Prints how long the text passes take on growing inputs. Each pass should
// scale linearly: doubling the input should roughly double the time.
#include <chrono>
#include <cstdio>
#include <string>

#include "text/command_line.h"
#include "text/line_list.h"
#include "text/text_ops.h"
#include "tests/text_fixtures.h"

namespace {

template <class F>
double MillisecondsFor(F&& pass) {
  const auto start = std::chrono::steady_clock::now();
  pass();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  const LeadBytes sjis = ShiftJisLeadBytes();
  std::printf("%10s %14s %14s %14s %14s %14s\n", "bytes", "fill ms", "fill dbcs ms",
              "lines ms", "extension ms", "split ms");
  for (std::size_t size = 1 << 20; size <= (std::size_t{1} << 24); size *= 2) {
    // Worst cases: every other pair a placeholder, every other byte a break,
    // dots everywhere, words everywhere.
    std::string placeholders, breaks, dots, words;
    while (placeholders.size() < size) placeholders += "%1\x81%";
    while (breaks.size() < size) breaks += "a\r\n\n\r";
    while (dots.size() < size) dots += "a.\\b:";
    while (words.size() < size) words += "a \"b c\" ";
    std::size_t sink = 0;
    const double fill = MillisecondsFor([&] { sink += FillPlaceholder(placeholders, "C:\\v\\clip.mkv").size(); });
    const double fill_dbcs =
        MillisecondsFor([&] { sink += FillPlaceholder(placeholders, "V", sjis).size(); });
    LineList list;
    const double lines = MillisecondsFor([&] {
      list.SetText(breaks);
      sink += list.JoinedText().size();
    });
    const double extension =
        MillisecondsFor([&] { sink += ExtensionOf(dots, kWindowsPaths, sjis).size(); });
    const double split =
        MillisecondsFor([&] { sink += SplitCommandLineWords<char>(words, sjis).size(); });
    std::printf("%10zu %14.2f %14.2f %14.2f %14.2f %14.2f\n", size, fill, fill_dbcs, lines,
                extension, split);
    if (sink == 0) std::puts("");
  }
  return 0;
}

#include "system/video_path.h"

#include <gtest/gtest.h>

#include "tests/fakes.h"

namespace {

// Which video arguments are used, as what path, and which are refused.
TEST(VideoPathOf, UsesAFullPathOrRefusesWhatTheToolsCouldNotCarry) {
  struct Case {
    const char* why;
    Argument argument;
    const PathSyntax& syntax;
    std::optional<std::string> path;  // nullopt: refused
  } cases[] = {
      {"full", {"C:\\v\\clip.mkv"}, kWindowsPaths, "C:\\v\\clip.mkv"},
      {"relative: made full", {"clip.mkv"}, kWindowsPaths, "C:\\v\\clip.mkv"},
      {"a drive's own folder", {"C:clip.mkv"}, kWindowsPaths, "C:\\v\\clip.mkv"},
      {"the root of the current drive", {"\\a\\clip.mkv"}, kWindowsPaths, "C:\\a\\clip.mkv"},
      {"a long path", {"\\\\?\\C:\\v\\clip.mkv"}, kWindowsPaths, "\\\\?\\C:\\v\\clip.mkv"},
      {"a stream of the video", {"C:\\v\\clip.mkv:x"}, kWindowsPaths, std::nullopt},
      {"a stream, relative", {"clip.mkv:x"}, kWindowsPaths, std::nullopt},
      {"a stream, its type named", {"C:\\v\\clip.mkv::$DATA"}, kWindowsPaths, std::nullopt},
      {"a stream of a long path", {"\\\\?\\C:\\v\\clip.mkv:x"}, kWindowsPaths, std::nullopt},
      {"a stream on a share", {"\\\\server\\share\\clip.mkv:x"}, kWindowsPaths, std::nullopt},
      {"a colon after no drive letter", {"1:\\v\\clip.mkv"}, kWindowsPaths, std::nullopt},
      {"not spelled in the code page", Argument::Unspelled("C:\\v\\Fo.mkv", "C:\\v\\Fo.mkv"),
       kWindowsPaths, std::nullopt},
      {"a POSIX colon is a byte like others", {"/v/clip.mkv:x"}, kPosixPaths, "/v/clip.mkv:x"},
      {"a POSIX quote", {"/v/a\"b.mkv"}, kPosixPaths, std::nullopt},
      // Every control byte and DEL, the last of them too; a blank is none.
      {"a POSIX 0x01",
       {"/v/a\x01"
        "b.mkv"},
       kPosixPaths,
       std::nullopt},
      {"a POSIX 0x1F",
       {"/v/a\x1F"
        "b.mkv"},
       kPosixPaths,
       std::nullopt},
      {"a POSIX DEL",
       {"/v/a\x7F"
        "b.mkv"},
       kPosixPaths,
       std::nullopt},
      {"a POSIX blank", {"/v/a b.mkv"}, kPosixPaths, "/v/a b.mkv"},
      {"a Windows DEL is a byte of a name",
       {"C:\\v\\a\x7F"
        "b.mkv"},
       kWindowsPaths,
       "C:\\v\\a\x7F"
       "b.mkv"},
  };
  for (const Case& c : cases) {
    const FixedStartup startup;
    const platform::Result<std::string> path = VideoPathOf(c.argument, startup, c.syntax);
    EXPECT_EQ(path ? std::optional<std::string>(*path) : std::nullopt, c.path) << c.why;
    if (!path) {
      EXPECT_FALSE(path.failure().reason.reason.empty()) << c.why;
    }
  }
}

}  // namespace

#include "text/turn_marker.h"

#include <gtest/gtest.h>

namespace {

TEST(TurnMarker, AMarkIsReadAsItWasWritten) {
  const TurnMarker cases[] = {
      {549755813913u, {0x3f1c0a8e6b2d4f57u}},
      {std::nullopt, {0}},
      {~std::uint64_t{0}, {~std::uint64_t{0}, 1, 0x10}},
      {0, {5}},
  };
  for (const TurnMarker& marker : cases) {
    const std::string text = TurnMarkerText(marker);
    const std::optional<TurnMarker> read = ParseTurnMarker(text);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(read->seal, marker.seal) << text;
    EXPECT_EQ(read->videos, marker.videos) << text;
  }
  EXPECT_EQ(TurnMarkerText({549755813913u, {0x3f1c0a8e6b2d4f57u, 0xa}}),
            "549755813913.3f1c0a8e6b2d4f57.000000000000000a");
}

// A variable set by hand, or by an older program, names no turn: whatever
// it holds, it is no mark.
TEST(TurnMarker, AnyOtherTextIsNoMark) {
  for (const char* text : {
           "",
           "1",
           "yes",
           "549755813913",
           "549755813913.",
           ".",
           "..3f1c0a8e6b2d4f57",
           "5.3f1c0a8e6b2d4f57.",
           "5.3f1c0a8e6b2d4f5",
           "5.3f1c0a8e6b2d4f577",
           "5.3F1C0A8E6B2D4F57",
           "5.3f1c0a8e6b2d4f5g",
           "-5.3f1c0a8e6b2d4f57",
           "+5.3f1c0a8e6b2d4f57",
           "05.3f1c0a8e6b2d4f57",
           " 5.3f1c0a8e6b2d4f57",
           "18446744073709551616.3f1c0a8e6b2d4f57",
           "5.3f1c0a8e6b2d4f57 ",
       })
    EXPECT_FALSE(ParseTurnMarker(text)) << '"' << text << '"';
}

}  // namespace

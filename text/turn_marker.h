#pragma once

// The mark a start leaves in the environment of the indexer it runs, so
// that a start the indexer makes of the program knows what encloses it:
// "<seal>.<video>.<video>...", the seal of the turn held while the indexer
// runs (decimal; empty where no turn is held), then one field for each
// start the indexer runs inside, outermost first: a hash of the video that
// start indexes, 16 small hex digits.
// "549755813913.3f1c0a8e6b2d4f57.9e0d2c1b4a5f6e78"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TurnMarker {
  std::optional<std::uint64_t> seal;
  std::vector<std::uint64_t> videos;  // at least one
};

std::string TurnMarkerText(const TurnMarker& marker);

// The mark text gives, where TurnMarkerText writes text so; nullopt for
// any other text (one set by hand, an older program's "1").
std::optional<TurnMarker> ParseTurnMarker(std::string_view text);

// The hash of a video's identity that a mark carries (FNV-1a, 64 bits).
std::uint64_t MarkedVideo(std::string_view identity);

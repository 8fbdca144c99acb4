#include "job/indexer_output.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Piece = std::pair<platform::Stream, std::string>;
constexpr platform::Stream kOut = platform::Stream::kOutput;
constexpr platform::Stream kErr = platform::Stream::kErrors;

struct Said {
  std::optional<std::string> last_error_line;  // nullopt: not compared
  std::optional<int> percent;
};

// What the pieces say when taken whole, and again when every piece is cut
// at each byte in turn: a read may end anywhere.
void ExpectSaid(const std::vector<Piece>& pieces, const Said& expected, const char* why) {
  IndexerOutput whole;
  for (const Piece& piece : pieces) whole.Take(piece.first, piece.second);
  if (expected.last_error_line) {
    EXPECT_EQ(whole.LastErrorLine(), *expected.last_error_line) << why;
  }
  EXPECT_EQ(whole.Percent(), expected.percent) << why;
  for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
    for (std::size_t cut = 1; cut < pieces[piece].second.size(); ++cut) {
      IndexerOutput split;
      for (std::size_t at = 0; at < pieces.size(); ++at) {
        const std::string& bytes = pieces[at].second;
        if (at != piece) {
          split.Take(pieces[at].first, bytes);
          continue;
        }
        split.Take(pieces[at].first, std::string_view(bytes).substr(0, cut));
        split.Take(pieces[at].first, std::string_view(bytes).substr(cut));
      }
      if (expected.last_error_line) {
        EXPECT_EQ(split.LastErrorLine(), *expected.last_error_line) << why << ", cut at " << cut;
      }
      EXPECT_EQ(split.Percent(), expected.percent) << why << ", cut at " << cut;
    }
  }
}

TEST(IndexerOutput, TheLastErrorLineIsTheLastThatHoldsMoreThanBlanks) {
  struct Case {
    const char* why;
    std::vector<Piece> pieces;
    std::string line;
    std::optional<int> percent = std::nullopt;
  } cases[] = {
      {"nothing written", {}, ""},
      {"one line", {{kErr, "Indexing error: no such file\n"}}, "Indexing error: no such file"},
      {"blank lines after it", {{kErr, "first\nsecond\n\n  \t\r\n"}}, "second"},
      {"the line still open at the end", {{kErr, "done\nunfinished"}}, "unfinished"},
      {"outer blanks trimmed, CRLF ends", {{kErr, "  a  b \r\n"}}, "a  b"},
      {"progress written over with CR, then the error",
       {{kErr, "\rIndexing 10%\rIndexing 20%\nerror: broken frame\n"}},
       "error: broken frame",
       20},
      {"standard output never counts",
       {{kErr, "from errors\n"}, {kOut, "from output\n"}},
       "from errors"},
      {"the streams' open lines kept apart",
       {{kErr, "err"}, {kOut, "out\n"}, {kErr, "or\n"}},
       "error"},
  };
  for (const Case& c : cases) ExpectSaid(c.pieces, {c.line, c.percent}, c.why);
}

TEST(IndexerOutput, ThePercentageIsTheLastNumberBeforeAPercentSignOnEitherStream) {
  struct Case {
    const char* why;
    std::vector<Piece> pieces;
    std::optional<int> percent;
  } cases[] = {
      {"none", {{kOut, "Indexing, please wait...\n"}}, std::nullopt},
      {"counter with CR",
       {{kOut, "Indexing, please wait... 5%\rIndexing, please wait... 42%"}},
       42},
      {"on standard error", {{kErr, "\r17%"}}, 17},
      {"the last of both streams", {{kOut, "10%\n"}, {kErr, "30%\n"}, {kOut, "20%"}}, 20},
      {"a decimal counts by its whole part", {{kOut, "12.5%\n"}}, 12},
      {"0 and 100", {{kOut, "0%\r100%\r"}}, 100},
      {"over 100 is no percentage", {{kOut, "50%\r150%\r"}}, 50},
      {"a sign without digits", {{kOut, "40%\rwait %\r"}}, 40},
      {"two in a line: the later", {{kOut, "file 3 of 4: 75% (total 90%)\n"}}, 90},
  };
  for (const Case& c : cases) ExpectSaid(c.pieces, {std::nullopt, c.percent}, c.why);
}

TEST(IndexerOutput, TakeSaysWhenThePercentageChanged) {
  IndexerOutput output;
  EXPECT_FALSE(output.Take(kOut, "Indexing 4"));
  EXPECT_TRUE(output.Take(kOut, "2%"));
  EXPECT_FALSE(output.Take(kOut, "\rIndexing 42%"));
  EXPECT_TRUE(output.Take(kOut, "\rIndexing 43%"));
}

TEST(IndexerOutput, AnEndlessLineIsKeptShort) {
  IndexerOutput output;
  const std::string chunk(4096, 'x');
  for (int i = 0; i < 1000; ++i) output.Take(kErr, chunk);
  output.Take(kErr, " 99%");
  EXPECT_EQ(output.LastErrorLine(), std::string(1024, 'x'));
  EXPECT_EQ(output.Percent(), std::nullopt) << "what lies beyond the part kept is not read";
}

}  // namespace

#include "job/indexer_output.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Piece = std::pair<platform::Stream, std::string>;
constexpr platform::Stream kOut = platform::Stream::kOutput;
constexpr platform::Stream kErr = platform::Stream::kErrors;

struct Said {
  std::optional<std::string> last_words;  // nullopt: not compared
  std::optional<int> percent;
};

// What the pieces say when taken whole, and again when every piece is cut
// at each byte in turn: a read may end anywhere.
void ExpectSaid(const std::vector<Piece>& pieces, const Said& expected, const char* why) {
  IndexerOutput whole;
  for (const Piece& piece : pieces) whole.Take(piece.first, piece.second);
  if (expected.last_words) {
    EXPECT_EQ(whole.LastWords(), *expected.last_words) << why;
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
      if (expected.last_words) {
        EXPECT_EQ(split.LastWords(), *expected.last_words) << why << ", cut at " << cut;
      }
      EXPECT_EQ(split.Percent(), expected.percent) << why << ", cut at " << cut;
    }
  }
}

TEST(IndexerOutput, TheLastWordsAreTheLastLineOnEitherStreamThatIsNoProgress) {
  struct Case {
    const char* why;
    std::vector<Piece> pieces;
    std::string words;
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
      // ffmsindex says everything on standard output, errors included.
      {"ffmsindex that cannot open the video",
       {{kOut, "Indexing, please wait... 0% \r"},
        {kOut, "\nFailed to initialize indexing: Can't open 'a b.mkv'\n"}},
       "Failed to initialize indexing: Can't open 'a b.mkv'",
       0},
      {"ffmsindex that cannot write its index",
       {{kOut,
         "Indexing, please wait... 100% \rWriting index... Error writing index: Failed to open "
         "'a.ffindex'\n"}},
       "Writing index... Error writing index: Failed to open 'a.ffindex'",
       100},
      {"a later line on the other stream wins",
       {{kErr, "from errors\n"}, {kOut, "from output\n"}},
       "from output"},
      {"an open line after a finished one on the other stream",
       {{kErr, "finished\n"}, {kOut, "still open"}},
       "still open"},
      {"a finished line after an open one's last piece",
       {{kOut, "open"}, {kErr, "finished\n"}},
       "finished"},
      {"the streams' open lines kept apart",
       {{kErr, "err"}, {kOut, "out\n"}, {kErr, "or\n"}},
       "error"},
      {"only progress: no words", {{kOut, "DGIndex: [100%] - FINISHED\n"}}, "", 100},
      {"a bare number is progress", {{kOut, "done\n100\n"}}, "done", 100},
      {"an open bare number is progress too", {{kOut, "done\n42"}}, "done"},
      {"a number over 100 is words", {{kOut, "2019\n"}}, "2019"},
      {"a number among words is words", {{kOut, "x 5\n"}}, "x 5"},
  };
  for (const Case& c : cases) ExpectSaid(c.pieces, {c.words, c.percent}, c.why);
}

TEST(IndexerOutput, ThePercentageIsTheLastOneOnEitherStreamInAnyCommonForm) {
  struct Case {
    const char* why;
    std::vector<Piece> pieces;
    std::optional<int> percent;
  } cases[] = {
      {"none", {{kOut, "Indexing, please wait...\n"}}, std::nullopt},
      {"ffmsindex", {{kOut, "Indexing, please wait... 5% \rIndexing, please wait... 42% \r"}}, 42},
      {"DGIndex", {{kOut, "DGIndex: [12.34%] elapsed, eta 0:01:02\r"}}, 12},
      {"L-SMASH on standard error", {{kErr, "Creating lwi index file 17%\r"}}, 17},
      {"DGIndexNV's bare numbers", {{kOut, "5\n42\n"}}, 42},
      {"a bare number counts at its line's end", {{kOut, "5\n42"}}, 5},
      {"the last of both streams", {{kOut, "10%\n"}, {kErr, "30%\n"}, {kOut, "20%"}}, 20},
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
  EXPECT_FALSE(output.Take(kOut, "\n44"));
  EXPECT_TRUE(output.Take(kOut, "\n")) << "a bare number, at its line's end";
}

// A line without an end keeps its end, however long it grows: a counter
// drawn over with backspaces is read to its last percentage, and a message
// after a long run of dots is kept.
TEST(IndexerOutput, AnEndlessLineKeepsItsEnd) {
  IndexerOutput drawn;
  for (int percent = 0; percent <= 42; ++percent) {
    const std::string step = std::to_string(percent) + "%";
    for (int i = 0; i < 3000; ++i) drawn.Take(kErr, step + std::string(step.size(), '\b'));
  }
  EXPECT_EQ(drawn.Percent(), 42);
  EXPECT_EQ(drawn.LastWords(), "") << "a progress line says nothing";

  IndexerOutput dotted;
  for (int i = 0; i < 1000; ++i) dotted.Take(kOut, std::string(4096, '.'));
  dotted.Take(kOut, " Error: out of memory");
  const std::string words = dotted.LastWords();
  EXPECT_EQ(words.size(), 1024u);
  EXPECT_EQ(words.substr(words.size() - 21), " Error: out of memory");
}

}  // namespace

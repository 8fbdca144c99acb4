// What an indexer's output says must not depend on where its reads end:
// the input is a run of pieces (a byte whose low bit names the stream and
// whose other bits give the piece's length, then the piece), taken once as
// pieces and once byte by byte. The last words and the percentage must
// agree, the words must be one trimmed line of at most 1 KiB, and the
// percentage must be one of 0 to 100 whose digits the output printed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "job/indexer_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  IndexerOutput pieces, bytes;
  std::string printed[2];  // what each stream printed
  for (std::size_t at = 0; at < input.size();) {
    const auto control = static_cast<unsigned char>(input[at++]);
    const platform::Stream stream =
        control & 1 ? platform::Stream::kErrors : platform::Stream::kOutput;
    const std::string_view piece = input.substr(at, control >> 1);
    at += piece.size();
    printed[control & 1].append(piece);
    pieces.Take(stream, piece);
    for (std::size_t one = 0; one < piece.size(); ++one) bytes.Take(stream, piece.substr(one, 1));
  }
  const std::string line = pieces.LastWords();
  FUZZ_EXPECT(line == bytes.LastWords(), input);
  FUZZ_EXPECT(pieces.Percent() == bytes.Percent(), input);
  FUZZ_EXPECT(line.size() <= 1024, input);
  FUZZ_EXPECT(line.find_first_of("\r\n") == std::string::npos, input);
  FUZZ_EXPECT(line.empty() || (line.front() != ' ' && line.back() != ' '), input);
  if (const std::optional<int> percent = pieces.Percent()) {
    FUZZ_EXPECT(*percent >= 0 && *percent <= 100, input);
    const std::string digits = std::to_string(*percent);
    bool found = false;
    for (const std::string& stream : printed)
      found = found || stream.find(digits) != std::string::npos;
    FUZZ_EXPECT(found, input);
  }
  return 0;
}

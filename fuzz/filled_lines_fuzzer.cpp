// The script pass: a joined text filled with the video path piece by piece
// as it is read and written must give exactly the bytes of the whole-text
// route (fill the text, split it, join again), whose parts the other targets check
// against references of their own. Lines changed one by one (the activated
// source line, a deleted directive) are mixed in, as the job does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "tests/text_fixtures.h"
#include "text/filled_lines.h"
#include "text/line_list.h"
#include "text/text_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::InputReader reader(data, size);
  const unsigned char choice = reader.Byte();
  const LeadBytes lead = (choice & 1) ? ShiftJisLeadBytes() : LeadBytes();
  const std::string_view value = reader.Bytes(reader.Byte() % 16);
  const std::string_view text = reader.Rest();

  LineList lines(text);
  if ((choice & 2) && lines.Count() > 0) lines.SetLine(0, "#" + lines.Line(0) + "%1");
  if ((choice & 4) && lines.Count() > 1) lines.Delete(lines.Count() - 1);
  if (choice & 8) lines.Append("%" + std::string(value) + "1");

  const std::string joined = lines.JoinedText();
  const std::string reference = LineList(FillPlaceholder(joined, value, lead)).JoinedText();
  // The joined text handed over in pieces of 1 to 16 bytes, as a file is
  // read, and as the lines give it.
  const std::size_t piece_size = 1 + (choice >> 4);
  std::string streamed;
  const bool whole =
      PutFilledText(InPieces(joined, piece_size), value, lead, [&streamed](std::string_view piece) {
        streamed.append(piece);
        return true;
      });
  FUZZ_EXPECT(whole, input);
  FUZZ_EXPECT(streamed == reference, input);
  FUZZ_EXPECT(FilledText(JoinedLines(EachLineOf(lines)), value, lead) == reference, input);
  return 0;
}

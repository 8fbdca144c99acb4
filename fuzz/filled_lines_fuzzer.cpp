// The script pass: a template's text filled with the video path line by
// line, some lines left out, must give exactly the bytes of the whole-text
// route (leave the lines out, join, fill the joined text, split it, join
// again), whose parts the other targets check against references of their
// own. A value is a path: it holds no line break and no NUL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tests/text_fixtures.h"
#include "text/line_list.h"
#include "text/script_text.h"
#include "text/text_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::InputReader reader(data, size);
  const unsigned char choice = reader.Byte();
  const LeadBytes lead = (choice & 1) ? ShiftJisLeadBytes() : LeadBytes();
  std::string value(reader.Bytes(reader.Byte() % 16));
  for (char& c : value)
    if (c == '\r' || c == '\n' || c == '\0') c = '_';
  const std::string_view text = reader.Rest();
  // Up to two lines left out, as a template's directive lines are.
  std::vector<std::size_t> left_out;
  if (choice & 2) left_out.push_back((choice >> 2) % 4);
  if (choice & 32) left_out.push_back(4 + (choice >> 6));

  LineList lines(text);
  for (auto i = left_out.rbegin(); i != left_out.rend(); ++i)
    if (*i < lines.Count()) lines.Delete(*i);
  const std::string reference =
      LineList(FillPlaceholder(lines.JoinedText(), value, lead)).JoinedText();

  std::string filled;
  const bool whole = ScriptTemplate(std::string(text), left_out)
                         .PutFilled(value, lead, [&filled](std::string_view piece) {
                           filled.append(piece);
                           return true;
                         });
  FUZZ_EXPECT(whole, input);
  FUZZ_EXPECT(filled == reference, input);
  return 0;
}

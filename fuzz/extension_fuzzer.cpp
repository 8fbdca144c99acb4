// ExtensionOf, WithoutExtension and LocateProgram on any path. The first
// input byte chooses the code page (bit 0: Shift-JIS lead bytes, else
// single-byte) and the path rules (bit 1: POSIX, else Windows); the rest is
// the path. The results must match a plain backwards search for the last
// stop byte (for the program's folder: the last separator, which on POSIX
// is every "/" whatever the code page, as no character holds one), and
// the test for a script input (".avs" in any case) must match a byte-wise
// comparison of the last four bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tests/text_fixtures.h"
#include "text/text_ops.h"
#include "text/text_rules.h"

namespace {

struct Split {
  std::string extension;
  std::string without;
};

// The last byte that is ".", or one of the directory bytes of the path
// rules, and is not the second half of a double-byte character; when it is
// the dot, the path splits there.
Split ReferenceSplit(std::string_view path, bool double_byte, bool posix) {
  const std::vector<bool> second_half = fuzz::SecondHalves(path, double_byte);
  for (std::size_t i = path.size(); i-- > 0;) {
    if (second_half[i]) continue;
    const char c = path[i];
    const bool stop = posix ? c == '/' : (c == '\\' || c == ':');
    if (c == '.') return {std::string(path.substr(i)), std::string(path.substr(0, i))};
    if (stop) break;
  }
  return {"", std::string(path)};
}

// Where the program's folder ends: after the last separator byte ("/" on
// POSIX; on Windows "\\" that is not a second half); npos without one.
std::size_t ReferenceFolderEnd(std::string_view path, bool double_byte, bool posix) {
  const std::vector<bool> second_half = fuzz::SecondHalves(path, double_byte && !posix);
  for (std::size_t i = path.size(); i-- > 0;)
    if (!second_half[i] && path[i] == (posix ? '/' : '\\')) return i + 1;
  return std::string_view::npos;
}

// Whether the last four bytes are a dot and a or A, v or V, s or S.
bool ReferenceIsAvs(std::string_view extension) {
  return extension.size() == 4 && extension[0] == '.' &&
         (extension[1] == 'a' || extension[1] == 'A') &&
         (extension[2] == 'v' || extension[2] == 'V') &&
         (extension[3] == 's' || extension[3] == 'S');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::InputReader reader(data, size);
  const unsigned char choice = reader.Byte();
  const bool double_byte = choice & 1;
  const bool posix = choice & 2;
  const std::string_view path = reader.Rest();

  const LeadBytes lead = double_byte ? ShiftJisLeadBytes() : LeadBytes();
  const PathSyntax& syntax = posix ? kPosixPaths : kWindowsPaths;
  const Split expected = ReferenceSplit(path, double_byte, posix);
  const std::string extension = ExtensionOf(path, syntax, lead);
  FUZZ_EXPECT(extension == expected.extension, input);
  FUZZ_EXPECT(WithoutExtension(path, syntax, lead) == expected.without, input);
  FUZZ_EXPECT(EqualsIgnoringAsciiCase(extension, ".avs") == ReferenceIsAvs(extension), input);
  const ProgramLocation location = LocateProgram(path, syntax, lead);
  const std::size_t folder_end = ReferenceFolderEnd(path, double_byte, posix);
  const std::size_t cut = folder_end == std::string_view::npos ? 0 : folder_end;
  FUZZ_EXPECT(location.dir == path.substr(0, cut), input);
  FUZZ_EXPECT(location.file_name == path.substr(cut), input);
  return 0;
}

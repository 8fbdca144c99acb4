// The record of kept indexes (text/kept_indexes.h). The first byte chooses:
//
// - even: the rest is a record's text. Reading never trusts what it cannot
//   read whole: a record that reads is written back to the very same bytes,
//   and the lookup of each of its keys gives that key's entry; a lookup
//   that finds an entry in a record that does not read found it in a frame
//   that holds (only another line is damaged); damage to the header is
//   found by the lookup too.
// - odd: the rest makes entries (paths and words of any bytes, stamps of
//   the form), which written and read back are the same entries, each
//   found by its key; bounded, they keep both bounds and their order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "text/kept_indexes.h"

namespace {

void CheckText(std::string_view text) {
  const KeptIndexesReading reading = ReadKeptIndexes(text);
  if (!reading.damage) {
    FUZZ_EXPECT(KeptIndexesText(reading.entries) == text, text);
    for (const KeptIndex& entry : reading.entries) {
      const KeptIndexLookup found = FindKeptIndex(text, entry.Key());
      FUZZ_EXPECT(!found.damage && found.entry == entry, text);
    }
  } else {
    FUZZ_EXPECT(reading.entries.empty(), text);
  }
  // Any key: the first part's path of a line that begins like an entry.
  const std::size_t at = text.find("entry\t");
  std::string key = "/v/a.mkv";
  if (at != std::string_view::npos && text.size() > at + 8) {
    const std::size_t tab = text.find('\t', at + 8);
    key = std::string(text.substr(at + 8, tab == std::string_view::npos ? 0 : tab - at - 8));
  }
  const KeptIndexLookup lookup = FindKeptIndex(text, key);
  FUZZ_EXPECT(!(lookup.entry && lookup.damage), text);
  if (lookup.entry) {
    FUZZ_EXPECT(lookup.entry->Key() == key, text);
    FUZZ_EXPECT(!reading.damage || reading.damage->kind == KeptIndexesDamage::Kind::kLineUnreadable,
                text);
    if (!reading.damage) {
      bool listed = false;
      for (const KeptIndex& entry : reading.entries) listed |= entry == *lookup.entry;
      FUZZ_EXPECT(listed, text);
    }
  }
  if (reading.damage && (reading.damage->kind == KeptIndexesDamage::Kind::kNoHeader ||
                         reading.damage->kind == KeptIndexesDamage::Kind::kOtherVersion))
    FUZZ_EXPECT(lookup.damage && *lookup.damage == *reading.damage, text);
}

// The input taken from the front, byte by byte or in pieces.
class Input {
 public:
  explicit Input(std::string_view rest) : rest_(rest) {}
  bool Empty() const { return rest_.empty(); }
  unsigned char Byte() {
    if (rest_.empty()) return 0;
    const unsigned char byte = static_cast<unsigned char>(rest_[0]);
    rest_.remove_prefix(1);
    return byte;
  }
  // The bytes up to the next 0xFF, which ends the piece.
  std::string Piece() {
    const std::size_t end = rest_.find('\xff');
    std::string piece(rest_.substr(0, end));
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return piece;
  }

 private:
  std::string_view rest_;
};

std::string Stamp(unsigned char choice) {
  static const char* const kStamps[] = {
      "1:2/0/0/0", "-/3/-4/-", "2049:1835041/1834567890/1736071202123456789/1736071202123456789",
      "7:0xdeadbeef/1/2/3"};
  return kStamps[choice % 4];
}

void CheckEntries(Input& input, std::string_view whole) {
  std::vector<KeptIndex> entries;
  while (!input.Empty() && entries.size() < 20) {
    KeptIndex entry;
    const std::size_t parts = 1 + input.Byte() % kKeptIndexMostParts;
    for (std::size_t i = 0; i < parts; ++i)
      entry.parts.push_back({input.Piece(), Stamp(input.Byte())});
    // A key of its own: the writer keeps only the newest of a key.
    entry.parts[0].path += "#" + std::to_string(entries.size());
    entry.index = {input.Piece() + "i", Stamp(input.Byte())};
    entry.indexer = {input.Piece() + "x", Stamp(input.Byte())};
    const std::size_t words = input.Byte() % 6;
    for (std::size_t i = 0; i < words; ++i) entry.command.push_back(input.Piece());
    for (KeptIndex::File& part : entry.parts)
      if (part.path.empty()) part.path = "p";
    entries.push_back(std::move(entry));
  }
  const std::string text = KeptIndexesText(entries);
  const KeptIndexesReading reading = ReadKeptIndexes(text);
  FUZZ_EXPECT(!reading.damage && reading.entries == entries, whole);
  for (const KeptIndex& entry : entries) {
    const KeptIndexLookup found = FindKeptIndex(text, entry.Key());
    FUZZ_EXPECT(!found.damage && found.entry == entry, whole);
  }
  const std::size_t most = entries.size() / 2;
  // Never below an empty record's text, which no bound can shorten.
  const std::size_t limit = KeptIndexesText({}).size() + 3 + text.size() / 2;
  const std::vector<KeptIndex> bounded = BoundedKeptIndexes(entries, most, limit);
  FUZZ_EXPECT(bounded.size() <= most && KeptIndexesText(bounded).size() <= limit, whole);
  FUZZ_EXPECT(std::equal(bounded.begin(), bounded.end(),
                         entries.end() - static_cast<std::ptrdiff_t>(bounded.size())),
              whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  Input input(whole);
  if (input.Byte() % 2 == 0) {
    CheckText(whole.substr(size > 0 ? 1 : 0));
  } else {
    CheckEntries(input, whole);
  }
  return 0;
}

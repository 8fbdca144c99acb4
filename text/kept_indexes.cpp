#include "text/kept_indexes.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

constexpr std::string_view kHeader = "vidbinder kept indexes 1";
constexpr std::string_view kHeaderLead = "vidbinder kept indexes ";
constexpr std::string_view kEntryLead = "entry\t";
constexpr std::string_view kEndLead = "end\t";
constexpr char kUpperHex[] = "0123456789ABCDEF";

bool Escaped(unsigned char byte) { return byte < 0x20 || byte == '%' || byte == 0x7F; }

void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (Escaped(byte)) {
      out += '%';
      out += kUpperHex[byte >> 4];
      out += kUpperHex[byte & 15];
    } else {
      out += c;
    }
  }
}

int UpperHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// field with its escapes undone; nullopt where it holds a byte that should
// have been escaped, or a "%" not followed by two capital hex digits of a
// byte that is escaped.
std::optional<std::string> Unescaped(std::string_view field) {
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(field[i]);
    if (byte != '%') {
      if (Escaped(byte)) return std::nullopt;
      text += field[i];
      continue;
    }
    if (i + 2 >= field.size()) return std::nullopt;
    const int high = UpperHexDigit(field[i + 1]), low = UpperHexDigit(field[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const unsigned char decoded = static_cast<unsigned char>(high << 4 | low);
    if (!Escaped(decoded)) return std::nullopt;
    text += static_cast<char>(decoded);
    i += 2;
  }
  return text;
}

// "0", or digits without a leading zero.
bool IsDecimal(std::string_view text) {
  if (text.empty() || text.size() > 20 || (text[0] == '0' && text.size() > 1)) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsSignedDecimal(std::string_view text) {
  if (!text.empty() && text[0] == '-') return text != "-0" && IsDecimal(text.substr(1));
  return IsDecimal(text);
}

bool IsSmallHex(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool IsIdentity(std::string_view text) {
  if (text == "-") return true;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || !IsDecimal(text.substr(0, colon))) return false;
  const std::string_view id = text.substr(colon + 1);
  if (id.substr(0, 2) == "0x") return IsSmallHex(id.substr(2));
  return IsDecimal(id);
}

// The count of a line ("1" to "9", "0" to "4096"), as written.
std::optional<std::size_t> Count(std::string_view text, std::size_t least, std::size_t most) {
  if (!IsDecimal(text) || text.size() > 4) return std::nullopt;
  std::size_t value = 0;
  for (const char c : text) value = value * 10 + static_cast<std::size_t>(c - '0');
  if (value < least || value > most) return std::nullopt;
  return value;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
    if (tab == std::string_view::npos) return fields;
    at = tab + 1;
  }
}

std::optional<KeptIndex::File> FileOf(std::string_view path, std::string_view stamp) {
  std::optional<std::string> unescaped = Unescaped(path);
  if (!unescaped || unescaped->empty() || !IsKeptStamp(stamp)) return std::nullopt;
  return KeptIndex::File{std::move(*unescaped), std::string(stamp)};
}

// The entry a line (without its break) gives, where it is one.
std::optional<KeptIndex> EntryOf(std::string_view line) {
  if (line.substr(0, kEntryLead.size()) != kEntryLead) return std::nullopt;
  const std::vector<std::string_view> fields = Fields(line);
  if (fields.size() < 2) return std::nullopt;
  const std::optional<std::size_t> parts = Count(fields[1], 1, kKeptIndexMostParts);
  if (!parts) return std::nullopt;
  const std::size_t words_at = 2 + 2 * *parts + 4;
  if (fields.size() <= words_at) return std::nullopt;
  const std::optional<std::size_t> words = Count(fields[words_at], 0, kKeptIndexMostWords);
  if (!words || fields.size() != words_at + 1 + *words) return std::nullopt;
  KeptIndex entry;
  for (std::size_t i = 0; i < *parts; ++i) {
    std::optional<KeptIndex::File> part = FileOf(fields[2 + 2 * i], fields[3 + 2 * i]);
    if (!part) return std::nullopt;
    entry.parts.push_back(std::move(*part));
  }
  std::optional<KeptIndex::File> index = FileOf(fields[words_at - 4], fields[words_at - 3]);
  std::optional<KeptIndex::File> indexer = FileOf(fields[words_at - 2], fields[words_at - 1]);
  if (!index || !indexer) return std::nullopt;
  entry.index = std::move(*index);
  entry.indexer = std::move(*indexer);
  for (std::size_t i = 0; i < *words; ++i) {
    std::optional<std::string> word = Unescaped(fields[words_at + 1 + i]);
    if (!word) return std::nullopt;
    entry.command.push_back(std::move(*word));
  }
  return entry;
}

void AppendLine(std::string& out, const KeptIndex& entry) {
  out += kEntryLead;
  out += std::to_string(entry.parts.size());
  const auto file = [&out](const KeptIndex::File& each) {
    out += '\t';
    AppendEscaped(out, each.path);
    out += '\t';
    out += each.stamp;
  };
  for (const KeptIndex::File& part : entry.parts) file(part);
  file(entry.index);
  file(entry.indexer);
  out += '\t';
  out += std::to_string(entry.command.size());
  for (const std::string& word : entry.command) {
    out += '\t';
    AppendEscaped(out, word);
  }
  out += '\n';
}

KeptIndexesDamage Damage(KeptIndexesDamage::Kind kind, std::size_t line = 0) {
  KeptIndexesDamage damage;
  damage.kind = kind;
  damage.line = line;
  return damage;
}

// The damage of a first line that is not the header; nullopt for the header.
std::optional<KeptIndexesDamage> HeaderDamage(std::string_view first) {
  if (first == kHeader) return std::nullopt;
  const std::string_view version = first.substr(std::min(first.size(), kHeaderLead.size()));
  if (first.substr(0, kHeaderLead.size()) == kHeaderLead && IsDecimal(version)) {
    KeptIndexesDamage damage = Damage(KeptIndexesDamage::Kind::kOtherVersion);
    damage.version = std::string(version);
    return damage;
  }
  return Damage(KeptIndexesDamage::Kind::kNoHeader);
}

// Walks the record's lines: the header, then each line given to each_entry
// (its text without the break, its number) until the end line, which must
// count them and be the last. Damage where the frame does not hold or
// each_entry returns some.
template <class EachEntry>
std::optional<KeptIndexesDamage> WalkLines(std::string_view text, const EachEntry& each_entry) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* at = begin;
  // The next line without its break; nullopt where none is left or the
  // last lacks its break.
  const auto next_line = [&]() -> std::optional<std::string_view> {
    if (at == end) return std::nullopt;
    const void* const found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (!found) return std::nullopt;
    const char* const line_end = static_cast<const char*>(found);
    const std::string_view line(at, static_cast<std::size_t>(line_end - at));
    at = line_end + 1;
    return line;
  };
  const std::optional<std::string_view> first = next_line();
  if (!first) {
    // A file cut inside its header, or one that has none.
    const std::string_view whole(begin, text.size());
    if (kHeader.substr(0, whole.size()) == whole && !whole.empty())
      return Damage(KeptIndexesDamage::Kind::kEndLine);
    if (std::optional<KeptIndexesDamage> damage = HeaderDamage(whole)) return damage;
    return Damage(KeptIndexesDamage::Kind::kEndLine);
  }
  if (std::optional<KeptIndexesDamage> damage = HeaderDamage(*first)) return damage;
  std::size_t number = 1, entries = 0;
  while (const std::optional<std::string_view> line = next_line()) {
    ++number;
    if (line->substr(0, kEndLead.size()) == kEndLead) {
      const std::string_view count = line->substr(kEndLead.size());
      if (at != end || !IsDecimal(count) || count != std::to_string(entries))
        return Damage(KeptIndexesDamage::Kind::kEndLine);
      return std::nullopt;
    }
    if (line->substr(0, kEntryLead.size()) != kEntryLead)
      return Damage(KeptIndexesDamage::Kind::kLineUnreadable, number);
    if (std::optional<KeptIndexesDamage> damage = each_entry(*line, number)) return damage;
    ++entries;
  }
  return Damage(KeptIndexesDamage::Kind::kEndLine);
}

}  // namespace

bool IsKeptStamp(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (fields.size() < 5) {
    const std::size_t slash = text.find('/', at);
    fields.push_back(text.substr(at, slash == std::string_view::npos ? slash : slash - at));
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  return fields.size() == 4 && IsIdentity(fields[0]) && IsDecimal(fields[1]) &&
         IsSignedDecimal(fields[2]) && (fields[3] == "-" || IsSignedDecimal(fields[3]));
}

bool FitsTheRecord(const KeptIndex& entry) {
  if (entry.parts.empty() || entry.parts.size() > kKeptIndexMostParts ||
      entry.command.size() > kKeptIndexMostWords)
    return false;
  const auto fits = [](const KeptIndex::File& file) {
    return !file.path.empty() && IsKeptStamp(file.stamp);
  };
  for (const KeptIndex::File& part : entry.parts)
    if (!fits(part)) return false;
  return fits(entry.index) && fits(entry.indexer);
}

std::string KeptIndexesText(const std::vector<KeptIndex>& entries) {
  // Where a key stands twice, its last entry, the newest, is kept.
  std::map<std::string_view, std::size_t> last;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (FitsTheRecord(entries[i])) last[entries[i].Key()] = i;
  std::string text(kHeader);
  text += '\n';
  std::size_t count = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!FitsTheRecord(entries[i]) || last[entries[i].Key()] != i) continue;
    AppendLine(text, entries[i]);
    ++count;
  }
  text += kEndLead;
  text += std::to_string(count);
  text += '\n';
  return text;
}

KeptIndexesReading ReadKeptIndexes(std::string_view text) {
  KeptIndexesReading reading;
  std::map<std::string, std::size_t> keys;
  reading.damage = WalkLines(
      text, [&](std::string_view line, std::size_t number) -> std::optional<KeptIndexesDamage> {
        std::optional<KeptIndex> entry = EntryOf(line);
        if (!entry || !keys.emplace(entry->Key(), number).second)
          return Damage(KeptIndexesDamage::Kind::kLineUnreadable, number);
        reading.entries.push_back(std::move(*entry));
        return std::nullopt;
      });
  if (reading.damage) reading.entries.clear();
  return reading;
}

KeptIndexLookup FindKeptIndex(std::string_view text, std::string_view key) {
  // The key's place on its line, after "entry", the count of the parts (one
  // digit) and their tabs.
  std::string escaped_key;
  AppendEscaped(escaped_key, key);
  escaped_key += '\t';
  KeptIndexLookup lookup;
  lookup.damage = WalkLines(
      text, [&](std::string_view line, std::size_t number) -> std::optional<KeptIndexesDamage> {
        constexpr std::size_t kKeyAt = kEntryLead.size() + 2;
        if (line.size() <= kKeyAt || line[kKeyAt - 1] != '\t' ||
            line.compare(kKeyAt, escaped_key.size(), escaped_key) != 0)
          return std::nullopt;
        std::optional<KeptIndex> entry = EntryOf(line);
        if (!entry || lookup.entry) return Damage(KeptIndexesDamage::Kind::kLineUnreadable, number);
        lookup.entry = std::move(entry);
        return std::nullopt;
      });
  if (lookup.damage) lookup.entry.reset();
  return lookup;
}

std::size_t KeptIndexLineSize(const KeptIndex& entry) {
  std::string line;
  AppendLine(line, entry);
  return line.size();
}

std::vector<KeptIndex> BoundedKeptIndexes(std::vector<KeptIndex> entries, std::size_t most,
                                          std::size_t limit) {
  // The frame: the header, its break and the end line with a count of at
  // most four digits.
  std::size_t size = kHeader.size() + 1 + kEndLead.size() + 5;
  for (const KeptIndex& entry : entries) size += KeptIndexLineSize(entry);
  std::size_t dropped = 0;
  while (dropped < entries.size() && (entries.size() - dropped > most || size > limit)) {
    size -= KeptIndexLineSize(entries[dropped]);
    ++dropped;
  }
  entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(dropped));
  return entries;
}

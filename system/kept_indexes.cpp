#include "system/kept_indexes.h"

#include <algorithm>

#include "platform/text_rules.h"

namespace {

// The field of a stamp text ("<identity>/<size>/<modified>/<changed>").
std::string_view StampField(std::string_view stamp, int field) {
  for (int i = 0; i < field; ++i) {
    const std::size_t slash = stamp.find('/');
    if (slash == std::string_view::npos) return {};
    stamp.remove_prefix(slash + 1);
  }
  return stamp.substr(0, stamp.find('/'));
}

// What of the video's file differs, in the log's words.
std::string VideoChange(std::string_view was, std::string_view now) {
  static const char* const kFields[] = {"Datei", "Größe", "Änderungszeit", "Statuszeit"};
  for (int field = 1; field < 4; ++field)
    if (StampField(was, field) != StampField(now, field))
      return std::string("das Video (") + kFields[field] + ")";
  return std::string("das Video (") + kFields[0] + ")";
}

// What differs first between the entry kept and the one now.
std::string FirstChange(const KeptIndex& was, const KeptIndex& now) {
  if (was.parts.size() != now.parts.size()) return "die Teile des Titels";
  for (std::size_t i = 0; i < was.parts.size(); ++i) {
    if (was.parts[i].path != now.parts[i].path) return "die Teile des Titels";
    if (was.parts[i].stamp == now.parts[i].stamp) continue;
    if (i == 0) return VideoChange(was.parts[i].stamp, now.parts[i].stamp);
    return "Teil " + std::to_string(i + 1) + " des Titels";
  }
  if (!(was.index == now.index)) return "der Index";
  if (!(was.indexer == now.indexer)) return "der Indexer";
  return "die Parameter";
}

// The words of a record's damage for its log line.
std::string DamageWords(const KeptIndexesDamage& damage) {
  using Kind = KeptIndexesDamage::Kind;
  switch (damage.kind) {
    case Kind::kNoHeader:
      return "sie beginnt nicht mit ihrer Kopfzeile";
    case Kind::kOtherVersion:
      return "sie stammt von einer anderen Version (" + damage.version + ")";
    case Kind::kLineUnreadable:
      return "Zeile " + std::to_string(damage.line) + " ist nicht lesbar";
    case Kind::kEndLine:
      break;
  }
  return "ihre Schlusszeile fehlt oder ist falsch";
}

}  // namespace

std::optional<std::string> KeptIndexesPath(const std::optional<std::string>& log_folder,
                                           char separator) {
  if (!log_folder) return std::nullopt;
  return platform::SpelledPathOf({*log_folder + separator + kKeptIndexesName});
}

std::string KeptStampText(const std::optional<platform::FileStamp>& stamp) {
  if (!stamp) return std::string();
  return stamp->identity.value_or("-") + "/" + std::to_string(stamp->size) + "/" +
         std::to_string(stamp->modified) + "/" +
         (stamp->changed ? std::to_string(*stamp->changed) : std::string("-"));
}

void KeptIndexes::Say(const std::string& words, const std::string& path, const std::string& after) {
  log_.Write(words + platform::Utf8OfExact(platform::ExactOf(path)) + after);
}

void KeptIndexes::TellDamage(const std::string& what) {
  damaged_ = true;
  if (told_damage_) return;
  told_damage_ = true;
  Say("Liste der behaltenen Indexe übergangen: ", *record_, ": " + what);
}

void KeptIndexes::Read() {
  read_ = true;
  damaged_ = false;
  exists_ = true;
  text_.clear();
  // The stamp first: a record replaced while it is read is read again at
  // the next look inside the turn.
  read_stamp_ = files_.StampOf(*record_);
  switch (files_.KindOf(*record_)) {
    case PathKind::kMissing:
      exists_ = false;  // none yet: no damage
      return;
    case PathKind::kFolder:
    case PathKind::kOther:
      // Never opened: a pipe could block, a device have effects.
      return TellDamage("sie ist keine gewöhnliche Datei");
    case PathKind::kFile:
      break;
  }
  platform::Result<std::unique_ptr<FileReader>> file = files_.OpenForReading(*record_);
  if (!file)
    return TellDamage(platform::Utf8OfExact(
        platform::DescribeSystemError(file.failure().reason, platform::ExactOf(*record_))));
  bool too_large = false;
  const platform::Result<void> read = (*file)->Read([&](std::string_view block) {
    if (block.size() > kKeptIndexesLimit - text_.size()) {
      too_large = true;
      return false;
    }
    text_.append(block);
    return true;
  });
  if (!read)
    return TellDamage(platform::Utf8OfExact(
        platform::DescribeSystemError(read.failure().reason, platform::ExactOf(*record_))));
  if (too_large) return TellDamage("sie ist größer als 1 MiB");
}

KeptIndexes::Verdict KeptIndexes::Look(const KeptIndex& now) {
  Verdict verdict;
  if (!record_) {
    if (!told_no_place_) log_.Write("Indexe werden nicht behalten: kein Ordner dafür");
    told_no_place_ = true;
    return verdict;
  }
  if (!read_) Read();
  if (damaged_ || !exists_) return verdict;
  const KeptIndexLookup found = FindKeptIndex(text_, now.Key());
  if (found.damage) {
    TellDamage(DamageWords(*found.damage));
    return verdict;
  }
  if (!found.entry) return verdict;
  if (*found.entry == now) {
    verdict.kind = Verdict::Kind::kFresh;
    return verdict;
  }
  seen_changed_.push_back(*found.entry);
  if (now.index.stamp.empty() && found.entry->index.path == now.index.path) {
    verdict.kind = Verdict::Kind::kNoIndex;
  } else {
    verdict.kind = Verdict::Kind::kChanged;
    verdict.what = FirstChange(*found.entry, now);
  }
  return verdict;
}

bool KeptIndexes::ChangedSinceRead() {
  if (!record_ || !read_ || files_.StampOf(*record_) == read_stamp_) return false;
  read_ = false;
  return true;
}

void KeptIndexes::Keep(const KeptIndex& entry) {
  if (!record_ || !FitsTheRecord(entry)) return;
  // Never written from a copy that another start has replaced meanwhile:
  // its entries would be lost.
  if (!read_ || ChangedSinceRead()) Read();
  std::vector<KeptIndex> entries;
  if (exists_ && !damaged_) {
    KeptIndexesReading reading = ReadKeptIndexes(text_);
    if (reading.damage)
      TellDamage(DamageWords(*reading.damage));
    else
      entries = std::move(reading.entries);
  }
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const KeptIndex& kept) {
                                 return kept.Key() == entry.Key() ||
                                        std::find(seen_changed_.begin(), seen_changed_.end(),
                                                  kept) != seen_changed_.end();
                               }),
                entries.end());
  entries.push_back(entry);
  std::size_t size = 0;
  for (const KeptIndex& kept : entries) size += KeptIndexLineSize(kept);
  // (The header and the end line take less than 64 bytes.)
  if (entries.size() > kKeptIndexesMost || size + 64 > kKeptIndexesLimit) {
    // At the bound only: a look at every index kept (some 2 ms for a
    // thousand on a local disk), the newest entry kept whatever it finds.
    entries.erase(
        std::remove_if(entries.begin(), entries.end() - 1,
                       [&](const KeptIndex& kept) { return !files_.StampOf(kept.index.path); }),
        entries.end() - 1);
    entries = BoundedKeptIndexes(std::move(entries), kKeptIndexesMost, kKeptIndexesLimit);
  }
  const std::string text = KeptIndexesText(entries);
  if (const platform::Result<void> written = WriteWholeFile(files_, *record_, text); !written) {
    Say("Liste der behaltenen Indexe nicht geschrieben: ", *record_,
        ": " + platform::Utf8OfExact(platform::DescribeSystemError(written.failure().reason,
                                                                   platform::ExactOf(*record_))));
    return;
  }
  text_ = text;
  damaged_ = false;
  exists_ = true;
  read_stamp_ = files_.StampOf(*record_);
}

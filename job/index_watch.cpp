#include "job/index_watch.h"

#include "platform/text_rules.h"
#include "text/text_ops.h"

IndexWatch::IndexWatch(const IndexerSettings& indexer, const std::vector<std::string>& parts,
                       const platform::ToolCommand& command, System& system)
    : system_(system),
      indexer_(indexer.path),
      parts_(parts),
      index_(FillPlaceholder(indexer.index_pattern.value_or(""), parts.front(),
                             system.text.lead_bytes)),
      // What the tool is given on either system: its words (POSIX), then
      // its command line's parameters (Windows).
      command_(command.words) {
  command_.push_back(command.parameter_text);
}

void IndexWatch::Say(const std::string& words, const std::string& path, const std::string& after) {
  system_.log.Write(words + platform::Utf8OfExact(platform::ExactOf(path)) + after);
}

KeptIndex IndexWatch::Now() {
  FileSystem& files = system_.files;
  KeptIndex now;
  for (const std::string& part : parts_)
    now.parts.push_back({part, KeptStampText(files.StampOf(part))});
  now.index = {index_, KeptStampText(files.StampOf(index_))};
  now.indexer = {indexer_, KeptStampText(files.StampOf(indexer_))};
  now.command = command_;
  return now;
}

bool IndexWatch::Fresh() {
  using Kind = KeptIndexes::Verdict::Kind;
  const KeptIndexes::Verdict verdict = system_.kept.Look(Now());
  switch (verdict.kind) {
    case Kind::kFresh:
      return true;
    case Kind::kNone:
      break;
    case Kind::kChanged:
      system_.log.Write("wird neu indexiert, seit dem letzten Lauf geändert: " + verdict.what);
      break;
    case Kind::kNoIndex:
      Say("wird neu indexiert: ", index_, " fehlt");
      break;
  }
  return false;
}

bool IndexWatch::FreshNow() {
  return system_.kept.ChangedSinceRead() &&
         system_.kept.Look(Now()).kind == KeptIndexes::Verdict::Kind::kFresh;
}

void IndexWatch::Before() { before_ = Now(); }

std::optional<IndexFault> IndexWatch::After() {
  const std::optional<platform::FileStamp> after = system_.files.StampOf(index_);
  if (!after) return IndexFault::kMissing;
  if (after->size == 0) return IndexFault::kEmpty;
  const std::string stamp = KeptStampText(after);
  if (stamp == before_.index.stamp) return IndexFault::kUnchanged;
  // The video's and the indexer's stamps from before the run: one changed
  // while it ran is then seen at the next send.
  KeptIndex entry = before_;
  entry.index.stamp = stamp;
  system_.kept.Keep(entry);
  return std::nullopt;
}

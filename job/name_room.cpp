#include "job/name_room.h"

#include "settings/builtin_settings.h"
#include "text/text_ops.h"

std::optional<JobOutcome> NameLeavesNoRoom(const std::string& video_path, const std::string& suffix,
                                           System& system) {
  const TextRules& rules = system.text;
  const std::size_t folder = FolderLength(video_path, rules.paths.folder_ends, rules.lead_bytes);
  const std::string name = video_path.substr(folder) + suffix;
  JobOutcome::NameRoom room;
  room.length = system.files.NameLength(name);
  room.limit = system.files.LongestNameIn(video_path.substr(0, folder));
  if (room.length <= room.limit) return std::nullopt;
  room.utf16_units = rules.paths.names_counted_in_utf16_units;
  room.script = suffix == kScriptSuffix;
  JobOutcome outcome;
  outcome.kind = JobOutcome::Kind::kNameTooLong;
  outcome.failure = {"name", video_path, {}};
  outcome.name = name;
  outcome.name_room = room;
  return outcome;
}

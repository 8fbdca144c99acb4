#include "text/title_sets.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "text/text_ops.h"

namespace {

// "VTS_nn_k.VOB" and "VIDEO_TS.VOB" both have 12 bytes.
constexpr std::size_t kNameLength = 12;
// Part numbers are one digit on a DVD.
constexpr std::size_t kLastPart = 9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

DvdName DvdNameOf(std::string_view file_name) {
  DvdName name;
  if (file_name.size() != kNameLength) return name;
  if (EqualsIgnoringAsciiCase(file_name, "VIDEO_TS.VOB")) {
    name.kind = DvdName::Kind::kMenu;
    return name;
  }
  if (!EqualsIgnoringAsciiCase(file_name.substr(0, 4), "VTS_") || file_name[6] != '_' ||
      !EqualsIgnoringAsciiCase(file_name.substr(8), ".VOB") || !IsDigit(file_name[4]) ||
      !IsDigit(file_name[5]) || !IsDigit(file_name[7]))
    return name;
  const int title_set = (file_name[4] - '0') * 10 + (file_name[5] - '0');
  if (title_set == 0) return name;
  name.title_set = title_set;
  name.part = file_name[7] - '0';
  name.kind = name.part == 0 ? DvdName::Kind::kMenu : DvdName::Kind::kPart;
  return name;
}

std::string DvdPartName(int title_set, int part) {
  std::string name = "VTS_00_0.VOB";
  name[4] = static_cast<char>('0' + title_set / 10 % 10);
  name[5] = static_cast<char>('0' + title_set % 10);
  name[7] = static_cast<char>('0' + part % 10);
  return name;
}

std::vector<TitleSetRole> TitleSetRoles(const std::vector<ListedFile>& files) {
  using Role = TitleSetRole::Role;
  std::vector<TitleSetRole> roles(files.size());
  // Each set's parts by number, the first of each number met.
  using Parts = std::array<std::optional<std::size_t>, kLastPart + 1>;
  std::map<std::pair<std::string_view, int>, Parts> sets;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const DvdName& name = files[i].name;
    if (name.kind != DvdName::Kind::kPart) continue;
    std::optional<std::size_t>& slot =
        sets[{files[i].folder, name.title_set}][static_cast<std::size_t>(name.part)];
    if (!slot) slot = i;
  }
  for (const auto& [set, parts] : sets) {
    if (!parts[1]) continue;
    std::size_t count = 1;  // parts 1 to count are there
    while (count < kLastPart && parts[count + 1]) ++count;
    for (std::size_t part = count + 2; part <= kLastPart; ++part) {
      if (!parts[part]) continue;
      roles[*parts[part]].role = Role::kAfterGap;
      roles[*parts[part]].missing_part = static_cast<int>(count + 1);
    }
    if (count == 1) continue;
    std::size_t first = *parts[1];
    for (std::size_t part = 1; part <= count; ++part) {
      first = std::min(first, *parts[part]);
      roles[*parts[part]].role = Role::kJoined;
    }
    roles[first].role = Role::kTitle;
    for (std::size_t part = 1; part <= count; ++part) roles[first].parts.push_back(*parts[part]);
  }
  return roles;
}

#include "text/title_sets.h"

#include <gtest/gtest.h>

namespace {

using Kind = DvdName::Kind;
using Role = TitleSetRole::Role;

TEST(DvdName, MenusAndPartsByTheirWholeNameInAnyCase) {
  struct Case {
    const char* name;
    Kind kind;
    int title_set, part;
  } cases[] = {
      {"VIDEO_TS.VOB", Kind::kMenu, 0, 0},      {"video_ts.vob", Kind::kMenu, 0, 0},
      {"VTS_01_0.VOB", Kind::kMenu, 1, 0},      {"VTS_99_0.VOB", Kind::kMenu, 99, 0},
      {"VTS_01_1.VOB", Kind::kPart, 1, 1},      {"Vts_12_9.vOb", Kind::kPart, 12, 9},
      {"VIDEO_TS.IFO", Kind::kOther, 0, 0},     {"VTS_01_1.IFO", Kind::kOther, 0, 0},
      {"VTS_00_1.VOB", Kind::kOther, 0, 0},     {"VTS_1_1.VOB", Kind::kOther, 0, 0},
      {"VTS_01_10.VOB", Kind::kOther, 0, 0},    {"VTS_0A_1.VOB", Kind::kOther, 0, 0},
      {"VTS-01_1.VOB", Kind::kOther, 0, 0},     {"x VTS_01_1.VOB", Kind::kOther, 0, 0},
      {"VTS_01_1.VOB.avs", Kind::kOther, 0, 0}, {"", Kind::kOther, 0, 0},
  };
  for (const Case& c : cases) {
    const DvdName name = DvdNameOf(c.name);
    EXPECT_EQ(name.kind, c.kind) << c.name;
    if (c.kind == Kind::kOther) continue;
    EXPECT_EQ(name.title_set, c.title_set) << c.name;
    EXPECT_EQ(name.part, c.part) << c.name;
  }
  EXPECT_EQ(DvdPartName(1, 2), "VTS_01_2.VOB");
  EXPECT_EQ(DvdPartName(42, 9), "VTS_42_9.VOB");
}

// A file of a list, written "<folder>|<name>" ("|" alone: no DVD's name).
ListedFile File(std::string_view text) {
  const std::size_t bar = text.find('|');
  return {text.substr(0, bar), DvdNameOf(text.substr(bar + 1))};
}

// The roles, written one a file: "alone", "title 0 1 2" (the indexes of
// its parts), "joined", "after a gap, 2 missing".
std::vector<std::string> RolesOf(const std::vector<const char*>& list) {
  std::vector<ListedFile> files;
  for (const char* text : list) files.push_back(File(text));
  std::vector<std::string> roles;
  for (const TitleSetRole& role : TitleSetRoles(files)) {
    switch (role.role) {
      case Role::kAlone:
        roles.push_back("alone");
        break;
      case Role::kJoined:
        roles.push_back("joined");
        break;
      case Role::kAfterGap:
        roles.push_back("after a gap, " + std::to_string(role.missing_part) + " missing");
        break;
      case Role::kTitle: {
        std::string title = "title";
        for (const std::size_t part : role.parts) title += " " + std::to_string(part);
        roles.push_back(title);
        break;
      }
    }
  }
  return roles;
}

TEST(TitleSetRoles, ThePartsOfASetFromOneOnAreOneTitleWhereTheFirstOfThemStands) {
  using Roles = std::vector<std::string>;
  struct Case {
    const char* why;
    std::vector<const char*> files;
    Roles roles;
  } cases[] = {
      {"a title of three parts, a title of one, other files",
       {"/d/|a.mkv", "/d/|VTS_01_1.VOB", "/d/|VTS_01_2.VOB", "/d/|VTS_01_3.VOB",
        "/d/|VTS_02_1.VOB"},
       {"alone", "title 1 2 3", "joined", "joined", "alone"}},
      {"given in reverse: at the first given, in number order",
       {"/d/|VTS_01_3.VOB", "/d/|VTS_01_2.VOB", "/d/|VTS_01_1.VOB"},
       {"title 2 1 0", "joined", "joined"}},
      {"a gap: the parts after it are videos of their own",
       {"/d/|VTS_03_1.VOB", "/d/|VTS_03_3.VOB", "/d/|VTS_03_4.VOB"},
       {"alone", "after a gap, 2 missing", "after a gap, 2 missing"}},
      {"a gap after two parts",
       {"/d/|VTS_03_1.VOB", "/d/|VTS_03_2.VOB", "/d/|VTS_03_4.VOB"},
       {"title 0 1", "joined", "after a gap, 3 missing"}},
      {"no part 1: each its own, nothing unusual",
       {"/d/|VTS_01_2.VOB", "/d/|VTS_01_3.VOB"},
       {"alone", "alone"}},
      {"the same set number in two folders is two titles",
       {"/d/|VTS_01_1.VOB", "/e/|VTS_01_1.VOB", "/d/|VTS_01_2.VOB", "/e/|VTS_01_2.VOB"},
       {"title 0 2", "title 1 3", "joined", "joined"}},
      {"a part met twice: the second is left for its identity to tell",
       {"/d/|VTS_01_1.VOB", "/d/|VTS_01_2.VOB", "/d/|vts_01_1.vob"},
       {"title 0 1", "joined", "alone"}},
      {"nine parts",
       {"/d/|VTS_05_1.VOB", "/d/|VTS_05_2.VOB", "/d/|VTS_05_3.VOB", "/d/|VTS_05_4.VOB",
        "/d/|VTS_05_5.VOB", "/d/|VTS_05_6.VOB", "/d/|VTS_05_7.VOB", "/d/|VTS_05_8.VOB",
        "/d/|VTS_05_9.VOB"},
       {"title 0 1 2 3 4 5 6 7 8", "joined", "joined", "joined", "joined", "joined", "joined",
        "joined", "joined"}},
      {"menus and files not to be joined stay alone",
       {"/d/|VTS_01_0.VOB", "/d/|", "/d/|VTS_01_1.VOB"},
       {"alone", "alone", "alone"}},
  };
  for (const Case& c : cases) EXPECT_EQ(RolesOf(c.files), c.roles) << c.why;
}

}  // namespace

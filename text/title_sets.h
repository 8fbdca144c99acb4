#pragma once

// The files of a DVD's VIDEO_TS folder. VIDEO_TS.VOB is the disc's menu and
// VTS_nn_0.VOB the menu of title set nn; VTS_nn_1.VOB, VTS_nn_2.VOB, ...
// are the parts of its title, one film cut into files of at most a GiB,
// which are one video. Only the file's own name counts, ASCII case
// ignored: rips are often copied into a folder named after the film.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct DvdName {
  enum class Kind {
    kOther,  // no DVD's file name: an ordinary video
    kMenu,
    kPart,
  };
  Kind kind = Kind::kOther;
  int title_set = 0;  // 1-99; 0 for the disc's menu
  int part = 0;       // 1-9 for a part
};

// What file_name (the last component of a path, whole) is on a DVD:
// "VIDEO_TS.VOB" and "VTS_01_0.VOB" a menu, "vts_01_3.vob" part 3 of title
// set 1; "VTS_1_1.VOB", "VTS_00_1.VOB" or "VTS_01_10.VOB" none.
DvdName DvdNameOf(std::string_view file_name);

// The name of a part as a DVD spells it: "VTS_01_2.VOB".
std::string DvdPartName(int title_set, int part);

// A file among the videos of one list (a folder's, or a start's
// arguments), for the grouping.
struct ListedFile {
  std::string_view folder;  // its path up to its last separator, as given
  DvdName name;             // kOther where its parts are not to be joined
};

// How a file of the list is taken once title sets are one video.
struct TitleSetRole {
  enum class Role {
    kAlone,     // a video of its own, as any other file
    kTitle,     // a title of several parts, taken here
    kJoined,    // a part of a title taken where the title stands: nothing here
    kAfterGap,  // a video of its own, since a part before it is missing
  };
  Role role = Role::kAlone;
  // kTitle: the list's indexes of its parts, part 1 first.
  std::vector<std::size_t> parts{};
  // kAfterGap: the first part missing before it.
  int missing_part = 0;
};

// The role of each file of files, in their order. The parts of one title
// set (same folder, same set) are one title where part 1 and at least part
// 2 are there: parts 1, 2, ... up to the first number missing, standing at
// the first of them in the list. The parts after a gap are videos of their
// own (a gap means a damaged copy, and joining across it would make a film
// with a jump); so are the parts of a set without its part 1, and a part
// met a second time (processed once by its identity).
std::vector<TitleSetRole> TitleSetRoles(const std::vector<ListedFile>& files);

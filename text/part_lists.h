#pragma once

// The placeholders for the parts of one video in a tool's parameters. A DVD
// title is one video of several files, and its indexer is to get them all:
//
//   %1  the video; of a title, its first part
//   %*  every part, in order, a blank between them
//   %,  every part, in order, a comma between them
//
// What is repeated for each part is the unit that holds the placeholder:
// the quoted section around it, from its opening quote to its closing one
// (or the end), else the placeholder alone. In each copy every %* and %,
// stands for that copy's part, and %1 for the first part; between the copies
// stands the separator of the unit's first list placeholder. With the parts
// a, b, c:
//
//   -i "%*" -o "%1"     -i "a" "b" "c" -o "a"
//   -i "%,"             -i "a","b","c"
//   -IF=[%,]            -IF=[a,b,c]
//   "pre %* post"       "pre a post" "pre b post" "pre c post"
//
// For a video of one part, %* and %, are %1: one line serves a lone file and
// a title. Placeholders are found as "%1" is (left to right, never in what
// was filled, a "%" after a lead byte being none, up to the first NUL), so
// "%%*" is "%" and the list.

#include <string>
#include <string_view>
#include <vector>

#include "text/text_rules.h"

// Whether pattern holds %* or %,.
bool NamesPartList(std::string_view pattern, const LeadBytes& lead = LeadBytes());

// pattern with every %* and %, made %1: what they mean for one part.
std::string WithListsAsFirstPart(std::string_view pattern, const LeadBytes& lead = LeadBytes());

// pattern for part_count parts: each unit that holds a list placeholder
// repeated, in a form that only FillParts reads. Its placeholders are
// bytes that no separator, quote or bracket is, so that a pattern split
// into words (text/command_line.h) leaves each whole within its word.
std::string PartsPattern(std::string_view pattern, std::size_t part_count,
                         const LeadBytes& lead = LeadBytes());

// text, a PartsPattern or a word split from one, with the parts filled in.
std::string FillParts(std::string_view text, const std::vector<std::string>& parts,
                      const LeadBytes& lead = LeadBytes());

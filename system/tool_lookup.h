#pragma once

#include <optional>
#include <string>

#include "text/text_rules.h"

// Where a program that is to be started is looked for, so that the file
// that was found is the file that runs.
//
// A name with a separator is a path: a full one as it stands, a relative
// one inside directory (where the program will run). A bare name is looked
// for in directory, then where the system registers programs (a full path
// only), then in the folders of the search path in order (an empty one is
// skipped; a relative one is made full against the current directory where
// syntax lets it count, and skipped elsewhere); never in the current
// directory by itself. A file at the path or in directory is the program meant,
// whether or not it can be started; on the search path only one that can
// is. nullopt when there is none.
std::optional<std::string> FindProgram(const std::string& name, const std::string& directory,
                                       const PathSyntax& syntax);

// As FindProgram for a bare name that does not lie beside the program: the
// registered program or the search path only.
std::optional<std::string> FindOnSearchPath(const std::string& name, const PathSyntax& syntax);

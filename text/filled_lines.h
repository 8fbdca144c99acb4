#pragma once

#include <string>
#include <string_view>

#include "text/bytes_sink.h"
#include "text/line_list.h"

// Hands put the bytes of LineList(FillPlaceholder(lines.JoinedText(), value,
// lead)).JoinedText() in blocks, never holding more than a block and a line
// of them: a script is written as it is filled. False as soon as put
// returns false. The lines are those of a split text (none holds a CR, an
// LF or a NUL).
bool PutFilledLines(const LineList& lines, std::string_view value, const LeadBytes& lead,
                    const BytesSink& put);

// All the bytes PutFilledLines hands over, in one text.
std::string FilledLinesText(const LineList& lines, std::string_view value,
                            const LeadBytes& lead = LeadBytes());

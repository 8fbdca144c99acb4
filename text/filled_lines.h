#pragma once

#include <string>
#include <string_view>

#include "text/bytes_sink.h"
#include "text/line_list.h"
#include "text/line_splitter.h"

// Hands put the bytes of LineList(FillPlaceholder(joined, value, lead))
// .JoinedText(), where joined is every line of lines followed by CR LF, in
// blocks, never holding more than a block and a line of them: a script is
// written as it is filled. False as soon as put returns false or lines
// stops early. The lines are those of a split text (none holds a CR, an LF
// or a NUL).
bool PutFilledLines(const LineSource& lines, std::string_view value, const LeadBytes& lead,
                    const BytesSink& put);

// All the bytes PutFilledLines hands over, in one text.
std::string FilledLinesText(const LineSource& lines, std::string_view value,
                            const LeadBytes& lead = LeadBytes());

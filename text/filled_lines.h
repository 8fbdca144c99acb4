#pragma once

#include <string>
#include <string_view>

#include "text/bytes_sink.h"
#include "text/lead_bytes.h"
#include "text/line_splitter.h"

// Hands put the bytes of LineList(FillPlaceholder(joined, value, lead))
// .JoinedText(), where joined is the text that source hands over: whole
// lines, each followed by CR LF and none holding a NUL (a JoinedText), in
// pieces cut anywhere. The bytes go out in blocks, never more than a block
// and a line of them held: a script is written as it is filled. False as
// soon as put returns false or source stops early.
bool PutFilledText(const BytesSource& joined, std::string_view value, const LeadBytes& lead,
                   const BytesSink& put);

// All the bytes PutFilledText hands over, in one text.
std::string FilledText(const BytesSource& joined, std::string_view value,
                       const LeadBytes& lead = LeadBytes());

// The lines of lines, each followed by CR LF, handed over in blocks.
BytesSource JoinedLines(LineSource lines);

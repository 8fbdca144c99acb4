#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "text/bytes_sink.h"
#include "text/lead_bytes.h"

// Hands put a script made from a template's text: its lines (split as
// ForEachLine splits them), except those numbered in left_out, each with
// every "%1" replaced by value and followed by CR LF. The bytes go out in
// blocks of about a MiB, so a script is written as it is filled and never
// held whole. value is a path: it holds no line break and no NUL, so the
// filled lines are the lines of the filled text. False as soon as put
// returns false.
bool PutFilledLines(std::string_view text, const std::vector<std::size_t>& left_out,
                    std::string_view value, const LeadBytes& lead, const BytesSink& put);

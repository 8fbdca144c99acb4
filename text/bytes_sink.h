#pragma once

#include <functional>
#include <string_view>

// Receives the bytes of one output in order, piece by piece; false when
// they could not be taken (a failed write), which stops the output.
using BytesSink = std::function<bool(std::string_view)>;

// Produces the bytes of one output by handing them to a sink in order;
// false when it stopped early (the sink refused a piece).
using BytesSource = std::function<bool(const BytesSink&)>;

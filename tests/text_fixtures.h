#pragma once

// Text rules the tests (and benchmarks) use in place of a real system's.

#include <string>
#include <vector>

#include "text/bytes_sink.h"
#include "text/lead_bytes.h"
#include "text/line_list.h"
#include "text/line_splitter.h"
#include "text/text_ops.h"
#include "text/text_rules.h"

// Windows path rules with ASCII case folding: what the program sees on a
// Western Windows system.
inline TextRules WindowsLikeRules() {
  TextRules rules;
  rules.paths = kWindowsPaths;
  rules.equals_ignoring_case = EqualsIgnoringAsciiCase;
  return rules;
}

// The lead bytes of Windows code page 932 (Shift JIS).
inline LeadBytes ShiftJisLeadBytes() {
  LeadBytes lead;
  lead.AddRange(0x81, 0x9F);
  lead.AddRange(0xE0, 0xFC);
  return lead;
}

// The fields of a record whose every field is ended by a NUL byte, as the
// stand-in tools write their arguments.
inline std::vector<std::string> SplitAtNul(const std::string& bytes) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
    fields.push_back(bytes.substr(start, end - start));
  return fields;
}

// text handed over in pieces of size bytes, as a file is read. text must
// outlive the source.
inline BytesSource InPieces(const std::string& text, std::size_t size) {
  return [&text, size](const BytesSink& put) {
    for (std::size_t at = 0; at < text.size(); at += size)
      if (!put(std::string_view(text).substr(at, size))) return false;
    return true;
  };
}

// The lines of list, in order. list must outlive the source.
inline LineSource EachLineOf(const LineList& list) {
  return [&list](const LineSink& sink) {
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (!sink(list.LineView(i))) return false;
    return true;
  };
}

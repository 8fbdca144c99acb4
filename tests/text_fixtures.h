#pragma once

// Text rules the tests (and benchmarks) use in place of a real system's.

#include <string>
#include <vector>

#include "text/line_list.h"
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

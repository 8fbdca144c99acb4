#pragma once

// The bytes of a script: a template's lines with "%1" filled in as they go
// out, block by block, so that a script is written as it is filled and
// never held whole.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_rules.h"

// Receives the bytes of one output in order, piece by piece; false when
// they could not be taken (a failed write), which stops the output.
using BytesSink = std::function<bool(std::string_view)>;

// Produces the bytes of one output by handing them to a sink in order;
// false when it stopped early (the sink refused a piece).
using BytesSource = std::function<bool(const BytesSink&)>;

// A script's lines with "%1" still in them, held as the text they were read
// from (shared by every copy), so that every script of one start comes from
// the same text whatever happens to a template file meanwhile.
class ScriptTemplate {
 public:
  ScriptTemplate() = default;
  // text: a template's text, split into lines at CR, LF or CR LF up to its
  // first NUL (as ForEachLine splits it); the lines numbered in left_out
  // (the directive lines) are no part of the script.
  explicit ScriptTemplate(std::string text, std::vector<std::size_t> left_out = {})
      : text_(std::make_shared<const std::string>(std::move(text))),
        left_out_(std::move(left_out)) {}

  // Hands put the script for value: the lines, every "%1" replaced by
  // value, each followed by CR LF, in blocks of about a MiB. value is a
  // path: it holds no line break and no NUL, so the filled lines are the
  // lines of the filled text. False as soon as put returns false.
  bool PutFilled(std::string_view value, const LeadBytes& lead, const BytesSink& put) const;

  // The longest text that follows a "%1" in the lines, up to the first
  // quote, byte of stops (the path separators) or the line's end: what a
  // file named after the video adds to its name, ".ffindex" for
  // cachefile="%1.ffindex". Every line counts, a commented one too: the
  // user may make it active.
  std::string LongestNameSuffix(const LeadBytes& lead, std::string_view stops) const;

 private:
  std::shared_ptr<const std::string> text_;
  std::vector<std::size_t> left_out_;
};

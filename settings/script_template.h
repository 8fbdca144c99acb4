#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/bytes_sink.h"
#include "text/lead_bytes.h"

// A script's lines with "%1" still in them, held as the text they were read
// from (shared by every copy), so that every script of one start comes from
// the same text whatever happens to a template file meanwhile.
class ScriptTemplate {
 public:
  ScriptTemplate() = default;
  // text: a template's text, split into lines at CR, LF or CR LF up to its
  // first NUL; the lines numbered in left_out (the directive lines) are no
  // part of the script.
  explicit ScriptTemplate(std::string text, std::vector<std::size_t> left_out = {})
      : text_(std::make_shared<const std::string>(std::move(text))),
        left_out_(std::move(left_out)) {}

  // Hands put the script for value: the lines, "%1" replaced by value, each
  // followed by CR LF. False when put returned false.
  bool PutFilled(std::string_view value, const LeadBytes& lead, const BytesSink& put) const;

 private:
  std::shared_ptr<const std::string> text_;
  std::vector<std::size_t> left_out_;
};

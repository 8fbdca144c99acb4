#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/bytes_sink.h"
#include "text/lead_bytes.h"

// A script's lines with "%1" still in them, held as the text they were
// read from, so that every video's script of one start comes from the same
// text whatever happens to a template file meanwhile. "%1" is filled only
// as a script is written, so a large one is never held twice.
class ScriptTemplate {
 public:
  ScriptTemplate() = default;

  // text: whole lines, each followed by CR LF, all of them in the script.
  static ScriptTemplate OfJoinedText(std::string text);

  // text: a template file's text up to its first NUL, which owner keeps,
  // split into lines at CR, LF or CR LF; the line numbered skipped (the
  // directive) is left out. joined_as_is: the text is already its lines
  // each followed by CR LF, so its bytes are handed on as they are, those of
  // the skipped line (at skipped_begin, skipped_size bytes with its break)
  // cut out.
  static ScriptTemplate OfFileText(std::shared_ptr<const void> owner, std::string_view text,
                                   std::optional<std::size_t> skipped, bool joined_as_is,
                                   std::size_t skipped_begin, std::size_t skipped_size);

  // Hands put the script for value: the lines, "%1" replaced by value, each
  // followed by CR LF. False when put returned false.
  bool PutFilled(std::string_view value, const LeadBytes& lead, const BytesSink& put) const;

  // All of PutFilled's bytes in one text.
  std::string Filled(std::string_view value, const LeadBytes& lead = LeadBytes()) const;

 private:
  std::shared_ptr<const void> owner_;  // keeps text_
  std::string_view text_;
  std::optional<std::size_t> skipped_;
  bool joined_as_is_ = true;
  std::size_t cut_begin_ = 0;
  std::size_t cut_end_ = 0;
};

/*
 * Turns a template's text into a finished script by streaming it through PutFilledText, which
 * fills in the value on the way to the caller's sink. Text already in joined form goes out as raw
 * bytes around one cut; other text is split into lines, loses the skipped one and is joined again.
 */
#include "settings/script_template.h"

#include <algorithm>

#include "text/filled_lines.h"
#include "text/line_splitter.h"

namespace {

// The bytes are handed on in pieces of this size, so that the script is
// filled and written a block at a time, never held whole beside the text.
constexpr std::size_t kPieceSize = std::size_t{256} * 1024;

// Stops at the first piece refused; 600 KiB go out as 256, 256 and 88, and empty bytes succeed
// without a call.
bool InPieces(std::string_view bytes, const BytesSink& piece) {
  for (std::size_t at = 0; at < bytes.size(); at += kPieceSize)
    if (!piece(bytes.substr(at, kPieceSize))) return false;
  return true;
}

}  // namespace

// The view is taken from the shared string, not from the parameter, so it stays valid in copies of
// the template.
ScriptTemplate ScriptTemplate::OfJoinedText(std::string text) {
  ScriptTemplate script;
  const auto owned = std::make_shared<const std::string>(std::move(text));
  script.text_ = *owned;
  script.owner_ = owned;
  return script;
}

ScriptTemplate ScriptTemplate::OfFileText(std::shared_ptr<const void> owner, std::string_view text,
                                          std::optional<std::size_t> skipped, bool joined_as_is,
                                          std::size_t skipped_begin, std::size_t skipped_size) {
  ScriptTemplate script;
  script.owner_ = std::move(owner);
  script.text_ = text;
  script.skipped_ = skipped;
  script.joined_as_is_ = joined_as_is;
  if (joined_as_is && skipped) {
    script.cut_begin_ = skipped_begin;
    script.cut_end_ = skipped_begin + skipped_size;
  }
  return script;
}

bool ScriptTemplate::PutFilled(std::string_view value, const LeadBytes& lead,
                               const BytesSink& put) const {
  const std::string_view text = text_;
  if (joined_as_is_) {
    // The text's own bytes are the joined lines: no splitting, no joining.
    const std::size_t cut_begin = cut_begin_, cut_end = cut_end_;
    // With a cut from 40 to 50 in 100 bytes, bytes 0 to 39 and 50 to 99 go out. Without a cut both
    // ends are 0 and the second part is the whole text. The min keeps substr from throwing when
    // the cut ends past the text.
    const BytesSource joined = [text, cut_begin, cut_end](const BytesSink& piece) {
      return InPieces(text.substr(0, cut_begin), piece) &&
             InPieces(text.substr(std::min(cut_end, text.size())), piece);
    };
    return PutFilledText(joined, value, lead, put);
  }
  const std::optional<std::size_t> skipped = skipped_;
  // The counter starts at 0 on each run of the source. An empty skipped equals no index, so every
  // line is then passed on.
  const LineSource lines = [text, skipped](const LineSink& each_line) {
    std::size_t i = 0;
    LineSplitter split([&](std::string_view line) { return i++ == skipped || each_line(line); });
    return split.Put(text, /*last=*/true);
  };
  return PutFilledText(JoinedLines(lines), value, lead, put);
}

std::string ScriptTemplate::Filled(std::string_view value, const LeadBytes& lead) const {
  std::string script;
  PutFilled(value, lead, [&script](std::string_view piece) {
    script += piece;
    return true;
  });
  return script;
}

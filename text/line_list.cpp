#include "text/line_list.h"

#include <cstring>

#include "text/line_splitter.h"

namespace {

// How often byte occurs in text; memchr reads many bytes at a time.
std::size_t CountOf(std::string_view text, char byte) {
  std::size_t count = 0;
  const char* const end = text.data() + text.size();
  for (const char* at = text.data(); at < end; ++count) {
    const void* found = std::memchr(at, byte, static_cast<std::size_t>(end - at));
    if (!found) break;
    at = static_cast<const char*>(found) + 1;
  }
  return count;
}

}  // namespace

void LineList::Append(std::string line) {
  added_.push_back(std::make_shared<const std::string>(std::move(line)));
  lines_.push_back(*added_.back());
}

void LineList::Clear() {
  lines_.clear();
  added_.clear();
  text_.reset();
}

void LineList::SetLine(std::size_t i, std::string text) {
  added_.push_back(std::make_shared<const std::string>(std::move(text)));
  lines_[i] = *added_.back();
}

void LineList::Delete(std::size_t i) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
}

std::string LineList::JoinedText() const {
  std::size_t size = 0;
  for (std::string_view line : lines_) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (std::string_view line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void LineList::SetText(std::string_view text) {
  // The copy is made before the old text goes: text may be a view into it.
  TakeText(std::string(text.substr(0, text.find('\0'))));
}

void LineList::TakeText(std::string owned) {
  const std::size_t nul = owned.find('\0');
  if (nul != std::string::npos) owned.resize(nul);
  Clear();
  text_ = std::make_shared<const std::string>(std::move(owned));
  const std::string_view text = *text_;
  // The views are allocated once: every LF (or, in a text without one,
  // every CR) ends a line of its own, so their count is at most the number
  // of lines, and is exact for the usual LF or CR LF texts.
  std::size_t breaks = CountOf(text, '\n');
  if (breaks == 0) breaks = CountOf(text, '\r');
  lines_.reserve(breaks + 1);
  LineSplitter([this](std::string_view line) {
    lines_.push_back(line);
    return true;
  }).Put(text, /*last=*/true);
}

bool NameOfLine(std::string_view line, std::string_view& name) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  name = line.substr(0, eq);
  return true;
}

int LineList::FindText(std::string_view wanted, const CaseInsensitiveEquals& equals) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (equals(lines_[i], wanted)) return static_cast<int>(i);
  return -1;
}

int LineList::FindName(std::string_view wanted, const CaseInsensitiveEquals& equals) const {
  std::string_view name;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (NameOfLine(lines_[i], name) && equals(name, wanted)) return static_cast<int>(i);
  return -1;
}

std::string LineList::ValueOf(std::size_t i) const {
  const std::string_view line = lines_[i];
  const std::size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(line.substr(eq + 1));
}

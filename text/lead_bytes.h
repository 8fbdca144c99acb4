#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The lead bytes of a double-byte ANSI code page. A byte that follows an
// unbroken run of lead bytes of odd length is the second half of a
// character and never counts as a separator, dot or "%". On a single-byte
// code page the set is empty and every search is a plain byte search.
class LeadBytes {
 public:
  LeadBytes() { table_.fill(false); }

  void AddRange(unsigned char first, unsigned char last) {
    for (unsigned b = first; b <= last; ++b) table_[b] = true;
    any_ = any_ || first <= last;
  }
  bool IsLead(char c) const { return table_[static_cast<unsigned char>(c)]; }
  bool empty() const { return !any_; }

  // Bytes taken by the character that starts at text[i]. Stepping through a
  // text with this from its start visits exactly the character starts, which
  // is the odd-run rule above computed in one linear pass.
  std::size_t CharLength(std::string_view text, std::size_t i) const {
    return (IsLead(text[i]) && i + 1 < text.size()) ? 2 : 1;
  }

 private:
  std::array<bool, 256> table_;
  bool any_ = false;
};

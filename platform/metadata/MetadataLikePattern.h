#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// A LIKE pattern: '*' matches any run of characters, '?' exactly one; everything else, the backslash
// included, is literal. Works on code points and never backtracks: the segments between stars are
// placed leftmost-first, so a match costs at most text length times pattern length.
class MetadataLikePattern {
  public:
    explicit MetadataLikePattern(std::string_view utf8Pattern);

    bool matches(std::string_view utf8Text) const;

  private:
    // The pattern split at each star: the first segment anchors the start, the last the end.
    std::vector<std::u32string> segments_;
    bool hasStar_ = false;
};

} // namespace tarnivo

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tarnivo {

// Walks a UTF-8 text character (grapheme cluster) by character from any boundary, without
// converting the text, so that callers resuming from an earlier position stay linear. ASCII text is
// walked without ICU, by asciiCharacterEnd's rule.
class CharacterWalk {
  public:
    explicit CharacterWalk(std::string_view text);
    ~CharacterWalk();
    CharacterWalk(const CharacterWalk&) = delete;
    CharacterWalk& operator=(const CharacterWalk&) = delete;

    std::string_view walked() const { return text; }
    // The byte index `count` characters after the boundary `from` (the end when the text is shorter).
    // With `lineBreaks`, adds the line breaks passed: a "\n" or a "\r\n" counts one.
    std::size_t advance(std::size_t from, std::int64_t count, std::int64_t* lineBreaks = nullptr);
    // Characters between two boundaries, from <= to.
    std::int64_t distance(std::size_t from, std::size_t to);

  private:
    struct State;
    std::size_t next(std::size_t at);
    std::string_view text;
    std::unique_ptr<State> state; // none for ASCII text
};

} // namespace tarnivo

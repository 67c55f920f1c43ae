#pragma once

#include <string>

namespace tarnivo {

// What the visual query editor shows for one command. The editor's widgets are built from it in ui/ code;
// commands with their own editor row return a subclass.
class CommandRowEditorView {
  public:
    virtual ~CommandRowEditorView() = default;
};

// The row every command gets unless it supplies its own: a vertical stack, leading-aligned with 4 points of
// spacing, holding one text line in the body font.
class DefaultCommandRowEditorView : public CommandRowEditorView {
  public:
    explicit DefaultCommandRowEditorView(std::string text) : text(std::move(text)) {}

    static constexpr double spacing = 4;
    const std::string text;
};

} // namespace tarnivo

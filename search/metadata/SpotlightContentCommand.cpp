/*
 * Keeps a command's text and the row that edits it in step: the row's field reads through
 * content() and writes through setContent(), which also tells the observers.
 */
#include "search/metadata/SpotlightContentCommand.h"

namespace tarnivo {

void SpotlightContentCommand::setContent(std::string content)
{
    content_.access([&](std::string& value) { value = std::move(content); });
    // Comes after the store and outside its lock, so an observer calling content() gets the new
    // text.
    observers.notify();
}

std::shared_ptr<CommandRowEditorView> SpotlightContentCommand::contentRow(const RowLayout& layout)
{
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::label(layout.label),
        BoundCommandRow::textField(
            "", layout.placeholder, layout.width, layout.minimumWidth, [this] { return content(); },
            [this](std::string text) { setContent(std::move(text)); }),
    });
}

std::optional<AvailableHelpFileNames> SpotlightContentCommand::helpFileName() const
{
    return AvailableHelpFileNames::spotlight;
}

} // namespace tarnivo

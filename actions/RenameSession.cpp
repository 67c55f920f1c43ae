/*
 * Walks through result rows one at a time. An index marks the current row; the name, its selected
 * part and the counter are computed from it, and a rename moves it on by one or, on failure, past
 * the end. Rows the constructor drops count nowhere afterwards.
 */
#include "actions/RenameSession.h"

#include "platform/fs/RenameItem.h"
#include "results/UINodeModel.h"

#include <filesystem>

namespace tarnivo {
namespace fs = std::filesystem;

RenameSession::RenameSession(std::vector<UINode::Ptr> rows_, std::shared_ptr<UINodeModel> model_)
    : model(std::move(model_))
{
    // A found item's or an archive member's path is the file holding it, which is not what is renamed.
    for (auto& row : rows_)
        if (!row->foundItem && !row->container)
            rows.push_back(std::move(row));
}

std::string RenameSession::currentName() const
{
    return finished() ? std::string{} : fs::path(rows[index]->fileURL).filename().string();
}

std::size_t RenameSession::editedPrefixLength() const
{
    const auto name = currentName();
    if (finished() || UINode::isDirectoryKind(rows[index]->kind()))
        return name.size();
    // The last dot decides: "archive.tar.gz" gives 11 and selects "archive.tar", while ".profile"
    // has its dot at 0 and gives all 8 bytes.
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name.size() : dot;
}

std::string RenameSession::windowTitle() const
{
    return "Rename \"" + currentName() + "\"";
}

std::string RenameSession::counter() const
{
    if (rows.size() < 2 || finished())
        return {};
    return std::to_string(index + 1) + " of " + std::to_string(rows.size());
}

std::optional<Error> RenameSession::rename(const std::string& newName)
{
    if (finished())
        return std::nullopt;
    // Held by its own pointer, because index no longer points at this row when the model swaps it.
    const auto old = rows[index];
    std::optional<Error> failure = checkNewFileName(newName);
    // Built even for a refused name, but used only when checkNewFileName reported nothing.
    const std::string newPath = (fs::path(old->fileURL).parent_path() / newName).string();
    if (!failure)
        failure = renameNoReplace(old->fileURL, newPath);
    if (failure) {
        stop();
        return failure;
    }
    ++index;
    if (model)
        model->substituteItems(old, std::make_shared<UINode>(newPath, old->parent.lock(), old,
                                                             old->environmentWindow, false,
                                                             std::vector<std::string>{}));
    return std::nullopt;
}

} // namespace tarnivo

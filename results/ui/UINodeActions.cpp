/*
 * Carries out commands on result rows by handing file paths to the desktop or putting them on the
 * clipboard. The functions keep no state and read what they need from the nodes they are given.
 * Only the information command passes a callback, through which a failure comes back and is shown
 * as an alert.
 */
#include "results/ui/UINodeActions.h"

#include "core/ui/Alert.h"
#include "platform/desktop/ui/Workspace.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include <filesystem>

namespace tarnivo::UINodeActions {

bool openAction(const UINode& node)
{
    if (node.foundItem && node.foundItem->type == FoundItem::Category::message)
        return false;
    Workspace::open(node.fileURL);
    return true;
}

void showInFinderAction(const UINode& node)
{
    Workspace::activateFileViewerSelecting({node.fileURL});
}

std::string openParentInFinderAction(const UINode& node)
{
    std::string folder = std::filesystem::path(node.fileURL).parent_path().string();
    Workspace::open(folder);
    return folder;
}

void getInfoAction(const UINode& node)
{
    // Copied into the callback, so the alert's text does not depend on the node still existing
    // when the error arrives.
    const std::string name = std::filesystem::path(node.fileURL).filename().string();
    Workspace::showItemProperties(node.fileURL, [name](const Workspace::FileManagerError& error) {
        // The bus's words are in the log; the user reads what failed and why.
        auto alert = Alert::alert(
            "The information of \u201c" + name + "\u201d can\u2019t be shown.", "OK", std::nullopt, std::nullopt,
            error.noFileManager ? "No file manager is installed that can show it."
                                : "The file manager did not show its information window.");
        alert->setIcon(QMessageBox::Critical);
        Alert::runModal(*alert);
    });
}

void copyPathOfMultipleItems(const std::vector<UINode::Ptr>& nodes, bool justNames)
{
    // Joining puts breaks only between rows: /a/b.txt and /a/c.txt with justNames give b.txt, a
    // newline, c.txt. An empty list sets an empty text.
    QStringList lines;
    for (const auto& node : nodes) {
        const std::filesystem::path path(node->fileURL);
        lines << QString::fromStdString(justNames ? path.filename().string() : path.string());
    }
    QApplication::clipboard()->setText(lines.join('\n'));
}

void copyURLsOfMultipleItems(const std::vector<UINode::Ptr>& nodes)
{
    QList<QUrl> urls;
    for (const auto& node : nodes)
        urls << QUrl::fromLocalFile(QString::fromStdString(node->fileURL));
    // The clipboard takes ownership of this object, so it is not deleted here.
    auto* data = new QMimeData;
    data->setUrls(urls);
    QApplication::clipboard()->setMimeData(data);
}

} // namespace tarnivo::UINodeActions

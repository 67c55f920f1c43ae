/*
 * Supplies the menu for result rows as a constant table, decides how each entry looks for the rows
 * at hand, and carries out actions on them. Validation and actions alike ask the environment's
 * targets callback afresh, so no selection is stored between calls. Moving to the trash queues its
 * work on a serial queue with copies of what it needs and posts its error to the main queue; the
 * other actions work within the call or hand over to a service callback. The destructor waits for
 * the trash queue.
 */
#include "actions/ResultActions.h"

#include "core/MainQueue.h"
#include "core/SerialQueue.h"
#include "core/StringUtils.h"
#include "platform/fs/Trash.h"
#include "protocol/ContainerBrowser.h"
#include "query/FavoriteFolders.h"
#include "results/UINodeModel.h"
#include "search/IgnoreItems.h"
#include "sidebar/RecentItems.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace tarnivo {
namespace fs = std::filesystem;

using Action = ResultActions::Action;

// The header only declares this type, which keeps SerialQueue out of it. The unique_ptr needs the
// full type, so the constructor and destructor are defined below this point.
struct ResultActions::TrashQueue {
    SerialQueue queue{"Trash"};
};

const std::vector<ResultActions::MenuItem>& ResultActions::selectionCommandsMenu()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid. An
    // empty pair of braces is an item without an action, which makes it a separator. The trailing
    // true puts an entry in the Copy submenu.
    static const std::vector<MenuItem> items{
        {Action::open, "Open", "Ctrl+O", tagNeedsTargetsInSelectionMenu},
        {Action::openInWindow, "Open in Window", "Ctrl+Shift+O", tagOpenInWindow},
        {Action::viewContents, "View Contents", "", tagViewContents},
        {Action::openWith, "Open With", "", tagNeedsTargetsInSelectionMenu},
        {},
        {Action::showInFileManager, "Show in File Manager", "Ctrl+R", tagNeedsTargetsInSelectionMenu},
        {Action::openContainingFolder, "Open Containing Folder in File Manager", "Ctrl+Shift+R",
         tagNeedsTargetsInSelectionMenu},
        {},
        {Action::getInfo, "Get Info", "Ctrl+I", tagFileInfo},
        {Action::showAdvancedInfo, "Show Advanced Info", "", tagNeedsTargetsInSelectionMenu},
        {Action::rename, "Rename...", "", tagFileInfo},
        {Action::preview, "Preview", "Space", 0},
        {},
        {Action::copyItem, "Copy Item", "", tagCopyItems},
        {Action::copySubmenu, "Copy", "", 0},
        {Action::copyName, "Name", "", 0, true},
        {Action::copyPath, "Path", "", 0, true},
        {Action::copyContents, "Contents", "", 0, true},
        {Action::copyContentsUsingOCR, "Contents Using OCR", "", 0, true},
        {},
        // Delete moves to the trash, as in the desktop's file managers; Shift+Delete deletes for good.
        {Action::moveToTrash, "Move To Trash", "Del", tagNeedsTargetsInSelectionMenu},
        {Action::deleteImmediately, "Delete Immediately", "Shift+Del", tagNeedsTargetsInSelectionMenu},
        {},
        {Action::addToFavorites, "Add “” to Favorites", "", 0},
        {},
        {Action::ignoreFolder, "Ignore “”", "", 0},
        {Action::ignoreExtension, "Ignore Extension “”", "", 0},
        {},
        // A submenu the window fills with what the desktop offers for sharing the first row.
        {Action::sharing, "Sharing", "", 0},
    };
    return items;
}

ResultActions::ResultActions(Environment environment)
    : environment(std::move(environment)), trashQueue(std::make_unique<TrashQueue>())
{
}

// Trash runs already queued are finished, not dropped. The wait covers the file moves, not the
// alert they post to the main queue.
ResultActions::~ResultActions()
{
    waitForTrash();
}

DefaultsStore& ResultActions::defaults() const
{
    return environment.defaults ? *environment.defaults : DefaultsStore::standard();
}

std::string ResultActions::shortened(const std::string& text, std::size_t limit)
{
    // The boundaries include both ends of the text, so there is one more of them than characters.
    // Cutting only at boundaries keeps an accented letter or an emoji whole.
    const auto bounds = graphemeBoundaries(text);
    const std::size_t count = bounds.size() - 1;
    if (count <= limit)
        return text;
    // Too short for "..." and a character on each side, so the text is simply cut after limit
    // characters.
    if (limit < 4)
        return text.substr(0, bounds[limit]);
    // With a limit of 64, k is 30, so a name of 70 characters becomes 30 + 3 + 30 = 63. The
    // division rounds down, which keeps the result within the limit.
    const std::size_t k = (limit - 3) / 2;
    return text.substr(0, bounds[k]) + "..." + text.substr(bounds[count - k]);
}

std::string ResultActions::fillPlaceholder(const std::string& title, const std::string& text)
{
    // "Ignore “”" with the text src becomes "Ignore “src”". A title without the empty pair of
    // quotes comes back unchanged.
    return simpleReplace(title, {{"“”", "“" + text + "”"}});
}

namespace {

// An extension as the ignore list keeps it: after the last full stop of the name, without the stop.
std::string extensionOf(const std::string& path)
{
    const std::string name = fs::path(path).filename().string();
    // "archive.tar.gz" gives "gz". A hidden name such as ".profile", a name without a dot and one
    // ending in a dot give an empty string, which callers take as no extension.
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string{} : name.substr(dot + 1);
}

bool isFavorite(const FavoriteFolders& favorites, const std::string& path)
{
    // "/home/a/" and "/home/a" compare equal. The size check keeps the root "/" from becoming
    // empty.
    const auto trimmed = [](std::string p) {
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        return p;
    };
    const auto paths = favorites.paths();
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return trimmed(p) == trimmed(path); });
}

} // namespace

ResultActions::ItemState ResultActions::validate(const MenuItem& item, const std::string& title,
                                                 bool inSelectionCommandsMenu) const
{
    // Asked once, so the checks below judge the same rows.
    const auto nodes = targets();
    const auto disabled = [&] { return ItemState{false, title}; };
    const auto enabled = [&](std::string shown) { return ItemState{true, std::move(shown)}; };
    // The items that name what they act on: hidden while there is no name to show (nothing to act on,
    // no extension, no folder), greyed with the name when it is ignored or a favourite already.
    const auto named = [&](bool canAct, const std::string& name) {
        // Starts from item.title, not the title on show: once a name has been filled in, the shown
        // title has no empty quotes left to fill.
        return ItemState{canAct, fillPlaceholder(item.title, name)};
    };
    const auto hidden = [&] { return ItemState{false, item.title, false}; };
    if (item.action == Action::ignoreFolder) {
        if (nodes.empty())
            return hidden();
        // Name and state follow the first target alone, while the action goes over each target.
        return named(!IgnoreItems(defaults()).contains(nodes[0]->fileURL),
                     shortened(fs::path(nodes[0]->fileURL).filename().string(), 64));
    }
    if (item.action == Action::ignoreExtension) {
        const std::string extension = nodes.empty() ? std::string{} : extensionOf(nodes[0]->fileURL);
        if (extension.empty())
            return hidden();
        return named(!IgnoreItems(defaults()).containsExtension(extension), extension);
    }
    if (item.action == Action::addToFavorites) {
        if (nodes.empty())
            return hidden();
        const std::string& path = nodes[0]->fileURL;
        struct stat st {};
        // stat follows links, so a link to a folder counts as a folder. A path that can't be read
        // hides the item, just as a plain file does.
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return hidden();
        return named(!isFavorite(FavoriteFolders(std::as_const(defaults())), path), fs::path(path).filename().string());
    }
    // Comes before the check for empty targets and needs none: without rows any_of is false. One
    // folder among several files is enough to enable the item.
    if (item.tag == tagOpenInWindow)
        return {std::any_of(nodes.begin(), nodes.end(),
                            [](const auto& node) { return node->kind() == UINode::Kind::folder; }),
                title};
    if (inSelectionCommandsMenu) {
        if (item.tag == tagAlwaysInSelectionMenu)
            return enabled(title);
        // An item with a name keeps the one it showed last.
        if (nodes.empty())
            return disabled();
    }
    // Without the callback the count is 0, so items that need displayed rows stay disabled.
    const std::size_t displayed = environment.displayedRowCount ? environment.displayedRowCount() : 0;
    if (item.tag == tagNeedsDisplayedRows && displayed == 0)
        return disabled();
    if (item.tag == tagNeedsTargets && nodes.empty())
        return disabled();
    // Exactly one row, and not one from inside a container, because canBrowse is asked about the
    // file at the row's path.
    if (item.tag == tagViewContents)
        return {nodes.size() == 1 && !nodes[0]->container && ContainerBrowsers::canBrowse(nodes[0]->fileURL), title};
    if (item.tag == tagStopSearch)
        return {environment.searchInProgress && environment.searchInProgress(), title};
    // Three targets give "Copy 3 Items"; one or none gives "Copy Item".
    if (item.tag == tagCopyItems)
        return enabled(nodes.size() < 2 ? "Copy Item" : "Copy " + std::to_string(nodes.size()) + " Items");
    return enabled(title);
}

void ResultActions::moveToTrash()
{
    std::vector<UINode::Ptr> nodes;
    // Filtered before queuing, so a selection of only found items or archive members starts no run
    // at all.
    for (const auto& node : targets())
        if (!node->foundItem && !node->container)
            nodes.push_back(node);
    if (nodes.empty())
        return;
    // Captures the rows and callbacks by value and not this object, so the run doesn't depend on
    // the selection staying as it was.
    trashQueue->queue.addOperation([nodes, model = environment.model, trash = environment.trash,
                                    showError = environment.showError] {
        std::optional<Error> firstFailure;
        std::vector<UINode::Ptr> gone;
        for (const auto& node : nodes) {
            std::optional<Error> failure;
            if (trash) {
                failure = trash(node->fileURL);
            } else if (auto moved = Trash::moveToTrash(node->fileURL); !moved) {
                failure = moved.error();
            }
            // Keeps the earliest failure and carries on. If the second and third of three files
            // fail, the second's error is shown, and the first's row still goes if its file did.
            if (failure && !firstFailure)
                firstFailure = failure;
            // Whatever the trash answered, a row stays exactly while its file does.
            struct stat st {};
            // lstat looks at the link itself, so a link whose target is missing still counts as
            // present and keeps its row.
            if (::lstat(node->fileURL.c_str(), &st) != 0)
                gone.push_back(node);
        }
        if (model && !gone.empty())
            model->removeNodes(std::move(gone));
        // The alert belongs to the main thread, so it is posted there with its own copies of the
        // callback and the error.
        if (firstFailure && showError)
            MainQueue::post([showError, failure = *firstFailure] { showError(failure); });
    });
}

void ResultActions::ignoreFolder()
{
    for (const auto& node : targets()) {
        IgnoreItems ignored(defaults());
        if (!ignored.contains(node->fileURL))
            ignored.add(node->fileURL);
    }
    if (environment.searchAgain)
        environment.searchAgain();
}

void ResultActions::ignoreExtension()
{
    for (const auto& node : targets()) {
        IgnoreItems ignored(defaults());
        const std::string extension = extensionOf(node->fileURL);
        // Rows without an extension are passed over, as an empty one names nothing to ignore.
        if (!extension.empty() && !ignored.containsExtension(extension))
            ignored.addFileExtension(extension);
    }
    if (environment.searchAgain)
        environment.searchAgain();
}

void ResultActions::addToFavorites()
{
    for (const auto& node : targets())
        FavoriteFolders(defaults()).add(node->fileURL);
}

void ResultActions::openInWindow()
{
    std::vector<std::string> folders;
    // Files in a mixed selection are skipped, and only folders handed to the service are listed
    // for the recent items.
    for (const auto& node : targets())
        if (node->kind() == UINode::Kind::folder && environment.services.openInWindow) {
            environment.services.openInWindow(node->fileURL);
            folders.push_back(node->fileURL);
        }
    opened(folders);
}

void ResultActions::opened(const std::vector<std::string>& paths)
{
    // An empty list records nothing, but the close callback runs either way.
    if (!paths.empty())
        RecentItems(defaults()).addPopularItem(paths, true);
    if (environment.closeWindowAfterOpening)
        environment.closeWindowAfterOpening();
}

void ResultActions::deleteImmediately()
{
    Deletor(environment.services.deletion).deleteUI(targets(), environment.model);
}

void ResultActions::rename()
{
    // Takes the rows once and moves them into the service, which then owns the list; without rows
    // or without a service nothing happens.
    if (auto nodes = targets(); !nodes.empty() && environment.services.rename)
        environment.services.rename(std::move(nodes), environment.model);
}

void ResultActions::copyContents(bool useOCR)
{
    if (const auto nodes = targets(); !nodes.empty() && environment.services.copyContents)
        environment.services.copyContents(nodes.front()->fileURL, useOCR);
}

void ResultActions::waitForTrash()
{
    trashQueue->queue.waitUntilAllOperationsAreFinished();
}

} // namespace tarnivo

/*
 * Browses folders and an archive in a query window and checks the listed rows and where the path
 * bar and the Return key lead. The fixture writes a small tree with a.txt and inner/b.txt and
 * opens a window that it waits to see. Tests then act by a dropped file, a clicked link, a key or
 * the browsing controller, and poll until rows or links match, because a listing arrives through
 * the event loop. Files and folders that would go to the desktop are caught by a replaced opener
 * that records their paths.
 */
#include "content/search/ArchiveBrowsers.h"
#include "content/search/ArchiveTempFiles.h"
#include "platform/desktop/ui/Workspace.h"
#include "results/ui/ResultsItemModel.h"
#include "results/ui/ResultsOutlineView.h"
#include "tests/content_search/ArchiveFixtures.h"
#include "tests/window_ui/WindowTestSupport.h"
#include "window/ui/PathBarView.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <filesystem>
#include <fstream>

namespace tarnivo {
namespace {

using test::WindowsTest;

struct BrowsingTest : WindowsTest {
    BrowsingTest()
    {
        std::filesystem::create_directories(tree / "inner");
        for (const char* name : {"a.txt", "inner/b.txt"})
            std::ofstream(tree / name) << "x";
        window = QueryWindowController::newQueryWindow(environment);
        runUntil([&] { return window->isVisible(); });
    }
    QueryWindowContent& content() const { return window->windowContent(); }
    // Gives the file names of the top-level rows in the order shown. A row without a node is left
    // out, so a half-filled list does not match and the caller polls on.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> names;
        const auto& items = content().resultsOutlineViewVC().itemModel();
        for (int row = 0; row < items.rowCount(); ++row)
            if (const auto node = items.sharedNode(items.index(row, 0)))
                names.push_back(std::filesystem::path(node->fileURL).filename().string());
        return names;
    }
    // A drop of the file at a point of the content, in its coordinates.
    void drop(const std::filesystem::path& file, QPoint at)
    {
        // The data can live on the stack because sendEvent returns only after the event is
        // handled.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        // As a drag brings it: it enters first, which makes the content the drop's target.
        QDragEnterEvent enter(at, Qt::LinkAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&content(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(at, Qt::LinkAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&content(), &event);
    }

    // Clicks the link of the path bar's folder, as the pointer does.
    void clickPathBar(const std::string& folder)
    {
        auto& bar = content().pathBar();
        const auto& links = bar.links();
        // Walks the text of the bar piece by piece, a fragment being a run of text with one
        // format, until a link to the wanted folder turns up.
        for (QTextBlock block = bar.document()->begin(); block.isValid(); block = block.next())
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                const QString href = fragment.fragment().charFormat().anchorHref();
                // A link holds an index into links(), not the folder itself, so a name that is no
                // valid text still leads to its exact bytes. Plain text has an empty address,
                // which would read as index 0; the test for an empty address below keeps it out.
                const auto index = QUrl(href).path().toULongLong();
                if (!href.isEmpty() && index < links.size() && links[index] == folder) {
                    emit bar.anchorClicked(QUrl(href));
                    return;
                }
            }
        ADD_FAILURE() << "no link to " << folder;
    }

    // Declared before tree, whose initializer reads its path.
    test::TempFolder folder;
    std::filesystem::path tree = folder.path / "tree";
    QueryWindowController* window = nullptr;
};

TEST_F(BrowsingTest, AFileDroppedOnTheResultsListsItsFolderAndThePathBarLeadsUp)
{
    auto* list = content().shownResultsView();
    // The drop takes a point in the content's coordinates, so the centre of the list is mapped
    // there first.
    drop(tree / "inner" / "b.txt", list->mapTo(&content(), list->rect().center()));
    runUntil([&] { return rows() == std::vector<std::string>{"b.txt"}; });
    // The dropped file is selected, and the bar shows where it lies; its folders are links.
    runUntil([&] {
        // The links run from the outer folders to the inner one, so the last is the folder that
        // holds the file. They may follow later than the rows, hence a wait of their own.
        const auto& links = content().pathBar().links();
        return !links.empty() && links.back() == (tree / "inner").string();
    });
    const auto selected = content().resultsOutlineViewVC().allSelectedNodes();
    // Stops the test here if nothing is selected, before the first element is read.
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->fileURL, (tree / "inner" / "b.txt").string());

    // With a folder text, a folder of the bar is listed in the window.
    content().queryTextFieldsVC().field()->setStringValue((tree / "inner").string() + "/", true);
    runUntil([&] { return rows() == std::vector<std::string>{"b.txt"}; });
    clickPathBar(tree.string());
    // The parent lists its own file and the subfolder, but not the b.txt inside it.
    runUntil([&] { return rows() == (std::vector<std::string>{"a.txt", "inner"}); });
    EXPECT_EQ(content().queryTextFieldsVC().field()->stringValue(), tree.string() + "/");
}

TEST_F(BrowsingTest, APathBarFolderWhoseNameIsNoUTF8LeadsToThatVeryFolder)
{
    // The byte E9 followed by a space is not valid UTF-8, and the name has a line break as well.
    // Turning it into a QString and back would not give the same bytes.
    const auto odd = tree / "caf\xe9 \nline";
    std::filesystem::create_directories(odd / "deeper");
    std::ofstream(odd / "deeper" / "x.txt") << "x";
    std::vector<std::string> opened;
    Workspace::setOpener([&](const std::filesystem::path& file) { opened.push_back(file.string()); });
    // Listed as a sidebar folder is, by its bytes: a drag's URLs and the query field hold text only.
    content().controller()->browsing().showFolderAsLiveDirectory((odd / "deeper").string(),
                                                                 (odd / "deeper" / "x.txt").string());
    runUntil([&] { return rows() == std::vector<std::string>{"x.txt"}; });
    runUntil([&] {
        const auto& links = content().pathBar().links();
        return !links.empty() && links.back() == (odd / "deeper").string();
    });
    // The text is no folder text: the file manager opens the folder, by its exact name.
    clickPathBar(odd.string());
    // Both paths are compared as byte strings, so a replaced or dropped character would show.
    EXPECT_EQ(opened, std::vector<std::string>{odd.string()});
    // The opener refers to the local list above, so it is removed before that list goes out of
    // scope.
    Workspace::setOpener(nullptr);
}

TEST_F(BrowsingTest, ReturnOnAFileMemberOfABrowsedArchiveOpensItsCopyTakenOutIntoAPrivateFolder)
{
    ArchiveBrowsers::registerAll();
    const auto archive = tree / "box.tar";
    // The archive is given one member, docs/hello.txt, but browsing shows one level at a time:
    // first docs, then hello.txt.
    std::ofstream(archive, std::ios::binary) << test::tarWith({{.name = "docs/hello.txt", .data = "hello"}});
    std::vector<std::string> opened;
    Workspace::setOpener([&](const std::filesystem::path& file) { opened.push_back(file.string()); });
    content().controller()->browsing().showContainer(archive.string());
    runUntil([&] { return rows() == std::vector<std::string>{"docs"}; });
    auto* list = content().resultsOutlineViewVC().resultsOutlineView();
    // Selects the first row anew for each key, because the list has other contents after a folder
    // is entered. The first Return goes into docs, the second opens the file.
    const auto press = [&](Qt::Key key, const QString& text) {
        list->setCurrentIndex(list->model()->index(0, 0));
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(list, &event);
    };
    press(Qt::Key_Return, "\r");
    runUntil([&] { return rows() == std::vector<std::string>{"hello.txt"}; });
    press(Qt::Key_Return, "\r");
    runUntil([&] { return !opened.empty(); });

    ASSERT_EQ(opened.size(), 1u);
    const std::filesystem::path copy = opened[0];
    EXPECT_EQ(copy.filename(), "hello.txt");
    // The copy lies two levels down: the directory for opened files, a folder for this copy, then
    // the file under its own name.
    EXPECT_EQ(copy.parent_path().parent_path(), *ArchiveTempFiles::openDirectory());
    // The mask keeps just the nine permission bits. They must equal owner_all, 0700, so group and
    // others have no access to the folder.
    EXPECT_EQ(std::filesystem::status(copy.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    std::ifstream in(copy);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello");
    // Opener and readers are static and would last beyond this test. The opener also refers to a
    // local list.
    Workspace::setOpener(nullptr);
    ContainerBrowsers::setReaders({});
}

} // namespace
} // namespace tarnivo

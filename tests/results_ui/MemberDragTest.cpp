/*
 * Drags rows out of the results list and checks what travels with them: the path of a file, or a
 * promise of an archive member that has been extracted by the time the drop reads its URLs. The
 * fixture installs archive readers of its own, whose extractor counts its runs and writes into the
 * test's folder. Its progress comes back through the list's delegate to Owner, which can close the
 * window or stop the activity from there. The event loop has to keep running during a drop, or
 * neither could end a slow extraction.
 */
#include "tests/results_ui/ListTestSupport.h"

#include "core/ActivityController.h"
#include "core/ActivityItem.h"
#include "protocol/ContainerBrowser.h"

#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <thread>

namespace tarnivo {
namespace {

// Archives ending in ".zip" are readable; members are written into the test's folder, "*.slow" ones
// after ten seconds unless the extraction is stopped first, which fails them.
struct MemberDragTest : test::ListFixture {
    MemberDragTest()
    {
        // The readers are shared by the whole process. The opener returns null because no test
        // here lists an archive: a member is named by its archive's path and its entry path alone.
        ContainerBrowsers::setReaders(
            {[](const std::string& path) { return path.ends_with(".zip"); },
             [](const std::string&) { return nullptr; },
             {},
             [this](const std::string& archive, const std::string& entryPath, ContainerExtractionFolder where,
                    const ContentProgress& progress) -> Result<std::string> {
                 ++extractions;
                 EXPECT_EQ(where, ContainerExtractionFolder::open);
                 progress.report(50);
                 if (entryPath.ends_with(".slow")) {
                     // Ten thousand waits of a millisecond give a stop ten seconds to arrive. If
                     // none does, the file is written after all, and the test that expects no URLs
                     // fails.
                     for (int waited = 0; waited < 10'000; ++waited) {
                         if (progress.isCancelled())
                             return Error{"Archive", 0, "cancelled"};
                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     }
                 }
                 // The count makes each run's file name its own, "out-1", then "out-2", so a
                 // second extraction would show up as a different URL.
                 const auto file = folder.path / ("out-" + std::to_string(extractions));
                 std::ofstream(file) << archive << ":" << entryPath;
                 return file.string();
             }});
        list->setDelegate(&owner);
    }
    // The extractor captures this and uses folder and extractions. This body runs before the
    // members and the base fixture are destroyed, so no reader is left pointing at them.
    ~MemberDragTest() override { ContainerBrowsers::setReaders({}); }

    // What the window was told of the extraction.
    struct Owner final : ResultsOutlineViewVCDelegate {
        void showQuickLookPanel() override {}
        void resultsDoubleClick() override {}
        void selectionDidChange() override {}
        void tabKeyPressedFromResultsTable() override {}
        void extractionStatus(const std::optional<std::string>& name, std::optional<float> percent) override
        {
            statuses.emplace_back(name, percent);
            // The first status carries a name without a percentage and does not trigger the hook;
            // the extractor's report of 50 does.
            if (percent && onProgress)
                onProgress();
        }
        std::optional<std::string> browseContainerURL() override { return browsed; }
        std::vector<std::pair<std::optional<std::string>, std::optional<float>>> statuses;
        std::optional<std::string> browsed;
        std::function<void()> onProgress;
    };
    static std::vector<std::shared_ptr<ActivityItem>> extractingItems()
    {
        std::vector<std::shared_ptr<ActivityItem>> found;
        for (const auto& item : ActivityController::shared()->items())
            if (item->activeVerb == "Extracting")
                found.push_back(item);
        return found;
    }

    // The item's name is "readme.txt" whatever its location, so a test can tell which of the two a
    // drag used. A container is passed for a row that comes from a listing of an open archive.
    UINode::Ptr found(FoundItem::Category category, const std::string& inFile, const std::string& location,
                      std::shared_ptr<const CurrentContainer> container = nullptr)
    {
        return std::make_shared<UINode>(FoundItem{category, "readme.txt", "", location}, std::vector<std::string>{},
                                        inFile, EnvironmentWindow{}, nullptr, std::move(container));
    }
    QList<QUrl> droppedURLs(const UINode::Ptr& node)
    {
        show({node});
        // The caller owns what mimeData returns. It is kept in a member so that a test can ask the
        // same drag for its URLs again; the next drop replaces it. A row that can't be dragged may
        // give null, which is read as no URLs.
        data.reset(list->itemModel().mimeData({list->itemModel().index(0, 1)}));
        return data ? data->urls() : QList<QUrl>{};
    }

    // Stops the extraction's Activity item once it is listed.
    void cancelActivity()
    {
        // Progress can be reported before the item is listed. Trying again from a timer, a
        // millisecond later, lets the event loop go on, which a waiting loop here would block.
        if (const auto items = extractingItems(); !items.empty())
            items.front()->cancel();
        else
            QTimer::singleShot(1, [this] { cancelActivity(); });
    }

    Owner owner;
    int extractions = 0;
    std::unique_ptr<QMimeData> data;
};

// An open archive that lists nothing: the drag needs the container's path, not its entries.
struct NoMembers final : ContainerBrowser {
    std::vector<ContainerFlatEntry> normalisedFlatEntries() const override { return {}; }
};

TEST_F(MemberDragTest, RowsDragTheirFileOrTheirMember)
{
    const auto browsing = std::make_shared<const CurrentContainer>("/x/b.zip", std::make_unique<NoMembers>());
    // A row gives one of three answers. The message gives nothing, the summary gives its document,
    // and a row inside a readable archive gives a member. The archive is found from the row's own
    // path ("/x/a.zip"), from its container ("/x/b.zip") or from the one the window browses
    // ("/x/c.zip"). "/x/d.rar" fails the readers' ".zip" test, so the archive itself is dragged as
    // a file.
    const struct {
        const char* what;
        UINode::Ptr node;
        std::optional<std::string> browsed;
        std::optional<std::string> file;    // dragged as this file
        std::optional<std::string> archive; // else as a member of this archive
    } cases[] = {
        {"file", file("plain"), {}, (folder.path / "plain").string(), {}},
        {"message", found(FoundItem::Category::message, "/x/m.mbox", "1"), {}, {}, {}},
        {"summary", found(FoundItem::Category::summary, "/x/doc.pdf", "1"), {}, "/x/doc.pdf", {}},
        {"found in a zip", found(FoundItem::Category::file, "/x/a.zip", "docs/readme.txt"), {}, {}, "/x/a.zip"},
        {"listed while browsing", found(FoundItem::Category::link, "/x/b.zip/docs", "docs/readme.txt", browsing),
         {}, {}, "/x/b.zip"},
        {"the window's archive", found(FoundItem::Category::file, "/x/c.zip/r", "r"), "/x/c.zip", {}, "/x/c.zip"},
        {"unreadable archive", found(FoundItem::Category::file, "/x/d.rar", "r"), {}, "/x/d.rar", {}},
    };
    for (const auto& c : cases) {
        // Set anew for each row, or the archive browsed in one case would still be open in the
        // next.
        owner.browsed = c.browsed;
        const auto row = list->pasteboardWriter(*c.node);
        // At most one of the two pointers is set, and neither when the row can't be dragged.
        const auto* path = row ? std::get_if<std::string>(&*row) : nullptr;
        const auto* promise = row ? std::get_if<ContentEntryPromise>(&*row) : nullptr;
        EXPECT_EQ(path ? std::optional<std::string>(*path) : std::nullopt, c.file) << c.what;
        EXPECT_EQ(promise ? std::optional<std::string>(promise->container) : std::nullopt, c.archive) << c.what;
        if (promise) {
            EXPECT_EQ(promise->entryPath, c.node->foundItem->location) << c.what;
            // The name comes from the found item, not from the entry path: the member "r" is
            // promised as "readme.txt" as well.
            EXPECT_EQ(promise->name, "readme.txt") << c.what;
        }
    }
}

TEST_F(MemberDragTest, ADropTakesTheMemberOutOnceAndReportsItsStatus)
{
    const auto urls = droppedURLs(found(FoundItem::Category::file, "/x/a.zip", "docs/readme.txt"));
    ASSERT_EQ(urls.size(), 1);
    std::ifstream written(urls[0].toLocalFile().toStdString());
    // The extractor writes its two arguments into the file, so the content proves that both the
    // archive and the entry path reached it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "/x/a.zip:docs/readme.txt");
    EXPECT_EQ(data->urls(), urls); // asked again: the same file, not taken out again
    EXPECT_EQ(extractions, 1);

    // The closing status may come after the drop has returned, so the test waits for the third one
    // and for the Activity item to go.
    runUntil([&] { return owner.statuses.size() == 3 && extractingItems().empty(); });
    using Status = std::pair<std::optional<std::string>, std::optional<float>>;
    // The last status has neither name nor percentage, which tells the window that the extraction
    // is over.
    EXPECT_EQ(owner.statuses, (std::vector<Status>{{"readme.txt", std::nullopt}, {"readme.txt", 50.f}, {}}));
}

TEST_F(MemberDragTest, ClosingTheWindowOrStoppingTheActivityEndsTheExtraction)
{
    const struct {
        const char* what;
        std::function<void()> stop;
        bool windowCloses;
    } cases[] = {
        {"close", [&] { window.close(); }, true},
        {"activity stop", [&] { cancelActivity(); }, false},
    };
    for (const auto& c : cases) {
        // The first case leaves the window closed, so it is shown again for the second.
        window.show();
        owner.onProgress = c.stop;
        EXPECT_TRUE(droppedURLs(found(FoundItem::Category::file, "/x/a.zip", "big.slow")).isEmpty()) << c.what;
        EXPECT_TRUE(window.isVisible()) << c.what; // a close waits for the extraction to end
        // The window has to end up hidden in the first case and still visible in the second, where
        // just the activity was stopped.
        runUntil([&] { return extractingItems().empty() && window.isVisible() != c.windowCloses; });
    }
}

} // namespace
} // namespace tarnivo

#include "core/Preferences.h"
#include "core/ui/QtMainQueue.h"
#include "results/ui/QtIconSource.h"
#include "results/ui/ResultsCollectionView.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "tests/results/ResultsTestSupport.h"

#include <QKeyEvent>

namespace tarnivo::test {
namespace {

struct GridFixture : WidgetsTest {
    GridFixture()
    {
        MainQueue::bind(std::make_shared<QtMainQueue>());
        Preferences::startup(std::nullopt, *defaults);
        QtIconSource::install(); // the placeholders
        grid = std::make_shared<ResultsCollectionVC>(model, *defaults);
        model->addDelegate(grid);
        grid->resize(600, 400);
        grid->show();
    }
    ~GridFixture() override
    {
        grid.reset();
        model->stop();
        MainQueue::unbind();
        UINodeIconCache::install(std::make_shared<CountingIconSource>());
    }
    UINode::Ptr rowWithThumbnail(const std::string& name, std::optional<QColor> colour)
    {
        auto node = row(result("/grid/" + name));
        if (colour) {
            QPixmap pixmap(256, 256);
            pixmap.fill(*colour);
            auto state = node->dynamic();
            state.displayPreview = std::make_shared<QtRowImage>(QIcon(pixmap));
            node->changed(state);
        }
        return node;
    }
    void show(std::vector<UINode::Ptr> rows)
    {
        const auto count = rows.size();
        model->showResults(std::move(rows), nullptr);
        runUntil([&] { return grid->model().displayedItems().size() == count; });
    }
    QColor pixel(const QImage& shot, double x, double y) const
    {
        return shot.pixelColor(static_cast<int>(x), static_cast<int>(y - grid->collectionView().visibleBounds().y));
    }

    // Cells of 128 points: four a row in the window.
    std::unique_ptr<DefaultsStore> defaults = memoryDefaults({{"iconSizeSlider", 128.0}});
    std::shared_ptr<UINodeModel> model = UINodeModel::create({defaults.get(), [] { return false; }});
    std::shared_ptr<ResultsCollectionVC> grid;
};

TEST_F(GridFixture, PaintsThumbnailsNamesAndTheSelectionWhereTheLayoutPutsThem)
{
    const auto red = rowWithThumbnail("red.png", QColor(Qt::red)), blue = rowWithThumbnail("blue.png", QColor(Qt::blue)),
               plain = rowWithThumbnail("plain.txt", std::nullopt);
    show({red, blue, plain});
    auto& view = grid->collectionView();
    const auto& items = grid->model().displayedItems();
    auto itemOf = [&](const UINode::Ptr& node) { return *ResultsCollectionModel::itemOf(node, items); };
    view.setSelection({itemOf(blue)});
    const QImage shot = view.viewport()->grab().toImage();
    const auto& layout = grid->model().layout;
    auto parts = [&](const UINode::Ptr& node) { return view.itemParts(*layout.frameOfItem(itemOf(node))); };
    const QColor background = pixel(shot, 1, layout.frameOfItem(0)->y + 1);

    // Cells follow each other at the icon size; each image is centred in its part.
    EXPECT_EQ(layout.frameOfItem(1)->x - layout.frameOfItem(0)->x, std::trunc(layout.cellWidth()));
    EXPECT_EQ(pixel(shot, parts(red).image.center().x(), parts(red).image.center().y()), QColor(Qt::red));
    EXPECT_EQ(pixel(shot, parts(blue).image.center().x(), parts(blue).image.center().y()), QColor(Qt::blue));
    // The placeholder: painted, and neither thumbnail.
    const QRectF plainImage = parts(plain).image;
    const QColor placeholder = pixel(shot, plainImage.center().x(), plainImage.center().y());
    EXPECT_NE(placeholder, QColor(Qt::red));
    EXPECT_NE(placeholder, QColor(Qt::blue));
    bool placeholderPainted = false;
    for (double y = plainImage.top(); y < plainImage.bottom(); y += 2)
        placeholderPainted |= pixel(shot, plainImage.center().x(), y) != background;
    EXPECT_TRUE(placeholderPainted);

    // Only the selected item has the highlight beside its (square) image and the pill behind its name.
    auto besideImage = [&](const UINode::Ptr& node) {
        const QRectF image = parts(node).image;
        const double side = std::min(image.width(), image.height());
        return pixel(shot, image.center().x() - side / 2 - 4, image.center().y());
    };
    EXPECT_EQ(besideImage(red), background);
    EXPECT_NE(besideImage(blue), background);
    auto ink = [&](const UINode::Ptr& node) {
        int count = 0;
        const QRectF name = parts(node).name;
        for (double y = name.top() + 1; y < name.bottom() - 1; ++y)
            for (double x = name.left(); x < name.right(); ++x)
                count += pixel(shot, x, y) != background;
        return count;
    };
    EXPECT_GT(ink(red), 0);
    EXPECT_GT(ink(blue), 3 * ink(red));
}

TEST_F(GridFixture, AHiddenGridReadsTheListWhenItIsShown)
{
    grid->hide();
    bool shown = false;
    model->showResults({row(result("/grid/a")), row(result("/grid/b"))}, [&] { shown = true; });
    runUntil([&] { return shown; });
    EXPECT_TRUE(grid->model().displayedItems().empty());
    grid->show();
    EXPECT_EQ(names(grid->model().displayedItems()), (std::vector<std::string>{"a", "b"}));
}

TEST_F(GridFixture, ALongInsertionIsLaidOutAfterItsLastPart)
{
    struct Watcher final : UINodeModelDelegate {
        explicit Watcher(const ResultsCollectionModel& grid) : grid(grid) {}
        void displayChanged(const DisplayChange& change) override
        {
            held.push_back(change.morePartsFollow);
            shown.push_back(grid.displayedItems().size());
        }
        void reloadNode(const UINode::Ptr&) override {}
        const ResultsCollectionModel& grid;
        std::vector<bool> held;
        std::vector<std::size_t> shown;
    };
    show({row(result("/grid/first"))});
    const auto watcher = std::make_shared<Watcher>(grid->model()); // told after the grid
    model->addDelegate(watcher);
    std::vector<UINode::Ptr> rows;
    const std::size_t total = 2 * UINodeModel::displayPartRows + 5;
    for (std::size_t i = 0; i < total; ++i)
        rows.push_back(row(result("/grid/r" + std::to_string(i))));
    model->addMoreNodes(std::move(rows));
    runUntil([&] { return model->displayItems().size() == total + 1; });
    ASSERT_EQ(watcher->held, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(watcher->shown, (std::vector<std::size_t>{1, 1, total + 1}));
}

TEST_F(GridFixture, TheSizeSliderSitsAtTheTopRightOfTheVisibleAreaOnceShown)
{
    // Sized while hidden, as a window's results area sizes the grid it does not show yet.
    QWidget area;
    ResultsCollectionVC hidden(model, *defaults, &area);
    hidden.resize(600, 400);
    area.resize(600, 400);
    area.show();
    const auto& view = hidden.collectionView();
    runUntil([&] { return view.viewport()->width() > 500; });
    const QRect slider = hidden.sizeSlider().geometry(), visible = view.viewport()->geometry();
    EXPECT_EQ(slider.x() + slider.width(), visible.x() + visible.width() - 6);
    EXPECT_EQ(slider.top(), visible.top() + 3);
}

TEST_F(GridFixture, SelectionKeysAndTheOnScreenReport)
{
    const auto a = rowWithThumbnail("a.png", std::nullopt), b = rowWithThumbnail("b.png", std::nullopt);
    show({a, b});
    auto& view = grid->collectionView();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&view, &down);
    EXPECT_EQ(grid->selectedItems(), std::vector<UINode::Ptr>{a});
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&view, &right);
    EXPECT_EQ(grid->selectedItems(), std::vector<UINode::Ptr>{b});

    // A reload with a new row in front keeps the same node selected.
    const auto c = rowWithThumbnail("0.png", std::nullopt);
    show({c, a, b});
    ASSERT_EQ(grid->selectedItems().size(), 1u);
    EXPECT_EQ(grid->selectedItems()[0], b);

    // The rows on screen reach the row model.
    runUntil([&] { return model->lastVisibleNodes.size() == 3; });
}

} // namespace
} // namespace tarnivo::test

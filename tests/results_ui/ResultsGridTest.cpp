/*
 * Drives the results grid through real mouse, key and paint events and compares it with the list
 * it shares rows with. The grid is built on the list's item model and selection model, so a
 * selection made in either view is the other's too. Rows enter through the row model, whose
 * changes reach the views by way of the main queue; show therefore waits until they are in. Layout
 * positions count from the top of the content, and the helpers turn them into viewport positions
 * before they click or read a pixel.
 */
#include "core/Preferences.h"
#include "core/ui/QtMainQueue.h"
#include "results/ui/QtIconSource.h"
#include "results/ui/ResultsCollectionView.h"
#include "results/ui/ResultsItemModel.h"
#include "results/ui/ResultsOutlineView.h"
#include "results/ui/ResultsOutlineViewVC.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "tests/results/ResultsTestSupport.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tarnivo::test {
namespace {

struct GridFixture : WidgetsTest {
    GridFixture()
    {
        MainQueue::bind(std::make_shared<QtMainQueue>());
        Preferences::startup(std::nullopt, *defaults);
        QtIconSource::install(); // the placeholders
        // The list comes first because the grid takes its item model and selection model from it.
        list = std::make_unique<ResultsOutlineViewVC>(nullptr, *defaults);
        list->setModel(model);
        grid = std::make_unique<ResultsCollectionVC>(list->itemModel(), list->selectionModel(), model,
                                                     *defaults);
        grid->resize(600, 400);
        grid->show();
    }
    ~GridFixture() override
    {
        // The reverse of the set-up: the grid uses the list's models and has to go before it. The
        // main queue stays bound until the row model has stopped.
        grid.reset();
        list.reset();
        model->stop();
        MainQueue::unbind();
        // The icon cache outlives the fixture, so another source takes the place of the one
        // installed above.
        UINodeIconCache::install(std::make_shared<CountingIconSource>());
    }
    UINode::Ptr rowWithThumbnail(const std::string& name, std::optional<QColor> colour)
    {
        auto node = row(result("/grid/" + name));
        // Without a colour the row keeps no preview and the grid falls back to the placeholder.
        // With one, the state is copied, changed and handed back, and the plain fill makes the
        // thumbnail recognisable by a single pixel.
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
        bool shown = false;
        model->showResults(std::move(rows), [&] { shown = true; });
        runUntil([&] { return shown; });
    }
    std::size_t itemOf(const UINode::Ptr& node) const
    {
        // The grid numbers its items as the list numbers its top rows. The node has to be among
        // the rows shown, since there is no item for another.
        return static_cast<std::size_t>(list->itemModel().indexOf(*node).row());
    }
    void click(const UINode::Ptr& node, Qt::KeyboardModifiers modifiers)
    {
        auto& view = grid->collectionView();
        // The frame is in content coordinates, so the scrolled distance is taken off to get a
        // point in the viewport.
        const QPointF at = view.itemParts(*grid->model().layout.frameOfItem(itemOf(node))).image.center() -
                           QPointF(0, view.visibleBounds().y);
        QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, modifiers);
        // A press without a release: the selections checked after a click are those the press
        // alone makes.
        QApplication::sendEvent(view.viewport(), &press);
    }
    QColor pixel(const QImage& shot, double x, double y) const
    {
        // The picture shows the visible part, so y loses the scrolled distance here as well.
        return shot.pixelColor(static_cast<int>(x), static_cast<int>(y - grid->collectionView().visibleBounds().y));
    }

    // Cells of 128 points: four a row in the window.
    std::unique_ptr<DefaultsStore> defaults = memoryDefaults({{"iconSizeSlider", 128.0}});
    std::shared_ptr<UINodeModel> model = UINodeModel::create({defaults.get(), [] { return false; }});
    std::unique_ptr<ResultsOutlineViewVC> list; // the rows' and their selection's owner
    std::unique_ptr<ResultsCollectionVC> grid;
};

TEST_F(GridFixture, PaintsThumbnailsNamesAndTheSelectionWhereTheLayoutPutsThem)
{
    const auto red = rowWithThumbnail("red.png", QColor(Qt::red)), blue = rowWithThumbnail("blue.png", QColor(Qt::blue)),
               plain = rowWithThumbnail("plain.txt", std::nullopt);
    show({red, blue, plain});
    auto& view = grid->collectionView();
    view.setSelection({itemOf(blue)});
    const QImage shot = view.viewport()->grab().toImage();
    const auto& layout = grid->model().layout;
    auto parts = [&](const UINode::Ptr& node) { return view.itemParts(*layout.frameOfItem(itemOf(node))); };
    // A point just inside the corner of the first cell stands for the unpainted background in the
    // comparisons below.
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
    // An icon may be transparent at its centre, so one painted point anywhere on the vertical
    // middle line is enough.
    bool placeholderPainted = false;
    for (double y = plainImage.top(); y < plainImage.bottom(); y += 2)
        placeholderPainted |= pixel(shot, plainImage.center().x(), y) != background;
    EXPECT_TRUE(placeholderPainted);

    // Only the selected item has the highlight beside its (square) image and the pill behind its name.
    auto besideImage = [&](const UINode::Ptr& node) {
        const QRectF image = parts(node).image;
        // The picture is a square centred in a part that may be wider than high. Half its side
        // left of the centre is its edge, and four points further lies the margin where the
        // highlight shows.
        const double side = std::min(image.width(), image.height());
        return pixel(shot, image.center().x() - side / 2 - 4, image.center().y());
    };
    EXPECT_EQ(besideImage(red), background);
    EXPECT_NE(besideImage(blue), background);
    auto ink = [&](const UINode::Ptr& node) {
        // Counts the points that differ from the background, leaving out the first and last line
        // of the name's part.
        int count = 0;
        const QRectF name = parts(node).name;
        for (double y = name.top() + 1; y < name.bottom() - 1; ++y)
            for (double x = name.left(); x < name.right(); ++x)
                count += pixel(shot, x, y) != background;
        return count;
    };
    EXPECT_GT(ink(red), 0);
    // Letters cover little of the area and the pill nearly fills it, so the selected name has to
    // count more than three times as much as an unselected one of similar length.
    EXPECT_GT(ink(blue), 3 * ink(red));
}

TEST_F(GridFixture, AHiddenGridReadsTheListWhenItIsShown)
{
    grid->hide();
    bool shown = false;
    model->showResults({row(result("/grid/a")), row(result("/grid/b"))}, [&] { shown = true; });
    runUntil([&] { return shown; });
    // The rows are already in the model, but a hidden grid does not lay them out.
    EXPECT_EQ(grid->model().layout.itemCount(), 0u);
    grid->show();
    EXPECT_EQ(grid->model().layout.itemCount(), 2u);
}

TEST_F(GridFixture, ALongInsertionIsLaidOutAfterItsLastPart)
{
    // Notes at each part of an insertion whether more follow and how many items the grid has laid
    // out by then.
    struct Watcher final : UINodeModelDelegate {
        explicit Watcher(const ResultsCollectionModel& grid) : grid(grid) {}
        void displayChanged(const DisplayChange& change) override
        {
            held.push_back(change.morePartsFollow);
            shown.push_back(grid.layout.itemCount());
        }
        void reloadNode(const UINode::Ptr&) override {}
        const ResultsCollectionModel& grid;
        std::vector<bool> held;
        std::vector<std::size_t> shown;
    };
    show({row(result("/grid/first"))});
    const auto watcher = std::make_shared<Watcher>(grid->model()); // told after the list's rows
    model->addDelegate(watcher);
    std::vector<UINode::Ptr> rows;
    // Two full parts and five rows over make three parts.
    const std::size_t total = 2 * UINodeModel::displayPartRows + 5;
    for (std::size_t i = 0; i < total; ++i)
        rows.push_back(row(result("/grid/r" + std::to_string(i))));
    model->addMoreNodes(std::move(rows));
    runUntil([&] { return model->displayItems().size() == total + 1; });
    ASSERT_EQ(watcher->held, (std::vector<bool>{true, true, false}));
    // While parts are still to come the layout keeps the one old row; the last part brings in the
    // rest at once.
    EXPECT_EQ(watcher->shown, (std::vector<std::size_t>{1, 1, total + 1}));
}

TEST_F(GridFixture, TheSizeSliderSitsAtTheTopRightOfTheVisibleAreaOnceShown)
{
    // Sized while hidden, as a window's results area sizes the grid it does not show yet.
    QWidget area;
    // A second grid over the same models, this time inside a parent that is still hidden when both
    // get their size.
    ResultsCollectionVC hidden(list->itemModel(), list->selectionModel(), model, *defaults, &area);
    hidden.resize(600, 400);
    area.resize(600, 400);
    area.show();
    const auto& view = hidden.collectionView();
    // The viewport gets its width when the layout runs after showing; before that the slider's
    // place would mean nothing.
    runUntil([&] { return view.viewport()->width() > 500; });
    const QRect slider = hidden.sizeSlider().geometry(), visible = view.viewport()->geometry();
    // Compared by x plus width, because QRect::right() is one less than that.
    EXPECT_EQ(slider.x() + slider.width(), visible.x() + visible.width() - 6);
    EXPECT_EQ(slider.top(), visible.top() + 3);
}

TEST_F(GridFixture, SelectionKeysAndTheOnScreenReport)
{
    const auto a = rowWithThumbnail("a.png", std::nullopt), b = rowWithThumbnail("b.png", std::nullopt);
    show({a, b});
    auto& view = grid->collectionView();
    // Nothing is selected yet, so the first arrow key picks the first item; the next one moves on
    // from there.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&view, &down);
    EXPECT_EQ(grid->selectedItems(), std::vector<UINode::Ptr>{a});
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&view, &right);
    EXPECT_EQ(grid->selectedItems(), std::vector<UINode::Ptr>{b});

    // A reload with a new row in front keeps the same node selected.
    const auto c = rowWithThumbnail("0.png", std::nullopt);
    // "0.png" sorts before the others and moves b from item 1 to item 2. A selection kept by
    // number would now be on a.
    show({c, a, b});
    ASSERT_EQ(grid->selectedItems().size(), 1u);
    EXPECT_EQ(grid->selectedItems()[0], b);

    // The rows on screen reach the row model.
    runUntil([&] { return model->lastVisibleNodes.size() == 3; });
}

TEST_F(GridFixture, TheGridAndTheListShowOneSelectionThatMovesWithTheRows)
{
    const auto a = rowWithThumbnail("a.png", std::nullopt), b = rowWithThumbnail("b.png", std::nullopt),
               c = rowWithThumbnail("c.png", std::nullopt), d = rowWithThumbnail("d.png", std::nullopt);
    show({a, b, c, d});
    auto& tree = *list->resultsOutlineView();
    // Rows selected in the list are the grid's selection.
    for (const auto& node : {d, b})
        tree.selectionModel()->select(list->itemModel().indexOf(*node),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // d was selected before b, yet the grid reports them in row order.
    EXPECT_EQ(grid->selectedItems(), (std::vector<UINode::Ptr>{b, d}));

    // Clicks in the grid select the list's rows, and the rows know it.
    const struct {
        UINode::Ptr node;
        Qt::KeyboardModifiers modifiers;
        std::vector<UINode::Ptr> selected;
    } clicks[] = {
        {a, Qt::ControlModifier, {a, b, d}}, {d, Qt::ControlModifier, {a, b}},
        {b, Qt::NoModifier, {a, b}},       // a selected item stays with the others, for a drag
        {d, Qt::ShiftModifier, {b, c, d}}, // from the item clicked last
        {c, Qt::NoModifier, {b, c, d}},      {a, Qt::NoModifier, {a}},
    };
    // Each step starts from the selection that the one before left. From b and d, Control adds a
    // and then takes d out. The plain press on b keeps a and b. Shift then runs from b to d and
    // drops a, the plain press on c changes nothing, and the one on a, which is not selected,
    // leaves a alone.
    for (const auto& step : clicks) {
        SCOPED_TRACE(step.node->displayName());
        click(step.node, step.modifiers);
        EXPECT_EQ(grid->selectedItems(), step.selected);
        EXPECT_EQ(list->allSelectedNodes(), step.selected);
        for (const auto& node : {a, b, c, d})
            EXPECT_EQ(node->isSelected,
                      std::find(step.selected.begin(), step.selected.end(), node) != step.selected.end());
    }

    // New rows in front and selected rows gone: what stays selected is where its row went, in both.
    const auto first = rowWithThumbnail("0.png", std::nullopt), e = rowWithThumbnail("e.png", std::nullopt);
    // Starting from a alone, Shift selects a to d and Control then takes b out. That leaves a, c
    // and d selected, with b as the item clicked last although it is not selected itself.
    click(d, Qt::ShiftModifier);
    click(b, Qt::ControlModifier);
    ASSERT_EQ(grid->selectedItems(), (std::vector<UINode::Ptr>{a, c, d}));
    show({first, b, c, e});
    // Of the selected rows just c is still there, now third after "0.png" and "b.png".
    EXPECT_EQ(grid->collectionView().selection(), std::vector<std::size_t>{2});
    EXPECT_EQ(names(list->allSelectedNodes()), std::vector<std::string>{"c.png"});
    // The arrows go on from the item clicked last, which moved with its row.
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&grid->collectionView(), &left);
    // b now stands at item 1, so one step left is "0.png". Had the key started from the selected
    // c, the answer would be "b.png".
    EXPECT_EQ(names(list->allSelectedNodes()), std::vector<std::string>{"0.png"});
}

} // namespace
} // namespace tarnivo::test

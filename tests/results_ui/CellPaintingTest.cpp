#include "tests/results_ui/ListTestSupport.h"

#include "core/ui/Images.h"
#include "query/UTIAssistant.h"
#include "results/ui/QtIconSource.h"
#include "results/ui/ResultsCellDelegate.h"

#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace tarnivo {
namespace {

struct CellPaintingTest : test::ListFixture {
    // A view that gets the focus makes its first row current, which tints the row: the pixels compared
    // here are of rows that are not current.
    CellPaintingTest() { view().setFocusPolicy(Qt::NoFocus); }
    QImage grab(const QRect& rect = {})
    {
        view().selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return (rect.isNull() ? view().viewport()->grab() : view().viewport()->grab(rect)).toImage();
    }

    // The 16-point icon of a row's name cell.
    QImage iconOf(const UINode::Ptr& node)
    {
        const QRect cell = view().visualRect(list->itemModel().indexOf(*node, int(Column::name)));
        return grab(QRect(cell.left() + 2, cell.top() + (cell.height() - 16) / 2, 16, 16));
    }

    // A small file and a 2 GB one, both sized, shown once their bars' scale has reached the list, the Size
    // column 200 points wide.
    std::pair<UINode::Ptr, UINode::Ptr> showSmallAndBig(std::uint64_t smallSize)
    {
        auto small = file("small", smallSize), big = file("big", 2'000'000'000);
        for (auto& node : {small, big}) {
            auto changes = node->dynamic();
            changes.totalSize = node == small ? smallSize : 2'000'000'000;
            node->changed(changes);
        }
        model->showResults({small, big}, nullptr);
        // The bars' scale is worked out beside the rows and may reach the list after them.
        runUntil([&] {
            return list->itemModel().rowCount() == 2 && list->scales().highestSize == 2'000'000'000u;
        });
        view().setColumnWidth(int(Column::size), 200);
        return {small, big};
    }

    // Whether some pixel of the rectangle has that colour.
    static bool anyPixel(const QImage& image, const QRect& rect, QColor color)
    {
        for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), image.height() - 1); ++y)
            for (int x = std::max(rect.left(), 0); x <= std::min(rect.right(), image.width() - 1); ++x)
                if (image.pixelColor(x, y).rgb() == color.rgb())
                    return true;
        return false;
    }
};

TEST_F(CellPaintingTest, SizeBarsShowTheirTierAndLength)
{
    // Small letters: the size texts leave the bar its usual start.
    defaults->set("listTextSize", 9);
    const auto [small, big] = showSmallAndBig(1);
    // A view that gets the focus makes its first row current, which tints it.
    view().setCurrentIndex(QModelIndex());
    const QImage shot = grab();
    const int x = view().columnViewportPosition(int(Column::size));
    const QRect bigRow = view().visualRect(list->itemModel().indexOf(*big, int(Column::size)));
    const QRect smallRow = view().visualRect(list->itemModel().indexOf(*small, int(Column::size)));
    const QColor top = ResultsCellDelegate::tierColor(4), least = ResultsCellDelegate::tierColor(0);
    const int middle = bigRow.center().y();
    // The largest file fills its whole bar, from x + 68 to 6 points before the cell's end.
    EXPECT_EQ(shot.pixelColor(x + 70, middle).rgb(), top.rgb());
    EXPECT_EQ(shot.pixelColor(x + 190, middle).rgb(), top.rgb());
    EXPECT_NE(shot.pixelColor(x + 197, middle).rgb(), top.rgb());
    // A 1-byte file keeps a 2-point bar in the first tier.
    EXPECT_TRUE(anyPixel(shot, QRect(x + 68, smallRow.center().y(), 2, 1), least));
    EXPECT_FALSE(anyPixel(shot, QRect(x + 75, smallRow.top(), 100, smallRow.height()), least));
}

// However large the list's text, a size is written whole before its bar.
TEST_F(CellPaintingTest, SizeTextsAreWholeBeforeTheBar)
{
    defaults->set("listTextSize", 18);
    const auto [small, big] = showSmallAndBig(222);
    ASSERT_EQ(list->itemModel().indexOf(*small, int(Column::size)).data().toString(), "222 bytes");
    const QImage shot = grab();
    const QRect cell = view().visualRect(list->itemModel().indexOf(*small, int(Column::size)));
    QFont font = view().font();
    font.setPixelSize(18);
    const int textEnd = cell.left() + 3 + QFontMetrics(font).horizontalAdvance("222 bytes");
    const QRgb background = shot.pixel(cell.right() - 1, cell.top() + 1);
    // The text's last letter ends where the whole text would, and the bar begins after it.
    int lastLetter = cell.left(), firstBar = cell.right();
    const QRgb bar = ResultsCellDelegate::tierColor(0).rgb();
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (shot.pixelColor(x, y).rgb() == bar)
                firstBar = std::min(firstBar, x);
    // The bar's rounded edge is no letter.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x < firstBar - 2; ++x)
            if (shot.pixel(x, y) != background)
                lastLetter = std::max(lastLetter, x);
    EXPECT_GE(lastLetter, textEnd - 3);
    EXPECT_LT(firstBar, cell.right()) << "a bar";
    EXPECT_GT(firstBar, textEnd);
}

TEST_F(CellPaintingTest, MarkedWordsAndStrikeThrough)
{
    QImage image(300, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPalette palette;
    palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
    palette.setColor(QPalette::Text, Qt::black);
    StyledText text{"alpha beta gamma", 12, true, {}};
    text.runs.push_back({6, 4, true, false, false, false}); // "beta" on the highlight
    {
        QPainter painter(&image);
        ResultsCellDelegate::paintStyledText(painter, QRect(0, 0, 300, 20), text, palette, false);
    }
    const int betaStart = QFontMetrics([] {
                              QFont f;
                              f.setPixelSize(12);
                              return f;
                          }()).horizontalAdvance("alpha ");
    EXPECT_TRUE(anyPixel(image, QRect(betaStart, 2, 20, 16), QColor(0, 0, 255)));
    EXPECT_FALSE(anyPixel(image, QRect(0, 0, betaStart - 2, 20), QColor(0, 0, 255)));

    // Struck through: a line in the highlight colour across the letters, not only behind "beta".
    image.fill(Qt::white);
    text.runs = {{0, 5, false, false, false, true}};
    {
        QPainter painter(&image);
        ResultsCellDelegate::paintStyledText(painter, QRect(0, 0, 300, 20), text, palette, false);
    }
    EXPECT_TRUE(anyPixel(image, QRect(0, 0, betaStart - 4, 20), QColor(0, 0, 255)));
    EXPECT_FALSE(anyPixel(image, QRect(betaStart, 0, 100, 20), QColor(0, 0, 255)));
}

TEST_F(CellPaintingTest, RowsTakeTheListTextSize)
{
    defaults->set("listTextSize", 13);
    auto a = file("a");
    show({a});
    EXPECT_EQ(view().visualRect(list->itemModel().index(0, 1)).height(), 18);
    // A paint pass reads the size once; the next pass reads it again.
    (void)view().viewport()->grab();
    defaults->set("listTextSize", 20);
    const auto* cells = dynamic_cast<const ResultsCellDelegate*>(view().itemDelegate());
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells->textSize(), 20);
}

// A content match's lines are rows under its file that paint their text, the command's words marked, also
// when selected; the text starts in the name column, not in the columns before it.
TEST_F(CellPaintingTest, MatchLinesPaintUnderTheirFile)
{
    auto r = test::result((folder.path / "Budget family 555.csv").string());
    std::ofstream(r.path) << "x";
    r.foundItems = std::vector<FoundItem>{{FoundItem::Category::summary, "2:  seeds of quillwort, twelve", "", "2"},
                                          {FoundItem::Category::summary, "9:  quillwort again", "", "9"}};
    auto script = std::make_shared<test::ContentScript>();
    script->words = {"quillwort"};
    test::ScopedQueryWindow window(test::wordsQuery(": content", std::make_shared<test::ScriptedContentCommand>(script)));
    auto node = test::row(r, window.window);
    show({node});
    const QModelIndex parent = list->itemModel().index(0, 0);
    view().expand(parent);
    ASSERT_EQ(list->itemModel().rowCount(parent), 2);
    const QModelIndex line = list->itemModel().index(0, 0, parent);
    EXPECT_EQ(list->itemModel().parent(line), parent);
    const QRect area = view().visualRect(line).united(view().visualRect(line.siblingAtColumn(int(Column::name))));
    ASSERT_GT(area.top(), view().visualRect(parent).top());
    view().setColumnHidden(int(Column::rank), false);
    view().header()->moveSection(view().header()->visualIndex(int(Column::rank)), 0);
    const int nameColumn = view().columnViewportPosition(int(Column::name));
    ASSERT_GT(nameColumn, 0) << "a column before the name";
    // Dark letters in the row, and the marked word on the highlight colour, selected or not.
    const QColor highlight = view().palette().color(QPalette::Highlight);
    for (const bool selected : {false, true}) {
        if (selected)
            view().selectionModel()->select(line, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QImage shot = view().viewport()->grab().toImage();
        const QRect row(0, area.top(), view().viewport()->width(), area.height());
        const QRgb background = shot.pixel(row.right() - 1, row.center().y());
        int letters = 0, firstLetter = row.right();
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x < row.right(); ++x)
                if (shot.pixel(x, y) != background) {
                    ++letters;
                    firstLetter = std::min(firstLetter, x);
                }
        EXPECT_GT(letters, 50) << selected;
        // Selected, the row's edge carries the selection's frame.
        if (!selected) {
            EXPECT_GE(firstLetter, nameColumn);
            EXPECT_TRUE(anyPixel(shot, row, highlight));
        }
    }
}

// A desktop theme without a generic icon (hicolor, which Qt takes where the desktop names none): an icon
// looked up before the program's theme was installed is found in it afterwards.
TEST_F(CellPaintingTest, AnIconLookedUpBeforeTheProgramsThemeFindsItAfterwards)
{
    if (!std::filesystem::exists("/usr/share/icons/hicolor/index.theme"))
        GTEST_SKIP() << "no hicolor theme on this system";
    struct Restore {
        QString theme = QIcon::themeName();
        QString fallback = QIcon::fallbackThemeName();
        QStringList paths = QIcon::themeSearchPaths();
        ~Restore()
        {
            QIcon::setThemeSearchPaths(paths);
            QIcon::setFallbackThemeName(fallback);
            QIcon::setThemeName(theme);
            UINodeIconCache::install(std::make_shared<test::CountingIconSource>());
        }
    } restore;
    QIcon::setFallbackThemeName("hicolor");
    QIcon::setThemeName("hicolor");
    // As on a desktop: the system's themes, and Qt's own ":/icons", in the search paths from the start.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& path : {QString("/usr/share/icons"), QString(":/icons")})
        if (!paths.contains(path))
            paths << path;
    QIcon::setThemeSearchPaths(paths);
    if (!QIcon::fromTheme("package-x-generic").isNull())
        GTEST_SKIP() << "the system's hicolor theme has the icon itself";
    QtIconSource::install();
    EXPECT_FALSE(QIcon::fromTheme("package-x-generic").pixmap(16, 16).isNull());
}

// Where Qt was told no theme (a window manager alone gives it "hicolor", which has no file types), the rows
// and the path bar take the theme the desktop's settings choose, when it is installed.
TEST(IconThemeChoiceTest, QtsOwnThemeElseTheDesktopsChosenOneElseTheProgramsOwn)
{
    test::TempFolder themes;
    std::filesystem::create_directories(themes.path / "Desk");
    std::ofstream(themes.path / "Desk" / "index.theme") << "[Icon Theme]\nName=Desk\n";
    const QStringList paths{QString::fromStdString(themes.path.string()), ":/icons"};
    struct Case {
        QString qtTheme;
        std::optional<std::string> desktopTheme;
        QString chosen;
    };
    for (const auto& [qtTheme, desktopTheme, chosen] :
         {Case{"hicolor", "Desk", "Desk"}, Case{"", "Desk", "Desk"}, Case{"breeze", "Desk", "breeze"},
          Case{"hicolor", "Missing", "hicolor"}, Case{"hicolor", std::nullopt, "hicolor"},
          Case{"", std::nullopt, "tarnivo"}, Case{"", "", "tarnivo"}, Case{"", "../Desk", "tarnivo"}})
        EXPECT_EQ(QtIconSource::chooseIconTheme(qtTheme, desktopTheme, paths), chosen)
            << qtTheme.toStdString() << " / " << desktopTheme.value_or("(none)");
}

// Rows take the icon of their type from the icon theme (the program's own where the desktop has none), by
// the name or, when the name says nothing, by the contents; only a folder is of kind "Folder".
TEST_F(CellPaintingTest, RowsShowTheIconAndKindOfTheirType)
{
    QtIconSource::install();
    struct Restore {
        ~Restore() { UINodeIconCache::install(std::make_shared<test::CountingIconSource>()); }
    } restore;
    std::filesystem::create_directory(folder.path / "dir");
    std::ofstream(folder.path / "notes.txt") << "plain words\n";
    std::ofstream(folder.path / "copyright") << "This package was written by many people.\nLicence: free.\n";
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    std::ofstream(folder.path / "photo.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    const auto rowOf = [&](const std::string& name, bool withFoundItem = false) {
        auto r = test::result((folder.path / name).string(), name == "dir");
        if (withFoundItem)
            r.foundItems = std::vector<FoundItem>{{FoundItem::Category::summary, "1:  package", "", "1"}};
        return test::row(r);
    };
    auto dir = rowOf("dir"), text = rowOf("notes.txt"), image = rowOf("photo.png"), copyright = rowOf("copyright", true);
    show({dir, text, image, copyright});
    const auto icon = [&](const UINode::Ptr& node) { return iconOf(node); };
    EXPECT_NE(icon(dir), icon(text));
    EXPECT_NE(icon(text), icon(image));
    EXPECT_NE(icon(dir), icon(image));
    EXPECT_EQ(icon(copyright), icon(text));

    EXPECT_EQ(dir->displayKind(), "Folder");
    EXPECT_EQ(copyright->kind(), UINode::Kind::fileWithFoundItems);
    EXPECT_NE(copyright->displayKind(), "Folder");
    EXPECT_EQ(copyright->displayKind(), UTIAssistant::shared().kindStringForFile(text->fileURL));
}

// Rows that have no icon of their own (here none has: the test icon source makes no pictures) show
// one picture, on every paint.
TEST_F(CellPaintingTest, RowsWithoutAnIconShareOnePicture)
{
    auto first = test::row(test::result((folder.path / "a.txt").string(), false));
    auto second = test::row(test::result((folder.path / "b.png").string(), false));
    show({first, second});
    const QImage icon = iconOf(first);
    const QImage symbol = Images::loadSymbol("square.grid.2x2").pixmap(16, 16).toImage();
    std::optional<QColor> opaque;
    for (int y = 0; y < symbol.height() && !opaque; ++y)
        for (int x = 0; x < symbol.width() && !opaque; ++x)
            if (symbol.pixelColor(x, y).alpha() == 255)
                opaque = symbol.pixelColor(x, y);
    ASSERT_TRUE(opaque);
    EXPECT_TRUE(anyPixel(icon, icon.rect(), *opaque)) << "the grid symbol is drawn";
    EXPECT_EQ(iconOf(second), icon);
    EXPECT_EQ(iconOf(first), icon) << "painted again";
}

TEST_F(CellPaintingTest, CellsArePaintedFromTheModelsRolesAlone)
{
    // A model of no rows of ours: what a cell shows comes from its roles.
    QStandardItemModel cellsModel(2, int(Column::size) + 1);
    for (int row : {0, 1}) {
        const QModelIndex cell = cellsModel.index(row, int(Column::size));
        cellsModel.setData(cell, "2 GB", Qt::DisplayRole);
        cellsModel.setData(cell, qulonglong(2'000'000'000), ResultsItemModel::totalSizeRole);
        cellsModel.setData(cell, row == 1, ResultsItemModel::blankCellRole);
    }
    ResultScales scales{.highestSize = 2'000'000'000};
    ResultsCellDelegate cells(scales, *defaults);
    const QColor top = ResultsCellDelegate::tierColor(4);
    for (int row : {0, 1}) {
        QImage image(200, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.palette = QApplication::palette();
        cells.paint(&painter, option, cellsModel.index(row, int(Column::size)));
        painter.end();
        EXPECT_EQ(anyPixel(image, image.rect(), top), row == 0) << "blank: " << row;
    }
}

TEST_F(CellPaintingTest, DatesFollowTheWidth)
{
    ResultScales scales;
    ResultsCellDelegate cells(scales, *defaults);
    EXPECT_EQ(cells.dateText(0, 300), "--");
    const std::int64_t when = 1'600'000'000;
    const std::string wide = cells.dateText(when, 251), medium = cells.dateText(when, 250),
                      narrow = cells.dateText(when, 100);
    EXPECT_GT(wide.size(), medium.size());
    EXPECT_GT(medium.size(), narrow.size());
    EXPECT_EQ(narrow, DAZDateFormatter(DateFormatStyle::shortStyle, DateFormatStyle::none).dateToString(Date(when)));
}

} // namespace
} // namespace tarnivo

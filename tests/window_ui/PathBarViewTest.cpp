#include "window/ui/PathBarView.h"

#include "tests/core/TempFolder.h"
#include "tests/core_ui/AlertTestSupport.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QIcon>
#include <QTimer>
#include <QVariantAnimation>

#include <fstream>
#include <optional>

namespace tarnivo {
namespace {

struct PathBarViewTest : test::WidgetsTest {
    PathBarViewTest()
    {
        bar.resize(900, 40);
        bar.show();
    }
    double bubbleOpacity() const { return bar.bubble().opacity(); }
    PathBarView bar;
};

TEST_F(PathBarViewTest, TheFirstNewFolderGetsABubbleOverItsNameThatFadesOut)
{
    struct Step {
        std::optional<std::string> item; // none: the bar is cleared
        bool inWindowResize;
        std::optional<std::string> bubble; // none: no bubble comes up
    };
    const Step steps[] = {
        {"/Users/ann/Documents/report.txt", false, "Users"},
        {"/Users/ann/Pictures/b.png", false, "Pictures"},
        {"/Users/ann/Pictures/c.png", false, std::nullopt}, // the same folder
        {"/Users/ann/x.txt", false, std::nullopt},          // a folder above: nothing is new
        {"/Users/ann/Pictures/c.png", true, std::nullopt},  // a frame change draws the folders again only
        // Runs of white space and a line break stay in the name, on one line.
        {"/Users/ann/two  spaces\nline/f", false, "two\u00a0\u00a0spaces\u00a0line"},
        {"/Users/<i>x&amp;/f", false, "<i>x&amp;"},
        {std::nullopt, false, std::nullopt},
        {"/Users/<i>x&amp;/f", false, "Users"}, // after a clear, the outermost folder is new again
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item.value_or("(clear)"));
        // Each step starts with the last bubble faded out.
        bar.bubbleFade().setCurrentTime(bar.bubbleFade().duration());
        ASSERT_EQ(bubbleOpacity(), 0.0);
        bar.update(step.item, step.inWindowResize);
        if (!step.bubble) {
            EXPECT_NE(bar.bubbleFade().state(), QAbstractAnimation::Running);
            EXPECT_EQ(bubbleOpacity(), 0.0);
            continue;
        }
        EXPECT_TRUE(bar.bubble().isVisible());
        EXPECT_EQ(bar.bubble().text().toStdString(), *step.bubble);
        EXPECT_EQ(bubbleOpacity(), 1.0);
        // It lies over the marked folder's link, and fades out within 2 seconds.
        ASSERT_TRUE(bar.marked());
        const QString link = bar.anchorAt(bar.bubble().geometry().center());
        EXPECT_EQ(link, QString("segment:%1").arg(*bar.marked()));
        EXPECT_EQ(bar.bubbleFade().state(), QAbstractAnimation::Running);
        EXPECT_EQ(bar.bubbleFade().duration(), 2000);
        EXPECT_EQ(bar.bubbleFade().endValue().toDouble(), 0.0);
    }
    // Faded, it stays where it was.
    bar.bubbleFade().setCurrentTime(bar.bubbleFade().duration());
    EXPECT_TRUE(bar.bubble().isVisible());
    EXPECT_EQ(bubbleOpacity(), 0.0);
}

TEST_F(PathBarViewTest, ARightClickOnAFolderOffersNoMenu)
{
    bar.update("/Users/ann/Documents/report.txt", false);
    const QPoint onName = bar.bubble().geometry().center();
    ASSERT_FALSE(bar.anchorAt(onName).isEmpty());
    bool menuShown = false;
    // A menu would run its own loop until closed: this closes it and tells.
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, onName, bar.viewport()->mapToGlobal(onName));
    QApplication::sendEvent(bar.viewport(), &event);
    QApplication::processEvents();
    EXPECT_FALSE(menuShown);
}

// A folder that is there shows its own icon (the home folder has one of the theme's), a plain one the
// theme's folder; a gone folder near the root was a volume's.
TEST_F(PathBarViewTest, EachFolderShowsItsOwnIcon)
{
    test::TempFolder themes;
    const auto places = themes.path / "probe" / "places";
    std::filesystem::create_directories(places);
    std::ofstream(themes.path / "probe" / "index.theme")
        << "[Icon Theme]\nName=probe\nDirectories=places\n\n[places]\nSize=16\nType=Scalable\nMinSize=8\n"
           "MaxSize=256\n";
    const struct {
        const char* icon;
        Qt::GlobalColor colour;
    } drawn[] = {{"user-home", Qt::red}, {"folder", Qt::blue}};
    for (const auto& [icon, colour] : drawn) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString((places / (std::string(icon) + ".png")).string())));
    }
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({QString::fromStdString(themes.path.string())});
    QIcon::setThemeName("probe");
    const auto colourOfLast = [&] {
        const QImage* icon = bar.segmentIcon(bar.links().size() - 1);
        return icon ? icon->pixelColor(icon->width() / 2, icon->height() / 2) : QColor();
    };
    test::TempFolder folder;
    std::filesystem::create_directory(folder.path / "plain");
    const struct {
        std::string item;
        std::string lastFolder;
        QColor colour;
    } cases[] = {
        {QDir::homePath().toStdString() + "/f.txt", QDir::homePath().toStdString(), Qt::red},
        {(folder.path / "plain" / "f.txt").string(), (folder.path / "plain").string(), Qt::blue},
    };
    for (const auto& c : cases) {
        bar.update(c.item, false);
        ASSERT_FALSE(bar.links().empty()) << c.item;
        EXPECT_EQ(bar.links().back(), c.lastFolder);
        EXPECT_EQ(colourOfLast(), c.colour) << c.item;
    }
    bar.update("/gone-volume/f.txt", false);
    ASSERT_EQ(bar.links(), std::vector<std::string>{"/gone-volume"});
    EXPECT_NE(colourOfLast(), QColor(Qt::blue));
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
}

} // namespace
} // namespace tarnivo

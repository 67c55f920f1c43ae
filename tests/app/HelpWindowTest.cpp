/*
 * Checks how help documents are ordered and titled and how the one shared help window presents
 * them. The list logic is tested on plain names, while the window is tested on a temporary folder
 * and then on the documents built into the program. Because an open window keeps its selection, a
 * test that wants another document selected closes the window first.
 */
#include "app/HelpWindow.h"

#include <fstream>

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTextBrowser>

#include "app/HelpFiles.h"
#include "query/AvailableHelpFileNames.h"
#include "tests/core/TempFolder.h"
#include "tests/core_ui/AlertTestSupport.h"

namespace tarnivo {
namespace {

TEST(HelpFiles, ListedByOrderKeyThenNameAndTitledWithoutTheKey)
{
    // A number before the extension is the sort key. Names without one rank after 3 and before
    // 2000 and are sorted by name among themselves; the "x" in Odd.x.md is no number, so it
    // belongs there. "+3" reads as 3. Other extensions, "Md" in another case, and names starting
    // with a dot are dropped.
    EXPECT_EQ(HelpFiles::listed({"B.md", "A.md", "Quick Reference.2.md", "Intro.1.md", "Late.2000.md", "Notes.txt",
                                 "Upper.Md", "Odd.x.md", ".hidden.md", ".md", "Signed.+3.md"}),
              (std::vector<std::string>{"Intro.1.md", "Quick Reference.2.md", "Signed.+3.md", "A.md", "B.md",
                                        "Odd.x.md", "Late.2000.md"}));
    for (auto [name, title] : {std::pair{"Quick Reference.2.md", "Quick Reference"},
                               {"Name & Path Length.md", "Name & Path Length"}, {"Date Searches.md", "Date Searches"}})
        EXPECT_EQ(HelpFiles::title(name), title);
}

class HelpWindowTest : public test::WidgetsTest {
  protected:
    HelpWindowTest()
    {
        for (auto [name, text] : {std::pair{"Intro.1.md", "# Intro"}, {"Disk Caching.md", "# Caches\n\nSlow disks."},
                                  {"Notes.txt", "not help"}})
            std::ofstream(folder.path / name) << text;
    }
    // Runs even when a test stops at a failed ASSERT, so the next test does not meet an open
    // window with an old selection.
    ~HelpWindowTest() override
    {
        if (HelpWindow::shared())
            HelpWindow::shared()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Reads the shared window, so one must be open.
    QStringList titles()
    {
        QStringList texts;
        for (int row = 0; row < HelpWindow::shared()->list()->count(); ++row)
            texts << HelpWindow::shared()->list()->item(row)->text();
        return texts;
    }
    test::TempFolder folder;
    // Initialized from folder, so it must stay declared after it.
    QString path = QString::fromStdString(folder.path.string());
};

TEST_F(HelpWindowTest, OpensOnTheNamedDocumentAndAnOpenWindowKeepsItsSelection)
{
    HelpWindow* window = HelpWindow::show("Disk Caching.md", path);
    EXPECT_EQ(titles().join("|").toStdString(), "Intro|Disk Caching");
    EXPECT_EQ(window->list()->currentRow(), 1);
    EXPECT_TRUE(window->text()->toPlainText().contains("Slow disks."));
    // The same window comes back and the name is ignored.
    EXPECT_EQ(HelpWindow::show("Intro.1.md", path), window);
    EXPECT_EQ(window->list()->currentRow(), 1);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Leaves only about 100 pixels on the screen, so the next show has to move the window back.
    window->move(area.bottomRight() - QPoint(100, 100));
    HelpWindow::show("Intro.1.md", path);
    EXPECT_TRUE(area.contains(window->frameGeometry())) << "shown inside the screen";

    window->list()->clearSelection();
    window->list()->setCurrentRow(-1);
    EXPECT_TRUE(window->text()->toPlainText().contains("Slow disks.")) << "no selection keeps the text";
    window->close();
    EXPECT_EQ(HelpWindow::shared(), nullptr);
    // An unknown name falls back to the first document.
    EXPECT_EQ(HelpWindow::show("Nothing.md", path)->list()->currentRow(), 0);
}

TEST_F(HelpWindowTest, AMissingFolderGivesAnEmptyWindowAndTheProgramsOwnDocumentsAreListed)
{
    HelpWindow::show(std::nullopt, path + "/missing");
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_TRUE(HelpWindow::shared()->text()->toPlainText().isEmpty());
    HelpWindow::shared()->close();

    HelpWindow* window = HelpWindow::show();
    ASSERT_GE(titles().size(), 2);
    EXPECT_EQ(titles().mid(0, 2).join("|").toStdString(), "Getting Started|Quick Reference");
    EXPECT_TRUE(window->text()->toPlainText().contains("query field"));
}

TEST_F(HelpWindowTest, EveryDocumentACommandPointsToIsBuiltInAndOpensOnItsTitle)
{
    // Relies on the enumerators running from 0 without gaps and on wildcards being the last; one
    // added after it would go untested.
    for (int i = 0; i <= static_cast<int>(AvailableHelpFileNames::wildcards); ++i) {
        const auto file = helpFileName(static_cast<AvailableHelpFileNames>(i));
        HelpWindow* window = HelpWindow::show(file);
        // With no selection the row is -1, which becomes a huge unsigned number, so this check
        // also catches that case before the index is used.
        ASSERT_LT(std::size_t(window->list()->currentRow()), window->files().size()) << file;
        EXPECT_EQ(window->files()[std::size_t(window->list()->currentRow())], file);
        EXPECT_EQ(window->text()->toPlainText().split('\n').first().toStdString(), HelpFiles::title(file))
            << file;
        window->close();
    }
    EXPECT_EQ(helpFileName(AvailableHelpFileNames::nameAndPathLength), "Name & Path Length.md");
    HelpWindow* reference = HelpWindow::show(quickReferenceHelpFile);
    EXPECT_EQ(reference->list()->currentItem()->text(), "Quick Reference");
    reference->close();
}

} // namespace
} // namespace tarnivo

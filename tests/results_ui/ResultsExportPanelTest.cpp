/*
 * Runs the export panel against defaults in memory and checks the name and format it proposes,
 * follows and stores. The exporter carries the current format from one panel to the next, while
 * the defaults carry name and format to a new exporter. The panel blocks while it runs, so the
 * user's part is queued beforehand.
 */
#include "results/ui/ResultsExportPanel.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "tests/results/ResultsTestSupport.h"

#include <QComboBox>
#include <QLineEdit>

namespace tarnivo::test {
namespace {

struct ExportPanelTest : WidgetsTest {
    std::unique_ptr<DefaultsStore> defaults = memoryDefaults();
    ResultsExporter exporter;
    TempFolder folder;

    QString shownName(ResultsExportPanel& panel) const
    {
        auto* name = panel.findChild<QLineEdit*>("fileNameEdit");
        return name ? name->text() : QString();
    }
    // Runs the panel and answers it as soon as it is up.
    std::optional<std::string> answer(ResultsExportPanel& panel, const std::function<void()>& user)
    {
        // The timer fires inside the loop that run starts; called directly, the user's part would
        // come before the panel is up.
        QTimer::singleShot(0, &panel, user);
        return panel.run();
    }
};

TEST_F(ExportPanelTest, ProposesTheRememberedNameAndFormatAndFollowsTheFormatPopUp)
{
    {
        ResultsExportPanel panel(exporter, *defaults);
        EXPECT_EQ(shownName(panel), "Results.csv");
        EXPECT_EQ(panel.formatButton().currentText(), "CSV");
        EXPECT_EQ(panel.formatButton().itemText(0), "Text (tab-delimited)");
        panel.formatButton().setCurrentIndex(0);
        EXPECT_EQ(exporter.currentFormat, ResultsExporter::Format::text);
        EXPECT_EQ(shownName(panel), "Results.txt");
        // A cancelled panel stores nothing, though the pop-up's choice stays.
        EXPECT_EQ(answer(panel, [&] { panel.reject(); }), std::nullopt);
        EXPECT_FALSE(defaults->string(ResultsExporter::fileNameKey));
    }

    // The exporter still has the text format from the cancelled panel, so "list" is completed to
    // "list.txt".
    ResultsExportPanel panel(exporter, *defaults);
    const auto path = (folder.path / "list.txt").string();
    const auto chosen = answer(panel, [&] {
        panel.setDirectory(QString::fromStdString(folder.path.string()));
        panel.findChild<QLineEdit*>("fileNameEdit")->setText("list");
        // Invoked by name through the meta-object, since accept is protected in Qt's file dialog.
        QMetaObject::invokeMethod(&panel, "accept");
    });
    EXPECT_EQ(chosen, path) << "the format's extension is added";
    EXPECT_EQ(defaults->string(ResultsExporter::fileNameKey), "list.txt");
    EXPECT_EQ(defaults->string(ResultsExporter::lastFormatKey), "text");

    // A new exporter has no format chosen yet, so what this panel shows comes from the defaults.
    ResultsExporter next;
    ResultsExportPanel again(next, *defaults);
    EXPECT_EQ(shownName(again), "list.txt");
    EXPECT_EQ(again.formatButton().currentText(), "Text (tab-delimited)");
}

} // namespace
} // namespace tarnivo::test

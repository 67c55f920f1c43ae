/*
 * Works RenameDialog on real files and on the rows of a UINodeModel: what its field shows and
 * selects, how several rows are taken in turn, and which names are refused. The dialog is reached
 * through the static RenameDialog::shown(), and a second show() while one is open only brings that
 * one forward. A test that shows several in a row therefore waits until the last is gone. The
 * closing of the dialog and the model's new rows are both awaited by running Qt's loop.
 */
#include "actions/ui/RenameDialog.h"

#include "core/ui/QtMainQueue.h"
#include "results/UINodeModel.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "tests/results/ResultsTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;

struct RenameDialogTest : test::WidgetsTest {
    test::TempFolder folder;
    // Copied from folder, which must stay declared before it.
    fs::path tree = folder.path;
    std::unique_ptr<DefaultsStore> memory = test::memoryDefaults();
    std::shared_ptr<UINodeModel> model;
    std::vector<UINode::Ptr> rows;

    RenameDialogTest()
    {
        MainQueue::bind(std::make_shared<QtMainQueue>());
        model = UINodeModel::create({memory.get(), [] { return false; }});
        // Four files are made but only three get rows: taken.txt exists on disk alone, to collide
        // with a rename. Each file holds its own name as text, so an overwritten one can be
        // recognised.
        for (const char* name : {"one.txt", "two.txt", "three.txt", "taken.txt"})
            std::ofstream(tree / name) << name;
        for (const char* name : {"one.txt", "two.txt", "three.txt"})
            rows.push_back(test::row(test::result((tree / name).string())));
        model->addMoreNodes(rows);
        // The rows reach the display through the loop; without this wait a test could start with
        // an empty list.
        runUntil([&] { return model->displayItems().size() == 3; });
    }
    ~RenameDialogTest() override
    {
        // The order counts. The dialog is closed and its deferred deletion carried out while the
        // model and the main queue still exist; only then are these let go.
        if (auto* dialog = RenameDialog::shown())
            dialog->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.reset();
        MainQueue::unbind();
    }
    // Needs an open dialog, since shown() is dereferenced unchecked; the same holds for field()
    // and counter(). Null means that no button has this text.
    static QPushButton* button(const QString& text)
    {
        for (auto* b : RenameDialog::shown()->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    static QLineEdit* field() { return RenameDialog::shown()->findChild<QLineEdit*>(); }
    // Empty both when the label is hidden and when there is none. isVisibleTo asks whether the
    // label is hidden within the dialog, whatever the state of the dialog's own window.
    static QString counter()
    {
        for (auto* label : RenameDialog::shown()->findChildren<QLabel*>())
            if (label->text().contains(" of "))
                return label->isVisibleTo(RenameDialog::shown()) ? label->text() : QString();
        return {};
    }
    std::vector<std::string> shownNames()
    {
        std::vector<std::string> names;
        for (const auto& node : model->displayItems())
            names.push_back(fs::path(node->fileURL).filename().string());
        return names;
    }
};

TEST_F(RenameDialogTest, TheFieldShowsAWholeNameOfUsualLength)
{
    const std::string name = "The quarterly report for the northern region.txt";
    std::ofstream(tree / name) << "x";
    RenameDialog::show({test::row(test::result((tree / name).string()))}, model);
    ASSERT_TRUE(RenameDialog::shown());
    // Lets the layout settle, so that the width measured below is the one the field is shown with.
    QApplication::processEvents();
    const QLineEdit& edit = *field();
    EXPECT_LE(edit.fontMetrics().horizontalAdvance(edit.text()), edit.width() - 12);
}

TEST_F(RenameDialogTest, TheFieldSelectsTheNameWithoutItsExtension)
{
    fs::create_directory(tree / "photos.2024");
    struct Case {
        std::string name;
        bool folder;
        QString selected;
    };
    // The last dot starts the extension, so archive.tar.gz selects "archive.tar". A leading dot
    // starts none, and a folder is selected whole. The accented name checks that the selection
    // counts characters: "été résumé" has 10, but 14 bytes in UTF-8. Here folder is the case's
    // flag and hides the fixture's member.
    for (const auto& [name, folder, selected] : {Case{"zephyr notes.txt", false, "zephyr notes"},
                                                 Case{"archive.tar.gz", false, "archive.tar"},
                                                 Case{"été résumé.pdf", false, "été résumé"},
                                                 Case{".profile", false, ".profile"},
                                                 Case{"README", false, "README"},
                                                 Case{"photos.2024", true, "photos.2024"}}) {
        if (!folder)
            std::ofstream(tree / name) << "x";
        RenameDialog::show({test::row(test::result((tree / name).string(), folder))}, model);
        ASSERT_TRUE(RenameDialog::shown());
        EXPECT_EQ(field()->selectionStart(), 0) << name;
        EXPECT_EQ(field()->selectedText(), selected) << name;
        button("Cancel")->click();
        runUntil([&] { return !RenameDialog::shown(); });
    }
}

TEST_F(RenameDialogTest, RowsAreRenamedOneAtATimeAndKeepTheirPlace)
{
    auto expected = shownNames();
    // Replaced in place: the new name is expected at the index of the old one.
    std::replace(expected.begin(), expected.end(), std::string("one.txt"), std::string("first.txt"));
    RenameDialog::show(rows, model);
    ASSERT_TRUE(RenameDialog::shown());
    EXPECT_EQ(RenameDialog::shown()->windowTitle(), "Rename \"one.txt\"");
    EXPECT_EQ(field()->text(), "one.txt");
    EXPECT_EQ(counter(), "1 of 3");
    ASSERT_TRUE(button("Stop"));
    // An empty name can't be confirmed.
    field()->setText("");
    EXPECT_FALSE(button("Rename")->isEnabled());
    field()->setText("first.txt");
    EXPECT_TRUE(button("Rename")->isEnabled());
    button("Rename")->click();
    // The same dialog goes on to the next row within the click, with no turn of the loop between.
    EXPECT_EQ(field()->text(), "two.txt");
    EXPECT_EQ(counter(), "2 of 3");
    // Asking again brings the open dialog forward; its rows stay.
    RenameDialog::show({rows[2]}, model);
    EXPECT_EQ(field()->text(), "two.txt");
    // Stop leaves the current row and those after it alone, but what was already renamed stays
    // renamed.
    button("Stop")->click();
    runUntil([&] { return !RenameDialog::shown(); });
    EXPECT_TRUE(fs::exists(tree / "first.txt"));
    EXPECT_TRUE(fs::exists(tree / "two.txt"));
    runUntil([&] { return shownNames() == expected; });
}

TEST_F(RenameDialogTest, ATakenNameOrAnotherFolderIsRefusedAndNothingIsOverwritten)
{
    const auto before = shownNames();
    for (const std::string name : {"taken.txt", "../escaped.txt"}) {
        SCOPED_TRACE(name);
        // Made anew for each name, before the click that raises the alert, so that seen holds just
        // this name's alert.
        test::AlertAnswerer alerts("OK");
        RenameDialog::show({rows[0]}, model);
        // With a single row the button reads Cancel instead of Stop, and no counter is shown.
        ASSERT_TRUE(button("Cancel"));
        EXPECT_TRUE(counter().isEmpty());
        field()->setText(QString::fromStdString(name));
        button("Rename")->click();
        runUntil([&] { return !RenameDialog::shown(); });
        EXPECT_EQ(alerts.seen.size(), 1u);
    }
    EXPECT_TRUE(fs::exists(tree / "one.txt"));
    std::ifstream taken(tree / "taken.txt");
    // The text would be "one.txt" had the rename replaced the file.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "taken.txt");
    EXPECT_FALSE(fs::exists(tree.parent_path() / "escaped.txt"));
    EXPECT_EQ(shownNames(), before);
}

} // namespace
} // namespace tarnivo

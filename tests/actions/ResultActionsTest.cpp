/*
 * Checks the commands that act on the selected rows: how their menu items are titled and enabled,
 * and what they do to files, settings and the model. The fixture plays the window around
 * ResultActions. A test sets the targets, calls an action or validate, and then reads what the
 * callbacks recorded in the fixture's members. Files are real ones in a temporary tree.
 */
#include "actions/ResultActions.h"

#include "platform/fs/Trash.h"
#include "query/FavoriteFolders.h"
#include "results/UINodeModel.h"
#include "search/IgnoreItems.h"
#include "sidebar/RecentItems.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/results/ResultsTestSupport.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;
using Action = ResultActions::Action;
using test::result;
using test::row;

// Finds the menu's entry for an action. It returns a reference and so has nothing to give for an
// action the menu lacks; the exception fails the test that asked.
const ResultActions::MenuItem& itemOf(Action action)
{
    for (const auto& item : ResultActions::selectionCommandsMenu())
        if (item.action == action)
            return item;
    throw std::logic_error("no such item");
}

struct ResultActionsFixture : ::testing::Test {
    test::ScopedRunLoop main;
    test::TempFolder tree;
    std::unique_ptr<DefaultsStore> defaults = test::memoryDefaults();
    std::shared_ptr<UINodeModel> model = UINodeModel::create({defaults.get(), [] { return false; }});
    std::vector<UINode::Ptr> targets;
    std::vector<Error> shown;
    int searches = 0;
    int closesAfterOpening = 0;
    std::vector<std::string> openedInWindows;
    // The confirm callback records each question here and answers no, so no test gets as far as an
    // immediate deletion.
    std::vector<Deletor::Confirmation> confirmations;
    test::ScopedXdg xdg;
    // The callbacks capture the fixture and read its members when they are called, so a test can
    // change the targets or the refused path at any time before an action. The object is held by
    // pointer so that the destructor can let go of it early.
    std::unique_ptr<ResultActions> made = std::make_unique<ResultActions>(ResultActions::Environment{
        .targets = [this] { return targets; },
        .displayedRowCount = [this] { return model->displayItems().size(); },
        .model = model,
        .defaults = defaults.get(),
        .searchAgain = [this] { ++searches; },
        .showError = [this](const Error& e) { shown.push_back(e); },
        .trash = [this](const std::string& path) -> std::optional<Error> {
            // Fails for this one path without touching the file, as a folder without write
            // permission would. Every other path really goes to the trash.
            if (path == refused)
                return Error::posix(EACCES, "Moving to the trash");
            auto moved = Trash::moveToTrash(path);
            return moved ? std::nullopt : std::optional<Error>(moved.error());
        },
        .closeWindowAfterOpening = [this] { ++closesAfterOpening; },
        .services = {.openInWindow = [this](const std::string& folder) { openedInWindows.push_back(folder); },
                     .deletion = {.confirm = [this](const Deletor::Confirmation& asked) {
                         confirmations.push_back(asked);
                         return false;
                     }}}});
    ResultActions& actions = *made;
    std::string refused; // the one path the trash refuses

    ~ResultActionsFixture() override
    {
        // The actions hold the model too, so they are dropped before it is released on the run
        // loop.
        made.reset();
        test::releaseModel(main, model);
    }

    // Creates a real file, with missing parent folders, and returns a row for it. The content is
    // the name itself.
    UINode::Ptr file(const std::string& name)
    {
        fs::create_directories((tree.path / name).parent_path());
        std::ofstream(tree.path / name) << name;
        return row(result((tree.path / name).string()));
    }
    UINode::Ptr folder(const std::string& name)
    {
        fs::create_directories(tree.path / name);
        return row(result((tree.path / name).string(), true));
    }
    // Asks for the state of an item whose title on screen is shownTitle. Left empty, it stands for
    // the title the menu starts with. The title matters for the copy item, which can keep what it
    // showed last.
    ResultActions::ItemState validate(Action action, const std::string& shownTitle = {})
    {
        const auto& item = itemOf(action);
        return actions.validate(item, shownTitle.empty() ? item.title : shownTitle, true);
    }
};

TEST_F(ResultActionsFixture, TheMenuIsEnabledAndTitledForTheRowsActedOn)
{
    const auto projects = folder("Projects");
    const auto photo = file("a.JPG");
    const auto plain = file("README");
    const auto archive = file("bundle.zip");
    const std::string longName(70, 'x');
    const auto longFolder = folder(longName);
    // Added with a trailing slash although the row's path has none. The favourite is still
    // expected to be recognised below.
    FavoriteFolders(*defaults).add((tree.path / "Projects").string() + "/");
    // The expected state is whether the item is enabled, its title and, as a third value, false
    // where the item is not offered at all. Disabled and not offered are different: the first
    // stays in the menu greyed.
    struct Case {
        std::vector<UINode::Ptr> targets;
        Action action;
        ResultActions::ItemState expected;
    };
    // The name of 70 letters is cut to 30 + 3 + 30 = 63 characters in the ignore item, while the
    // favourites item shows it whole.
    const std::string x30(30, 'x');
    const std::vector<Case> cases{
        {{}, Action::open, {false, "Open"}},
        {{photo}, Action::open, {true, "Open"}},
        {{photo}, Action::copyItem, {true, "Copy Item"}},
        {{photo, plain}, Action::copyItem, {true, "Copy 2 Items"}},
        {{photo, plain, projects}, Action::copyItem, {true, "Copy 3 Items"}},
        {{photo}, Action::openInWindow, {false, "Open in Window"}},
        {{photo, projects}, Action::openInWindow, {true, "Open in Window"}},
        {{projects}, Action::ignoreFolder, {true, "Ignore “Projects”"}},
        {{longFolder}, Action::ignoreFolder, {true, "Ignore “" + x30 + "..." + x30 + "”"}},
        {{photo}, Action::ignoreExtension, {true, "Ignore Extension “JPG”"}},
        // An item with no name to show is not offered: nothing to act on, no extension, no folder.
        {{}, Action::ignoreFolder, {false, "Ignore “”", false}},
        {{}, Action::ignoreExtension, {false, "Ignore Extension “”", false}},
        {{}, Action::addToFavorites, {false, "Add “” to Favorites", false}},
        {{plain}, Action::ignoreExtension, {false, "Ignore Extension “”", false}},
        {{projects}, Action::ignoreExtension, {false, "Ignore Extension “”", false}},
        {{longFolder}, Action::addToFavorites, {true, "Add “" + longName + "” to Favorites"}},
        // A favourite already is greyed under its name; a file or a folder that is gone is not offered.
        {{projects}, Action::addToFavorites, {false, "Add “Projects” to Favorites"}},
        {{photo}, Action::addToFavorites, {false, "Add “” to Favorites", false}},
        {{row(result((tree.path / "gone").string(), true))}, Action::addToFavorites,
         {false, "Add “” to Favorites", false}},
        {{photo}, Action::viewContents, {false, "View Contents"}},
        {{photo, archive}, Action::viewContents, {false, "View Contents"}},
        {{photo}, Action::moveToTrash, {true, "Move To Trash"}},
    };
    for (const auto& [rows, action, expected] : cases) {
        SCOPED_TRACE(itemOf(action).title + " with " + std::to_string(rows.size()) + " rows");
        // validate reads the rows through the targets callback, so they have to be in place first.
        targets = rows;
        EXPECT_EQ(validate(action), expected);
    }
    // With nothing to act on, the copy item keeps what it showed last, disabled; an item naming a row
    // goes.
    targets = {};
    EXPECT_EQ(validate(Action::copyItem, "Copy 3 Items"), (ResultActions::ItemState{false, "Copy 3 Items"}));
    EXPECT_EQ(validate(Action::ignoreFolder, "Ignore “Projects”"),
              (ResultActions::ItemState{false, "Ignore “”", false}));

    // Once ignored, the folder's and the extension's items are off; each search runs again.
    targets = {projects, photo};
    // From a mixed selection each command takes what it can use: the folder's path here, the
    // file's extension in the next call.
    actions.ignoreFolder();
    actions.ignoreExtension();
    EXPECT_EQ(searches, 2);
    EXPECT_TRUE(IgnoreItems(*defaults).contains(projects->fileURL));
    EXPECT_TRUE(IgnoreItems(*defaults).containsExtension("JPG"));
    targets = {projects};
    EXPECT_EQ(validate(Action::ignoreFolder), (ResultActions::ItemState{false, "Ignore “Projects”"}));
    targets = {photo};
    EXPECT_EQ(validate(Action::ignoreExtension), (ResultActions::ItemState{false, "Ignore Extension “JPG”"}));
    // Ignoring the same extension again leaves one entry, not two.
    actions.ignoreExtension();
    EXPECT_EQ(IgnoreItems(*defaults).pathExtensions().size(), 1u);

    targets = {longFolder};
    actions.addToFavorites();
    EXPECT_FALSE(validate(Action::addToFavorites).enabled);
}

TEST_F(ResultActionsFixture, OpenInWindowTakesTheFoldersAndDeleteImmediatelyAsksFirst)
{
    const auto projects = folder("Projects");
    // The file comes first, yet the command passes over it and opens only the folder. The window
    // is asked to close once.
    targets = {file("a.txt"), projects};
    actions.openInWindow();
    EXPECT_EQ(openedInWindows, std::vector<std::string>{projects->fileURL});
    EXPECT_EQ(closesAfterOpening, 1);
    const auto recent = RecentItems(*defaults).items;
    ASSERT_FALSE(recent.empty());
    // An opened folder also goes to the front of the recent items.
    EXPECT_EQ(recent.front().path, projects->fileURL);

    actions.deleteImmediately();
    ASSERT_EQ(confirmations.size(), 1u);
    // The question is put for all the targets, the file as well as the folder.
    EXPECT_EQ(confirmations[0], Deletor::confirmationFor(targets));
    EXPECT_TRUE(fs::exists(projects->fileURL)) << "refused, nothing goes";
}

TEST_F(ResultActionsFixture, ShortenedNamesKeepTheirEnds)
{
    // A limit of 9 leaves (9 - 3) / 2 = 3 letters on each side of the dots. A limit of 3 has no
    // room for dots and letters, so the text is simply cut. The accented text takes two bytes a
    // letter in UTF-8, and a limit of 7 still keeps two whole letters at each end, so the limit
    // counts characters. A text exactly as long as its limit is unchanged.
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    for (const auto& [text, limit, expected] : std::vector<Case>{{"short", 64, "short"},
                                                                 {"abcdefghij", 9, "abc...hij"},
                                                                 {"abcdefghij", 3, "abc"},
                                                                 {"äöüßéèêëïî", 7, "äö...ïî"},
                                                                 {"abcdefghij", 10, "abcdefghij"}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ResultActions::shortened(text, limit), expected);
    }
}

TEST_F(ResultActionsFixture, ThreeRowsToTheTrashWithOneFailureLoseOnlyTheRowsOfGoneFiles)
{
    const auto a = file("a.txt"), b = file("b.txt"), c = file("c d.txt");
    model->addMoreNodes({a, b, c});
    // The rows must be in the model before the action, or there would be nothing to see leaving.
    ASSERT_TRUE(main.loop->runUntil([&] { return model->displayItems().size() == 3; }));
    refused = b->fileURL;
    targets = {a, b, c};
    actions.moveToTrash();
    // Waits for both effects, the two rows leaving and the error being shown, without assuming
    // which comes first.
    ASSERT_TRUE(main.loop->runUntil([&] { return model->displayItems().size() == 1 && shown.size() == 1; }));
    // The very same node stays, not a new row for the same path.
    EXPECT_EQ(model->displayItems().front(), b);
    EXPECT_EQ(shown.front().code, EACCES);
    EXPECT_TRUE(fs::exists(b->fileURL));
    // A trashed file consists of two parts, the file itself under files and its record under info,
    // named after it with .trashinfo added. The name with a space is kept as it is in both.
    const fs::path trash = xdg.dir("data") / "Trash";
    for (const char* name : {"a.txt", "c d.txt"}) {
        EXPECT_TRUE(fs::exists(trash / "files" / name)) << name;
        EXPECT_TRUE(fs::exists(trash / "info" / (std::string(name) + ".trashinfo"))) << name;
    }
}

} // namespace
} // namespace tarnivo

#include "core/DefaultsStore.h"
#include "core/Logger.h"
#include "protocol/CollectingSearchDataSourceDelegate.h"
#include "query/ImageVisionCommand.h"
#include "query/SearchQuery.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/platform_fs/TempTree.h"
#include "tests/platform_vision/PictureFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarnivo {
namespace {

TEST(ImageVisionCommand, TermsAgainstLabels)
{
    const ImageClassification dogBeachPalm = {{"dog", 0.9f}, {"beach", 0.8f}, {"palm_tree", 0.5f}};
    struct Case {
        bool allItems;
        std::string terms;
        bool matches;
    };
    const std::vector<Case> cases = {
        {false, "dog,cat", true},   {true, "dog,cat", false},
        {true, "beach,palm tree", true}, // palm_tree reads as "palm tree"
        {false, "cat, dog", false}, // " dog" with its space is no label
        {true, "dog, beach", false}, {true, "dog,dog", false}, // each label counts once
        {true, "", true},           {false, "", false},
        {false, "DOG", true},       // terms are lowered
        {false, "dog,,", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageVisionCommand(c.allItems, c.terms, false).matches(dogBeachPalm), c.matches)
            << c.allItems << " " << c.terms;
        EXPECT_FALSE(ImageVisionCommand(c.allItems, c.terms, false).matches({})) << c.terms;
    }
}

TEST(ImageVisionCommand, QueryFormsAndVerdictsThroughTheClassifier)
{
    // Settings of its own, before the first parse reads them: other test programs of the run write the
    // run's settings file meanwhile.
    test::ScopedXdg xdg;
    const SearchQuery query("vacation : image is \"beach,palm tree\"");
    const auto command = query.parsed().findCommand<ImageVisionCommand>();
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->allItems);
    EXPECT_FALSE(command->notTag);
    EXPECT_EQ(command->commandToString(), "image is \"beach,palm tree\"");
    EXPECT_EQ(command->commandExample(), "image is \"**beach,palm tree**\"");
    EXPECT_TRUE(command->commandSupportsBooleanCombination());
    const auto includes = SearchQuery("x : image includes dog").parsed().findCommand<ImageVisionCommand>();
    ASSERT_TRUE(includes);
    EXPECT_FALSE(includes->allItems);
    EXPECT_FALSE(includes->isReplaceableWith(*command));
    EXPECT_TRUE(command->isReplaceableWith(*command->copy()));
    EXPECT_FALSE(ImageVisionFactory().create("ImageVision", {std::any(1)}, {}));

    // The user's model beside the built-in detectors: a red picture shows "red".
    auto& store = DefaultsStore::standard();
    store.set(ImageVisionCommand::modelKey, test::channelModel());
    store.set(ImageVisionCommand::labelsKey, test::channelLabels());
    testing::TempTree tree;
    const auto red = test::writePicture(tree.path("red.ppm"), 255, 0, 0);
    const auto text = tree.file("notes.txt", "not a picture");
    struct Case {
        std::string path, terms;
        bool notTag;
        CommandApplyResult verdict;
    };
    constexpr auto accept = CommandApplyResult::accept, exclude = CommandApplyResult::exclude;
    const std::vector<Case> cases = {
        {red, "red", false, accept},   {red, "blue,red", false, accept}, {red, "blue", false, exclude},
        {red, "red", true, exclude},   {red, "blue", true, accept},
        {text, "red", false, exclude}, {text, "red", true, exclude}, // no picture: out either way
    };
    CollectingSearchDataSourceDelegate feedback(false, [] { return false; });
    for (const auto& c : cases) {
        ImageVisionCommand vision(false, c.terms, c.notTag);
        SearchResult item({.supplier = SearchResultSupplier::fileSystem, .path = c.path});
        EXPECT_EQ(vision.commandImpApply(item, &feedback, query.parsed()), c.verdict) << c.path << " " << c.terms;
    }
    // A file that is no picture, a folder among them, leaves one log line a search, however many engines
    // hand it over and whichever copies of the command judge it; the next search says so again.
    const auto emptyPicture = tree.file("empty.png", "");
    const auto folder = tree.folder("pic-dir.png");
    const auto logLines = [&](const std::vector<std::string>& paths) {
        CollectingSearchDataSourceDelegate search(false, [] { return false; });
        ImageVisionCommand vision(false, "red", false);
        const auto copy = vision.copy();
        Logger::shouldLog = true;
        ::testing::internal::CaptureStdout();
        for (Command* judge : {static_cast<Command*>(&vision), copy.get()})
            for (const auto& path : paths) {
                SearchResult item({.supplier = SearchResultSupplier::fileSystem,
                                   .path = path,
                                   .isDirectory = std::filesystem::is_directory(path)});
                EXPECT_EQ(judge->commandImpApply(item, &search, query.parsed()), CommandApplyResult::exclude)
                    << path;
            }
        const std::string logged = ::testing::internal::GetCapturedStdout();
        Logger::shouldLog = false;
        std::vector<std::size_t> lines;
        for (const auto& path : paths) {
            std::size_t count = 0;
            for (std::size_t at = logged.find(path); at != std::string::npos; at = logged.find(path, at + 1))
                ++count;
            lines.push_back(count);
        }
        return lines;
    };
    for (int search = 0; search < 2; ++search)
        EXPECT_EQ(logLines({text, emptyPicture, folder}), (std::vector<std::size_t>{1, 1, 1})) << search;

    // A stopped search does not wait for the picture.
    CollectingSearchDataSourceDelegate stopped(false, [] { return true; });
    SearchResult item({.supplier = SearchResultSupplier::fileSystem, .path = red});
    (void)ImageVisionCommand(false, "red", false).commandImpApply(item, &stopped, query.parsed());

    // Settings naming no model that loads leave the built-in detectors.
    store.set(ImageVisionCommand::modelKey, tree.path("missing.onnx"));
    const auto builtIn = ImageVisionCommand::classifier(store);
    if (builtIn)
        EXPECT_EQ(builtIn->knownLabels().front(), "face");
    store.removeObject(ImageVisionCommand::modelKey);
    store.removeObject(ImageVisionCommand::labelsKey);
}

} // namespace
} // namespace tarnivo

#include "query/ui/AppleMLShowCategoriesVC.h"

#include "platform/vision/ImageClassifier.h"

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

// A classifier that only names its labels.
struct Labels : ImageClassifier {
    ImageClassification classify(const std::string&) const override { return {}; }
    std::vector<std::string> knownLabels() const override { return {"palm_tree", "dog", "cat_face", "hot_dog"}; }
};

TEST(AppleMLShowCategoriesVCContent, SortedLabelsAndTheFilter)
{
    const Labels labels;
    AppleMLShowCategoriesVCContent content(&labels);
    const auto strings = [](const std::vector<StringID>& rows) {
        std::vector<std::string> texts;
        for (const auto& row : rows)
            texts.push_back(row.string);
        return texts;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(strings(content.rows()), (V{"cat face", "dog", "hot dog", "palm tree"})); // by identifier
    content.searchText = "DOG";
    EXPECT_EQ(strings(content.indexContentFiltered()), (V{"dog", "hot dog"}));
    content.searchText = "";
    EXPECT_EQ(strings(content.indexContentFiltered()), strings(content.rows()));
    EXPECT_EQ(strings(AppleMLShowCategoriesVCContent(nullptr).rows()),
              V{AppleMLShowCategoriesVCContent::unavailableRow});
}

TEST(AppleMLShowCategoriesVC, OneWindowWhoseFilterNarrowsTheList)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    AppleMLShowCategoriesVC::show();
    auto* window = AppleMLShowCategoriesVC::shown();
    ASSERT_TRUE(window);
    AppleMLShowCategoriesVC::show();
    EXPECT_EQ(AppleMLShowCategoriesVC::shown(), window); // brought forward, not opened again
    EXPECT_EQ(window->windowTitle(), "Image Recognition Categories");
    const int all = window->table()->topLevelItemCount();
    EXPECT_GT(all, 0);
    window->filterField()->setText("FACE");
    for (int i = 0; i < window->table()->topLevelItemCount(); ++i)
        EXPECT_NE(window->table()->topLevelItem(i)->text(0).indexOf("face"), -1);
    window->filterField()->clear();
    EXPECT_EQ(window->table()->topLevelItemCount(), all);
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(AppleMLShowCategoriesVC::shown());
}

} // namespace
} // namespace tarnivo

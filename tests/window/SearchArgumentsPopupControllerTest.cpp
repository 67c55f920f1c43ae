/*
 * Checks the menu that adds search criteria to a query and takes them out again, first through its
 * controller with a fake text field, then through its view model with a hand-made environment.
 * Choosing an example looks at the present text: a command of that kind is removed if found and
 * inserted otherwise, with its changeable part selected for typing over. The controller tests
 * share a fixture that owns the field and the defaults.
 */
#include "window/SearchArgumentsPopupController.h"
#include "window/SearchArgumentsViewModel.h"

#include "core/DefaultsStore.h"
#include "query/SizeCommand.h"
#include "tests/core/UtilsTestSupport.h"
#include "window/QueryField.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

// A text field reduced to its text, its selection and a count of the searches asked for, so a test
// can see exactly what the pop-up wrote.
class FakeFields final : public QueryTextFieldsInterface {
  public:
    std::string text;
    std::optional<TextRange> selection;
    int searches = 0;

    void setDelegate(std::weak_ptr<QueryFieldDelegate>) override {}
    std::string stringValue() const override { return text; }
    void setStringValue(const std::string& value, bool performSearch) override
    {
        text = value;
        // New text drops the old selection, so a range found after choosing was set after the
        // text, not before it.
        selection.reset();
        searches += performSearch;
    }
    void setSelection(TextRange range) override { selection = range; }
    void makeFirstResponder() override {}
    void parentViewWillAppear() override {}
    void searchStopped() override {}
    void searchStarted() override {}
    void showQueryProblems() override {}

    std::string selected() const
    {
        if (!selection)
            return "(none)";
        // substr counts bytes while the range counts UTF-16 units. The two agree for ASCII text;
        // the test with wide characters therefore compares the range itself.
        return text.substr(selection->location, selection->length);
    }
};

class SearchArgumentsPopupTest : public ::testing::Test {
  protected:
    test::ScopedXdg xdg;
    DefaultsStore defaults{xdg.dir("config") / "defaults.json"};
    std::shared_ptr<FakeFields> fields = std::make_shared<FakeFields>();
    SearchArgumentsPopupController popup{SearchArgumentsContext::searchWindow, defaults};

    // The fixture holds the owning pointer. The pop-up must not keep the field alive, which a
    // later test relies on when it resets this pointer.
    void SetUp() override { popup.setQueryTextFields(fields); }
};

TEST_F(SearchArgumentsPopupTest, ChoosingACriterionInsertsItsExampleSelectedAndChoosingAgainRemovesIt)
{
    struct Case {
        std::string example, text, selected;
    };
    // Each case gives the example chosen, the text it must leave in an empty field and the part
    // then selected. The text may differ from the example: "bigger" is written as "larger", and
    // "Documents" becomes the placeholder "folder".
    const Case cases[] = {
        {": bigger than 100mb", ": larger than 100mb", "100mb"},
        {": inside Documents", ": inside folder", "folder"},
        {": locked", ": locked", "locked"},
        {": max name length 20", ": max name length 20", "20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.example);
        fields->text = "";
        popup.choose(c.example);
        EXPECT_EQ(fields->text, c.text);
        EXPECT_EQ(fields->selected(), c.selected);
        EXPECT_EQ(fields->searches, 0);
    }
    // A command is matched by its kind, not its amount: 3kb still checks the 100mb example.
    // Removing it takes the blank before it too, leaving "report".
    fields->text = "report : larger than 3kb";
    EXPECT_TRUE(popup.isChecked(": bigger than 100mb"));
    popup.choose(": bigger than 100mb");
    EXPECT_EQ(fields->text, "report");
    EXPECT_EQ(fields->selected(), "(none)");

    fields->text = ".jpg : tag red";
    EXPECT_TRUE(popup.isChecked(SearchArgumentsPopupController::tagExample("red")));
    EXPECT_FALSE(popup.isChecked(SearchArgumentsPopupController::tagExample("blue")));
    popup.choose(SearchArgumentsPopupController::tagExample("red"));
    EXPECT_EQ(fields->text, ".jpg");
}

TEST_F(SearchArgumentsPopupTest, AUtf16SelectionAfterWideCharacters)
{
    // Each \xC3\xA9 is two bytes but one UTF-16 unit, and the last four bytes are one character of
    // two units. The amount starts at unit 24; counting bytes would give 28.
    fields->text = "r\xC3\xA9sum\xC3\xA9 \xF0\x9F\x93\x84";
    popup.choose(": bigger than 100mb");
    EXPECT_EQ(fields->text, "r\xC3\xA9sum\xC3\xA9 \xF0\x9F\x93\x84 : larger than 100mb");
    // 6 letters, a blank, a surrogate pair, " : larger than " before the amount.
    EXPECT_EQ(fields->selection, (TextRange{6 + 1 + 2 + 15, 5}));
}

TEST_F(SearchArgumentsPopupTest, WithoutItsFieldThePopupReadsNothingAndWritesNothing)
{
    fields->text = ": locked";
    const auto command = SearchArgumentsCatalog::commandForExample(": locked");
    // This releases the last owner of the field. The calls below must find it gone and do nothing,
    // and queryText() must answer with an empty text.
    fields.reset();
    EXPECT_FALSE(popup.isChecked(": locked"));
    popup.choose(": locked");
    popup.remove(*command);
    popup.set("a", "a");
    EXPECT_EQ(popup.queryText(), "");
}

TEST_F(SearchArgumentsPopupTest, OptionsAndCriteria)
{
    EXPECT_FALSE(popup.showsInvisibleItems());
    popup.toggleShowInvisibleItems();
    EXPECT_TRUE(defaults.boolValue("searchInsideSystemAndApps"));
    popup.toggleShowInvisibleItems();
    EXPECT_FALSE(popup.showsInvisibleItems());

    const auto list = popup.criteria();
    // The position is fixed, so a criterion added before this one moves it. The title ends in dots
    // for the search window but not for the query editor.
    EXPECT_EQ(list[27].title, "Text Content...");
    SearchArgumentsPopupController editor(SearchArgumentsContext::queryEditor, defaults);
    EXPECT_EQ(editor.criteria()[27].title, "Text Content");
    // Both kinds offer image recognition.
    for (const auto& criteria : {list, editor.criteria()})
        EXPECT_TRUE(std::any_of(criteria.begin(), criteria.end(),
                                [](const auto& c) { return c.title == "Image Recognition"; }));

    const auto tags = SearchArgumentsPopupController::tags();
    ASSERT_FALSE(tags.empty());
    EXPECT_NE(tags.front().name, "None");
    EXPECT_TRUE(tags.front().color);
}

// The menu's model reads and writes the window only through its environment, and announces every
// change it applies.
TEST(SearchArgumentsViewModel, TogglesAndSwitchesThroughItsEnvironmentAndAnnouncesEachChange)
{
    std::string query;
    std::vector<std::pair<std::string, std::string>> written;
    bool soundex = false;
    SearchArgumentsViewModel::Environment env;
    env.currentQuery = [&] { return query; };
    // Records each write but leaves query as it was, so the test must set query itself to play a
    // window that took the text over.
    env.setQuery = [&](const std::string& text, const std::string& select) { written.emplace_back(text, select); };
    env.isSoundexOn = [&] { return soundex; };
    env.setSoundexOn = [&](bool on) { soundex = on; };
    SearchArgumentsViewModel model(std::move(env));
    int announced = 0;
    model.changes.add([&] { ++announced; });

    const std::string larger = ": bigger than 100mb";
    EXPECT_FALSE(model.isCommandActive(larger));
    model.toggle(larger);
    // The expected text and selection come from the catalog, so this checks that the model passes
    // the catalog's result on unchanged.
    const auto on = SearchArgumentsCatalog::toggledQuery("", larger);
    ASSERT_TRUE(on);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], std::pair(on->query, on->autoSelect));
    query = ": larger than 100mb";
    EXPECT_TRUE(model.isCommandActive(larger));
    model.toggle(larger);
    ASSERT_EQ(written.size(), 2u);
    // The command was the whole query, so switching it off writes an empty text with nothing to
    // select.
    EXPECT_EQ(written[1], std::pair(std::string(), std::string()));
    EXPECT_EQ(announced, 2);

    model.toggle("just words"); // no command: nothing written, nothing announced
    EXPECT_EQ(written.size(), 2u);
    EXPECT_EQ(announced, 2);

    model.setOption(SearchOption::soundex, true);
    EXPECT_TRUE(soundex);
    EXPECT_TRUE(model.isOptionOn(SearchOption::soundex));
    EXPECT_FALSE(model.isOptionOn(SearchOption::showInvisibleItems)); // the default environment's answer
    EXPECT_EQ(announced, 3);
    EXPECT_EQ(model.criteria(), SearchArgumentsCatalog::criteria(SearchArgumentsContext::searchWindow, false, true));
}

} // namespace
} // namespace tarnivo

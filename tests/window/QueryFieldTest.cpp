/*
 * Drives a QueryField through a fake view and a fake delegate and checks what it writes back to
 * either. A Row joins the three, while a Fixture supplies the settings, a run loop with a clock
 * the tests advance, an input locale and a queue that holds background work until a test runs it.
 * An edit is made by putting the text in the view and then telling the field, and waiting moves
 * the clock on and runs what came due. The environment's functions point into the Fixture, so it
 * has to be declared before the Rows that use it.
 */
#include "window/QueryField.h"
#include "query/QueryStyling.h"

#include "core/Preferences.h"
#include "core/StringUtils.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <ostream>

namespace tarnivo {

// GoogleTest finds this by argument-dependent lookup, so it stands in the named namespace and not
// in the unnamed one below. Without it a failed comparison could print the value as bytes instead
// of its three parts.
void PrintTo(const QueryFieldBelowText& below, std::ostream* os)
{
    *os << "{\"" << below.text << "\", " << below.hiddenUnits << ", \"" << below.extraTextSuggestion << "\"}";
}

namespace {

// Keeps the last value the field sent for each part of the widget. Setting the text does not
// report an edit, so a text the field writes itself does not come back to it as typing.
struct FakeFieldView final : QueryFieldView {
    std::string value;
    TextRange selection;
    bool scrolled = false;
    std::vector<QueryTextStyleRun> style;
    QueryFieldBelowText below;
    QueryFieldButton button = QueryFieldButton::returnSymbol;
    int focusCount = 0;

    std::string text() const override { return value; }
    void setText(const std::string& text) override
    {
        value = text;
        // The caret goes to the end, counted in UTF-16 units and not in bytes: "𝄞 x" is 6 bytes
        // long but puts the caret at 4, as the clef takes two units.
        selection = {static_cast<int>(utf16OffsetFromUtf8(text, text.size())), 0};
    }
    TextRange selectedRange() const override { return selection; }
    void focus(std::optional<TextRange> range) override
    {
        ++focusCount;
        // Focus without a range leaves the selection where it was.
        if (range)
            selection = *range;
    }
    bool isScrolledSideways() const override { return scrolled; }
    // Each call replaces the whole list, so an empty list means that no run is styled any more.
    void setTextStyle(const std::vector<QueryTextStyleRun>& runs) override { style = runs; }
    void showBelowText(const QueryFieldBelowText& value) override { below = value; }
    void showButton(QueryFieldButton state) override { button = state; }

    // Picks the runs drawn in the error colour, in the order the field sent them. Runs with
    // another colour or none are left out, so an empty result does not mean that the text is
    // unstyled.
    std::vector<TextRange> redRanges() const
    {
        std::vector<TextRange> ranges;
        for (const auto& run : style)
            if (run.color == QueryStyling::errorColor())
                ranges.push_back(run.range);
        return ranges;
    }
};

// Counts the calls only. `searches` goes up when a typing pause ends, `performs` when the user
// asks for the search with Return or the button, so a test can tell the two ways apart.
struct FakeFieldDelegate final : QueryFieldDelegate {
    int stops = 0, searches = 0, performs = 0, tabs = 0;
    void stopSearch() override { ++stops; }
    void doSearch() override { ++searches; }
    void performSearch() override { ++performs; }
    void tabKeyPressedFromSearchFieldWithNoCompletion() override { ++tabs; }
};

// One query row: its widgets, its window and the model between them.
struct Row {
    FakeFieldView view;
    std::shared_ptr<FakeFieldDelegate> window = std::make_shared<FakeFieldDelegate>();
    std::shared_ptr<QueryField> field;

    explicit Row(QueryField::Environment environment) : field(QueryField::create(std::move(environment)))
    {
        field->setView(&view);
        field->setDelegate(window);
    }
    // The field was given the address of `view`, which goes with this Row. The field itself is
    // shared and may be held elsewhere for longer, so it has to let go of the view first.
    ~Row() { field->setView(nullptr); }

    // The user types (or pastes) so that the text becomes `text`, caret at its end.
    void type(const std::string& text)
    {
        view.setText(text);
        // The call carries no text: the field reads it from the view, which must therefore hold
        // the new text already.
        field->controlTextDidChange();
    }
};

// What the rows of one test have in common. Rows built from the same Fixture act as several
// windows of one program, with the same settings, locale and clock.
struct Fixture {
    test::ScopedXdg xdg;
    test::ScopedRunLoop main;
    // The path is taken from `xdg`, so `xdg` has to stay declared above this member.
    DefaultsStore defaults{xdg.dir("config") / "defaults.json"};
    std::optional<std::string> inputLocale;
    // Work waits here until a test calls it, which lets the test choose when, and in which order,
    // the background answers arrive.
    std::deque<std::function<void()>> background;

    explicit Fixture(bool automatic = false) { defaults.set("startSearchesAutomatically", automatic); }

    // Can be called once for each Row. The functions capture this Fixture, so a locale set later
    // is seen by rows that already exist. Tests that need their own suggestions or history change
    // the returned copy before they build the Row.
    QueryField::Environment environment()
    {
        QueryField::Environment e;
        e.defaults = &defaults;
        e.inputLocale = [this] { return inputLocale; };
        e.runInBackground = [this](std::function<void()> work) { background.push_back(std::move(work)); };
        return e;
    }
    // Moves the clock first and then runs what has come due. With 0 seconds it only runs work that
    // is already posted.
    void wait(double seconds)
    {
        main.clock->advance(seconds);
        main.loop->runUntilIdle();
    }
};

} // namespace

// The pause is 0.66 s, starts again at each edit and is shared by the windows. Each block builds a
// new Fixture, so no pending search reaches the next block.
TEST(QueryField, TheTypingPauseStartsOneSearchForAllWindows)
{
    {
        // Three letters 0.3 s apart: each stops the search at once, one search 0.66 s after the last.
        Fixture f(true);
        Row row(f.environment());
        for (const char* text : {"a", "ab", "abc"}) {
            row.type(text);
            f.wait(0.3);
        }
        EXPECT_EQ(row.window->stops, 3);
        // By now 0.9 s have gone since the first letter but only 0.3 s since the last. A pause
        // that did not start again at each edit would have searched already.
        EXPECT_EQ(row.window->searches, 0);
        // 0.3 s and 0.37 s make 0.67 s since the last letter, just over the pause.
        f.wait(0.37);
        EXPECT_EQ(row.window->searches, 1);
        // A long wait shows that the pause fires once and does not repeat.
        f.wait(5);
        EXPECT_EQ(row.window->searches, 1);
    }
    {
        // Typing in two windows within the pause starts only the second window's search.
        Fixture f(true);
        Row first(f.environment()), second(f.environment());
        first.type("notes");
        f.wait(0.4);
        second.type("photos");
        // The first window's search would have come due 0.26 s into this wait. The second window's
        // pause still has 0.01 s to go when it ends.
        f.wait(0.65);
        EXPECT_EQ(second.window->searches, 0);
        f.wait(0.02);
        EXPECT_EQ(first.window->searches, 0);
        EXPECT_EQ(second.window->searches, 1);
    }
    {
        // Without automatic searching typing only stops; a text set to search still waits for the pause.
        Fixture f(false);
        Row row(f.environment());
        row.type("notes");
        f.wait(1);
        EXPECT_EQ(row.window->stops, 1);
        EXPECT_EQ(row.window->searches, 0);
        // The second argument asks for a search even though automatic searching is off. The checks
        // at 0.6 s and 0.7 s lie on either side of the pause.
        row.field->setStringValue("kind: image", true);
        EXPECT_EQ(row.field->stringValue(), "kind: image");
        f.wait(0.6);
        EXPECT_EQ(row.window->searches, 0);
        f.wait(0.1);
        EXPECT_EQ(row.window->searches, 1);
        // With false the text changes without starting a search, so the count stays at 1 after a
        // full second.
        row.field->setStringValue("quiet", false);
        f.wait(1);
        EXPECT_EQ(row.window->searches, 1);
    }
    {
        // A window gone before its pause ends starts nothing.
        Fixture f(true);
        auto row = std::make_unique<Row>(f.environment());
        // A second owner keeps the delegate alive after the Row is gone, so that its counter can
        // still be read.
        auto window = row->window;
        row->type("notes");
        row.reset();
        f.wait(1);
        EXPECT_EQ(window->searches, 0);
    }
}

// Edits less than the commit delay apart are gathered into one step. The checks place that delay
// between 0.5 s, when nothing can be undone yet, and 0.7 s after the last letter.
TEST(QueryField, QuickEditsFormOneUndoStep)
{
    Fixture f(true);
    Row row(f.environment());
    for (const char* text : {"p", "ph", "pho", "phot", "photo"}) {
        row.type(text);
        f.wait(0.5);
        EXPECT_FALSE(row.field->queryUndoManager().canUndo()) << "not yet committed at " << text;
    }
    f.wait(0.2);
    ASSERT_TRUE(row.field->queryUndoManager().canUndo());
    f.wait(1); // the typing pause has run its search
    // Taken once the typing search is over, so that any later difference could only come from undo
    // or redo.
    const int stops = row.window->stops, searches = row.window->searches;

    row.field->queryUndoManager().undo();
    EXPECT_EQ(row.field->stringValue(), "");
    // One undo took back all five letters, and no step is left below it.
    EXPECT_FALSE(row.field->queryUndoManager().canUndo());
    row.field->queryUndoManager().redo();
    EXPECT_EQ(row.field->stringValue(), "photo");
    // Longer than the typing pause, so a search started by undo or redo would have shown up in the
    // counts.
    f.wait(2);
    EXPECT_EQ(row.window->stops, stops);
    EXPECT_EQ(row.window->searches, searches);

    // A text set by the window is a step of its own, even right after typing.
    row.type("photos");
    // "photos" is not committed yet at this point. It has to become a step before the new text is
    // recorded, or the first undo below would go straight back to "photo".
    row.field->setStringValue("kind: pdf", false);
    row.field->queryUndoManager().undo();
    EXPECT_EQ(row.field->stringValue(), "photos");
    row.field->queryUndoManager().undo();
    EXPECT_EQ(row.field->stringValue(), "photo");
    // A new edit after undoing drops the redo steps.
    row.type("x");
    f.wait(0.7);
    // The two undos above left "photos" and "kind: pdf" to redo. Once the edit to "x" is
    // committed, both are gone.
    EXPECT_FALSE(row.field->queryUndoManager().canRedo());
    row.field->queryUndoManager().undo();
    EXPECT_EQ(row.field->stringValue(), "photo");
}

// The three seconds count from the last edit, and the marking is held back so that a word still
// being typed does not flash red.
TEST(QueryField, UnrecognisedCommandWordsTurnRedAfterThreeQuietSeconds)
{
    Fixture f;
    Row row(f.environment());
    // UTF-16 ranges: the clef is two units.
    row.type("𝄞 é : is pdf z");
    f.wait(2.9);
    row.type("𝄞 é : is pdf zz");
    f.wait(2.9);
    // 5.8 s have passed since the first text but only 2.9 s since the second, so the second edit
    // must have started the wait anew.
    EXPECT_TRUE(row.view.redRanges().empty());
    ASSERT_FALSE(row.view.style.empty());
    // The text is styled from the start, before any marking, and its first run carries no colour
    // of its own.
    EXPECT_FALSE(row.view.style.front().color);
    f.wait(0.2);
    // Counted in units: the clef takes 0 and 1, "é" is 3, the colon 5, "is" starts at 7, "pdf" at
    // 10 and "zz" at 14, two units long.
    EXPECT_EQ(row.view.redRanges(), (std::vector<TextRange>{{14, 2}}));

    // A text without such words cancels a pending marking; a "/" text is not coloured at all.
    row.type("notes : qq");
    row.type("notes : is pdf");
    f.wait(4);
    EXPECT_TRUE(row.view.redRanges().empty());
    row.type("notes : qq");
    row.type("/tmp : qq");
    f.wait(4);
    // Stricter than the check above: for a text that begins with a slash there are no runs at all,
    // not merely no red ones.
    EXPECT_TRUE(row.view.style.empty());
}

// Checks the ranges straight from the parser first, then that the field shows the same range. An
// operator with nothing to work on is the fault, not the bracket after it: "report AND (" marks
// AND at 7 with length 3.
TEST(QueryField, WhatKeepsATextFromBeingSearchedAsTyped)
{
    // An empty pair of brackets counts as nothing, so in "x NOT ( )" the NOT is marked. Brackets
    // inside quotes are plain text and take no part in the matching.
    const struct {
        const char* text;
        std::vector<TextRange> problems; // UTF-16
    } cases[] = {
        {"report AND (", {{7, 3}}},
        {"report AND", {{7, 3}}},
        {"x NOT", {{2, 3}}},
        {"x NOT ( )", {{2, 3}}},
        {"a ) b", {}}, // the words after an unmatched ")" take no part, which is no fault
        // A "(" that nothing closes is closed at the end.
        {"(a OR (b) ", {}},
        {"bilq (2023", {}},
        {"bilq (2023 OR 2024", {}},
        {"bilq AND (2023", {}},
        {"notes : qqqq", {{8, 4}}},
        {"(a OR b) and c : is pdf", {}},
        {"\"(\" report and \"x\"", {}},
        {"report : is pdf", {}},
        {"x : regex \"^(a|b)$\"", {}},
        {"𝄞 ( x", {}},
        {"𝄞 NOT", {{3, 3}}},
    };
    Fixture f;
    for (const auto& c : cases) {
        const QueryContainer query(c.text, QueryParseContext{&f.defaults, {}});
        // The unit matters for the last row: in "𝄞 NOT" the word starts at unit 3, but at byte 5.
        EXPECT_EQ(queryProblemRanges(query, TextUnit::utf16Units), c.problems) << c.text;
    }

    // The window that refused the text has it marked at once, not after the quiet seconds.
    Row row(f.environment());
    row.type("report AND (");
    // Typing alone marks nothing yet, so the red seen next comes from the call that follows.
    EXPECT_TRUE(row.view.redRanges().empty());
    row.field->showQueryProblems();
    EXPECT_EQ(row.view.redRanges(), (std::vector<TextRange>{{7, 3}}));
    // Past the three quiet seconds, the delayed marking neither removes the range nor adds it a
    // second time.
    f.wait(4);
    EXPECT_EQ(row.view.redRanges(), (std::vector<TextRange>{{7, 3}}));
}

// More than line ends is dropped: tabs, no-break spaces and the Unicode line separators go as
// well, while an ordinary space stays. The parts are joined with nothing between them.
TEST(QueryField, PastedLinesAreJoined)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"one\ntwo", "onetwo"},
        {"one\r\ntwo\n", "onetwo"},
        {"a\tb", "ab"},
        {"a b", "a b"},
        {"a\u00a0b\u2028c\u0085d", "abcd"},
        // A combining mark on a space keeps the character; an emoji stays whole.
        {"e\u0301 \u0301x 👍🏽", "e\u0301 \u0301x 👍🏽"},
        {"", ""},
    };
    for (const auto& [text, joined] : cases)
        EXPECT_EQ(trimAtNewLine(text), joined) << text;

    Fixture f;
    Row row(f.environment());
    row.type("kind:\npdf");
    // The joined text is written back to the view, so what the user sees and what was parsed are
    // the same.
    EXPECT_EQ(row.view.value, "kind:pdf");
    EXPECT_EQ(row.field->currentQuery()->baseString(), "kind:pdf");
}

// The parse made at the last edit is handed out again while it still fits, and a new one is made
// when a setting it depends on has changed. The comparisons are between pointers, so they tell a
// reused parse from an equal new one.
TEST(QueryField, ASearchTakesTheFieldsParseWhileItsTextAndSettingsHold)
{
    Fixture f;
    Row row(f.environment());
    row.type("report");
    EXPECT_EQ(row.field->parsedStringValue(), row.field->currentQuery());
    // A setting the parse read changed since the last edit: the search reads it anew.
    for (const std::string key : {"diacriticInsensitiveSearch", "showAppsFoundAnywhere"}) {
        f.defaults.set(key, true);
        const auto fresh = row.field->parsedStringValue();
        // The new parse is only returned. The field's current query stays the one made at the
        // edit.
        EXPECT_NE(fresh, row.field->currentQuery()) << key;
        EXPECT_EQ(fresh->baseString(), "report");
        EXPECT_TRUE(key == "showAppsFoundAnywhere" ? fresh->showAppsFromAnywhere()
                                                   : fresh->wantsDiacriticInsensitiveSearch());
        // Put back so that the next key is tested alone, and so that the old parse fits again
        // after the loop.
        f.defaults.set(key, false);
    }
    // Both settings were written in the meantime, yet the old parse is used again: the values
    // count, not the fact that something was set.
    EXPECT_EQ(row.field->parsedStringValue(), row.field->currentQuery());
}

// Runs each command on a field that shows a completion. The result of doCommandBy does not say
// whether anything happened: Return gives false and still starts a search.
TEST(QueryField, KeyTable)
{
    struct Case {
        QueryFieldCommand command;
        bool consumed;
        int performs, tabs;
        bool cancelsCompletion;
    };
    // Down leads to the results as Tab does without a completion. The two Option keys are
    // consumed, but this text is no folder path, so there is nothing to shorten and it stays as
    // typed.
    const std::vector<Case> cases = {
        {QueryFieldCommand::insertTabIgnoringFieldEditor, false, 0, 1, false},
        {QueryFieldCommand::insertNewline, false, 1, 0, false},
        {QueryFieldCommand::cancelOperation, false, 0, 0, true},
        {QueryFieldCommand::optionDeleteBackward, true, 0, 0, true},
        {QueryFieldCommand::optionMoveWordLeft, true, 0, 0, true},
        {QueryFieldCommand::moveDown, true, 0, 1, false},
        {QueryFieldCommand::other, false, 0, 0, false},
    };
    for (const auto& c : cases) {
        // A new field for each command, as the counters and the cancelled state would otherwise
        // carry over.
        Fixture f;
        Row row(f.environment());
        row.type(": sma");
        // Without a completion on show, the check that a command hides it would prove nothing.
        ASSERT_FALSE(row.view.below.text.empty());
        const std::string shown = row.view.below.text;
        EXPECT_EQ(row.field->doCommandBy(c.command), c.consumed) << static_cast<int>(c.command);
        EXPECT_EQ(row.window->performs, c.performs) << static_cast<int>(c.command);
        EXPECT_EQ(row.window->tabs, c.tabs) << static_cast<int>(c.command);
        EXPECT_EQ(row.field->userCanceledCompletion(), c.cancelsCompletion) << static_cast<int>(c.command);
        // Return hides the completion without marking it as cancelled, so the two conditions are
        // kept apart.
        const bool hidesCompletion = c.cancelsCompletion || c.command == QueryFieldCommand::insertNewline;
        EXPECT_EQ(row.view.below.text, hidesCompletion ? "" : shown) << static_cast<int>(c.command);
        EXPECT_EQ(row.view.value, ": sma") << static_cast<int>(c.command);
    }
}

// Tab has two outcomes, and the field consumes it in both: with a completion it changes the text,
// without one it tells the window to move on to the results.
TEST(QueryField, TabTakesTheCompletionUnlessCancelledSinceTheLastEdit)
{
    Fixture f(true);
    Row row(f.environment());
    row.type(": sma");
    // The typed part lies under the input, only the tail shows.
    EXPECT_EQ(row.view.below, (QueryFieldBelowText{": smaller", 5, ""}));
    EXPECT_TRUE(row.field->doCommandBy(QueryFieldCommand::insertTab));
    EXPECT_EQ(row.view.value, ": smaller");
    EXPECT_EQ(row.window->tabs, 0);
    f.wait(0.7);
    // Taking a completion counts as an edit: it starts the same pause as typing, and typing and
    // Tab together lead to one search.
    EXPECT_EQ(row.window->searches, 1);

    // Escape: no completion until the next edit; Tab moves on to the results.
    row.type(": sma");
    row.field->doCommandBy(QueryFieldCommand::cancelOperation);
    EXPECT_TRUE(row.field->doCommandBy(QueryFieldCommand::insertTab));
    EXPECT_EQ(row.view.value, ": sma");
    EXPECT_EQ(row.window->tabs, 1);
    row.type(": smal");
    // The new edit has lifted the cancelling, so the completion is back.
    EXPECT_EQ(row.view.below.text, ": smaller");
    EXPECT_TRUE(row.field->doCommandBy(QueryFieldCommand::insertTab));
    EXPECT_EQ(row.view.value, ": smaller");

    // Scrolled sideways: nothing shows, Tab still completes.
    row.view.scrolled = true;
    row.type(": sma");
    // The text below is aligned with the input from its start, which no longer fits once the input
    // has scrolled.
    EXPECT_EQ(row.view.below, QueryFieldBelowText{});
    EXPECT_TRUE(row.field->doCommandBy(QueryFieldCommand::insertTab));
    EXPECT_EQ(row.view.value, ": smaller");
}

// The flag in the result says whether the suggestion continues the typed text. When it is false
// the suggestion goes into a field of its own and the typed text is repeated, fully hidden, to
// place it.
TEST(QueryField, OtherSuggestionsShowAsAHintAfterTheText)
{
    Fixture f;
    auto environment = f.environment();
    environment.suggest = [](const QueryContainer& q, TextRange,
                             const std::vector<std::string>&) -> std::optional<AutoCompleteResult> {
        if (q.baseString() == "sa")
            return AutoCompleteResult{"Safari", false};
        return std::nullopt;
    };
    Row row(environment);
    row.type("sa");
    // Both units of "sa" are hidden, so "Safari" alone is visible, after the input.
    EXPECT_EQ(row.view.below, (QueryFieldBelowText{"sa", 2, "Safari"}));
    row.type("sax");
    // No suggestion for the new text also removes the hint that was showing for the old one.
    EXPECT_EQ(row.view.below, QueryFieldBelowText{});
}

// Words before the colon complete from the history as it stands when the user types.
TEST(QueryField, TheHistoryCompletesTheTypedText)
{
    Fixture f;
    std::vector<std::string> history = {"photos : max depth 2"};
    auto environment = f.environment();
    // Captures the list by reference, so the entry added further down is found without building a
    // new field.
    environment.historyQueries = [&history] { return history; };
    Row row(environment);
    row.type("calc no");
    // Tab is consumed although the history has nothing to offer yet, and the text stays as it is.
    EXPECT_TRUE(row.field->doCommandBy(QueryFieldCommand::insertTab));
    EXPECT_EQ(row.view.value, "calc no");
    history.insert(history.begin(), "calc notes");
    row.type("calc no");
    EXPECT_EQ(row.view.below.extraTextSuggestion, "calc notes");
    EXPECT_TRUE(row.field->doCommandBy(QueryFieldCommand::insertTab));
    // Tab puts in the whole entry, not only the part that was missing.
    EXPECT_EQ(row.view.value, "calc notes");
}

// The windows share one timer, so a new completion in one window takes over the timer of another.
// On the clock, the first completion appears at 0 s and the second at 4 s.
TEST(QueryField, ACompletionGoesAfterFiveSecondsOnOneKeyForAllWindows)
{
    Fixture f;
    Row first(f.environment()), second(f.environment());
    first.type(": sma");
    f.wait(4);
    second.type(": bigg");
    EXPECT_EQ(second.view.below.text, ": bigger");
    // At 8 s the first completion is past its five seconds, the second only four seconds old.
    f.wait(4);
    // The second window's clear replaced the first's.
    EXPECT_EQ(first.view.below.text, ": smaller");
    EXPECT_EQ(second.view.below.text, ": bigger");
    f.wait(1.1);
    // 5.1 s after the second edit its completion is gone. The first has no timer left and stays.
    EXPECT_EQ(second.view.below, QueryFieldBelowText{});
    EXPECT_EQ(first.view.below.text, ": smaller");
    // The prompt is never cleared.
    second.type("");
    EXPECT_EQ(second.view.below.text, "Search");
    // Longer than the five seconds after which a completion would have gone.
    f.wait(6);
    EXPECT_EQ(second.view.below.text, "Search");
}

// Past a length limit the suggestion is worked out away from the edit, so its answer can arrive
// when the text has already changed.
TEST(QueryField, ALongTextIsCompletedInTheBackgroundAndAnOlderAnswerIsDropped)
{
    Fixture f;
    Row row(f.environment());
    // These letters alone reach the limit, so any text that adds a command after them is above it.
    const std::string words(QueryField::completeAtOnceBytes, 'w');
    row.type(words + " : sm");
    row.type(words + " : big");
    EXPECT_EQ(row.view.below, QueryFieldBelowText{});
    // One piece of work for each edit: the second edit does not take the first out of the queue.
    ASSERT_EQ(f.background.size(), 2u);
    f.background.front()();
    f.background.pop_front();
    // The answer comes back through the run loop, so it needs a pass before the view is checked.
    f.wait(0);
    EXPECT_TRUE(row.view.below == QueryFieldBelowText{}) << "the answer for the older text shows";
    f.background.front()();
    f.background.pop_front();
    f.wait(0);
    EXPECT_TRUE(row.view.below.text == words + " : bigger");
    EXPECT_TRUE(row.field->doCommandBy(QueryFieldCommand::insertTab));
    EXPECT_TRUE(row.view.value == words + " : bigger");

    // Tab before the answer came: the suggestion is worked out then.
    row.type(words + " : sma");
    // The work queued for this edit is never run here, so Tab cannot be relying on its answer.
    EXPECT_TRUE(row.field->doCommandBy(QueryFieldCommand::insertTab));
    EXPECT_TRUE(row.view.value == words + " : smaller");

    // The field's own queue hands the answer to the main queue.
    auto environment = f.environment();
    // With no function given, the field falls back on a queue of its own.
    environment.runInBackground = nullptr;
    Row own(environment);
    own.type(words + " : bigg");
    // This answer comes from real background work, so a single pass of the loop could be too
    // early. The loop runs until the text shows.
    EXPECT_TRUE(f.main.loop->runUntil([&] { return !own.view.below.text.empty(); }));
    EXPECT_TRUE(own.view.below.text == words + " : bigger");
}

// The part before "_" or "-" has to be exactly "en", so "en-GB" passes and "eng" does not. An
// unknown locale counts as English.
TEST(QueryField, ThePromptFollowsTheInputLocale)
{
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::nullopt, true}, {"en", true},  {"en_US", true}, {"en-GB", true},
        {"de_DE", false},     {"eng", false}, {"ja", false},   {"", false},
    };
    for (const auto& [locale, english] : cases)
        EXPECT_EQ(isEnglishBasedInputSource(locale), english) << locale.value_or("none");

    Fixture f;
    f.inputLocale = "en_US";
    Row row(f.environment());
    // The prompt shows as soon as the view is attached, before any edit.
    EXPECT_EQ(row.view.below.text, "Search");
    f.inputLocale = "ru_RU";
    // The field is told of the change and then asks the environment's function again.
    row.field->inputSourceChanged();
    EXPECT_EQ(row.view.below.text, "");
    f.inputLocale.reset();
    row.field->inputSourceChanged();
    EXPECT_EQ(row.view.below.text, "Search");
    row.type("a");
    EXPECT_EQ(row.view.below.text, "");
}

// One action serves both states: it starts a search when none is running and stops the one that
// is.
TEST(QueryField, ButtonFollowsTheSearchAndTheSetting)
{
    Fixture f(false);
    Row row(f.environment());
    EXPECT_EQ(row.view.button, QueryFieldButton::returnSymbol);
    row.field->startStopAction();
    EXPECT_EQ(row.window->performs, 1);
    row.field->searchStarted();
    // Lets posted work run before the button is read.
    f.wait(0);
    EXPECT_EQ(row.view.button, QueryFieldButton::stop);
    row.field->startStopAction();
    EXPECT_EQ(row.window->stops, 1);
    // A settings change during the search leaves the stop button; afterwards the setting decides.
    f.defaults.set("startSearchesAutomatically", true);
    Preferences::PostDidChangeNotification();
    f.wait(0);
    EXPECT_EQ(row.view.button, QueryFieldButton::stop);
    row.field->searchStopped();
    f.wait(0);
    // With automatic searching on, the field offers no button to start a search.
    EXPECT_EQ(row.view.button, QueryFieldButton::hidden);
    f.defaults.set("startSearchesAutomatically", false);
    Preferences::PostDidChangeNotification();
    f.wait(0);
    EXPECT_EQ(row.view.button, QueryFieldButton::returnSymbol);
}

// The mode travels as an integer tag, as a button would keep it. Starting at 0, three clicks give
// content, any and name, and a tag outside the known cases, such as 7, leads to name.
TEST(QueryField, ModeButtonCyclesThroughItsThreeCases)
{
    std::int64_t tag = 0;
    std::vector<std::string> titles;
    for (int click = 0; click < 3; ++click) {
        const auto mode = nextEasySearchMode(tag);
        tag = static_cast<std::int64_t>(mode);
        titles.emplace_back(easySearchModeTitle(mode));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"content", "any", "name"}));
    EXPECT_EQ(nextEasySearchMode(7), EasySearchMode::name);
}

} // namespace tarnivo

#pragma once

#include "core/DefaultsStore.h"
#include "core/Operation.h"
#include "query/QueryContainer.h"
#include "query/QueryStyling.h"
#include "query/SearchAutoComplete.h"
#include "search/browse/LiveDirectory.h"
#include "window/QueryFieldUndoManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// What the query field asks of its window.
class QueryFieldDelegate {
  public:
    virtual ~QueryFieldDelegate() = default;
    // Every edit stops the window's running search at once.
    virtual void stopSearch() = 0;
    // The typing pause after the last edit is over (automatic searching, or a text set to search).
    virtual void doSearch() = 0;
    // Return, or the button while it shows the Return symbol.
    virtual void performSearch() = 0;
    // Tab with nothing to complete: the focus moves on to the results.
    virtual void tabKeyPressedFromSearchFieldWithNoCompletion() = 0;
    // A text that starts with "/" is a folder listing: the window lists it and answers, later on the
    // main thread, what the field suggests, or none when it names no folder.
    virtual void processLiveDirectoryUpdate(const QueryContainer& query,
                                            std::function<void(const std::optional<LiveDirectory::Result>&)> answer)
    {
        (void)query;
        answer(std::nullopt);
    }
    // The text of the folder one level up from a "/" text, which the window lists.
    virtual std::string moveUpLive(const std::string& text) { return text; }
};

// How a window drives its query field. Selections count UTF-16 units, as the widget does.
class QueryTextFieldsInterface {
  public:
    virtual ~QueryTextFieldsInterface() = default;
    virtual void setDelegate(std::weak_ptr<QueryFieldDelegate> delegate) = 0;
    virtual std::string stringValue() const = 0;
    // The parse of stringValue().
    virtual std::shared_ptr<const QueryContainer> parsedStringValue() const
    {
        return std::make_shared<const QueryContainer>(stringValue());
    }
    // Replaces the text as one undo step of its own; with performSearch the search starts after the
    // typing pause whatever the setting.
    virtual void setStringValue(const std::string& text, bool performSearch) = 0;
    virtual void setSelection(TextRange range) = 0;
    virtual void makeFirstResponder() = 0;
    virtual void parentViewWillAppear() = 0;
    virtual void searchStopped() = 0;
    virtual void searchStarted() = 0;
    // The window did not search the text: what keeps it from being read as typed turns red at once.
    virtual void showQueryProblems() = 0;
};

// The field under the input: the prompt, or a completion whose first `hiddenUnits` UTF-16 units are
// drawn clear (they lie under the typed text), and a hint drawn after it.
struct QueryFieldBelowText {
    std::string text;
    int hiddenUnits = 0;
    std::string extraTextSuggestion;
    bool operator==(const QueryFieldBelowText&) const = default;
};

enum class QueryFieldButton { returnSymbol, stop, hidden };

// The widgets the field model drives: the input field, the field under it and the start/stop button.
class QueryFieldView {
  public:
    virtual ~QueryFieldView() = default;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
    // The selection or caret, in UTF-16 units.
    virtual TextRange selectedRange() const = 0;
    // Focuses the input, selecting the range when one is given.
    virtual void focus(std::optional<TextRange> selection) = 0;
    // The input's text is scrolled sideways, so a suggestion under it would not line up.
    virtual bool isScrolledSideways() const = 0;
    // Colour runs over the text in UTF-16 units, applied in order.
    virtual void setTextStyle(const std::vector<QueryTextStyleRun>& runs) = 0;
    virtual void showBelowText(const QueryFieldBelowText& below) = 0;
    virtual void showButton(QueryFieldButton button) = 0;
};

// The commands a key gives in the input field.
enum class QueryFieldCommand {
    insertTab,
    insertTabIgnoringFieldEditor,
    insertNewline,
    cancelOperation,
    // Delete and Left arrow with the Alt key held.
    optionDeleteBackward,
    optionMoveWordLeft,
    // Down: on to the results, as nothing in a one-line field goes down.
    moveDown,
    other,
};

// The search-mode button's cases, in the order a click advances them.
enum class EasySearchMode : std::int64_t { name = 0, content = 1, any = 2 };
// The case after the button's tag (a tag above 2 counts as any).
EasySearchMode nextEasySearchMode(std::int64_t tag);
const char* easySearchModeTitle(EasySearchMode mode);

// The prompt shows under English input: no input locale at all, or an English one ("en", "en_GB",
// "en-US").
bool isEnglishBasedInputSource(const std::optional<std::string>& inputLocale);

// What keeps a text from being searched as typed, as ranges of its text in `unit`: words after the colon
// that no command takes, and an "and" or "NOT" with nothing after it. A "(" that nothing closes is no
// problem: the group ends with the text.
std::vector<TextRange> queryProblemRanges(const QueryContainer& query, TextUnit unit);

// Joins pasted lines: drops every character made only of whitespace or newline scalars except the plain
// space, without putting anything in its place.
std::string trimAtNewLine(std::string_view text);

// The query row's behaviour without its widgets: parses every edit, stops the running search and starts
// the next after the typing pause (one pending start for every window), offers one completion that Tab
// takes, colours the commands and marks unrecognised ones red once the text is left alone, and keeps an
// undo history in which quick edits form one step. Main thread only; made with create().
class QueryField final : public QueryTextFieldsInterface, public std::enable_shared_from_this<QueryField> {
  public:
    // The suggestion for a text, its selection and the query history (newest first).
    using Suggest = std::function<std::optional<AutoCompleteResult>(const QueryContainer&, TextRange,
                                                                     const std::vector<std::string>&)>;

    struct Environment {
        DefaultsStore* defaults = nullptr; // null: the standard store
        // The current input locale (none: no input method).
        std::function<std::optional<std::string>()> inputLocale = [] { return std::nullopt; };
        // The query history as it stands, newest first, read on the main thread for every suggestion.
        // Null: no history.
        std::function<std::vector<std::string>()> historyQueries;
        Suggest suggest = [](const QueryContainer& q, TextRange r, const std::vector<std::string>& history) {
            return SearchAutoComplete::suggestCompletion(q, r, history);
        };
        // Where a completion for a long text is worked out; its answer comes back on the main queue.
        // Null: one background queue that every field shares.
        std::function<void(std::function<void()>)> runInBackground;
    };

    static std::shared_ptr<QueryField> create(Environment environment);
    static std::shared_ptr<QueryField> create() { return create(Environment{}); }

    // The widgets, or null once they are gone.
    void setView(QueryFieldView* view);

    // QueryTextFieldsInterface
    void setDelegate(std::weak_ptr<QueryFieldDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::string stringValue() const override;
    // The parse the field made for its colouring, while its text and the settings it read hold.
    std::shared_ptr<const QueryContainer> parsedStringValue() const override;
    void setStringValue(const std::string& text, bool performSearch) override;
    void setSelection(TextRange range) override;
    void makeFirstResponder() override;
    void parentViewWillAppear() override;
    void searchStopped() override;
    void searchStarted() override;
    void showQueryProblems() override;

    // From the widgets: the user edited the text.
    void controlTextDidChange() { controlTextDidChange(false); }
    // A key's command; true when the field consumed it.
    bool doCommandBy(QueryFieldCommand command);
    void inputSourceChanged() { showSearchPromptPlaceholder(); }
    // The start/stop button was clicked.
    void startStopAction();

    QueryFieldUndoManager& queryUndoManager() { return undoManager; }
    const std::shared_ptr<const QueryContainer>& currentQuery() const { return currentQuery_; }
    const QueryFieldBelowText& belowText() const { return below; }
    QueryFieldButton button() const { return button_; }
    bool userCanceledCompletion() const { return userCanceledCompletion_; }

    static constexpr double startSearchDelay = 0.66;
    static constexpr double clearBadRangesDelay = 3.0;
    static constexpr double clearAutocompleteDelay = 5.0;
    static constexpr double undoCommitDelay = 0.6;
    static constexpr const char* searchPlaceholder = "Search";
    // Texts up to this many bytes are completed at once; longer ones in the background, since their
    // completion can take longer than a frame.
    static constexpr std::size_t completeAtOnceBytes = 8192;

  private:
    explicit QueryField(Environment environment);

    DefaultsStore& defaults() const;
    bool startsSearchesAutomatically() const;
    void controlTextDidChange(bool alwaysStartSearch);
    void update(bool suggestAutoCompleteString);
    void setAutoCompleteString();
    // The suggestion of a "/" text, from the window's listing of it.
    void showLiveDirectorySuggestion();
    void showLiveDirectorySuggestion(const std::optional<LiveDirectory::Result>& result);
    void showCompletion(const std::optional<AutoCompleteResult>& result);
    // The suggestion for the current text and selection: the one already worked out for it, else now.
    std::optional<AutoCompleteResult> suggestionNow();
    std::vector<std::string> historyQueries() const;
    void clearSuggestions();
    void setBelowText(const std::string& belowText, const std::string& aboveText);
    void setBelow(QueryFieldBelowText value);
    void showSearchPromptPlaceholder();
    void hiliteCommands();
    // The colour runs with the problem words in red; none when the text has no problems.
    std::optional<std::vector<QueryTextStyleRun>> problemStyle() const;
    void scheduleUndoCommit();
    void commitUndoState();
    void restoreQueryValue(const std::string& value);
    void updateStartStopButton(bool searchInProgress);
    void showButtonState(QueryFieldButton state);

    Environment environment;
    QueryFieldView* view = nullptr;
    std::weak_ptr<QueryFieldDelegate> delegate_;
    std::shared_ptr<const QueryContainer> currentQuery_;
    TextRange lastFieldSelection;
    QueryFieldBelowText below;
    QueryFieldButton button_ = QueryFieldButton::returnSymbol;
    bool userCanceledCompletion_ = false;
    // Counts text updates; a completion belongs to the update it was asked for.
    std::uint64_t generation = 0;
    std::optional<std::uint64_t> suggestionGeneration;
    std::optional<AutoCompleteResult> suggestion;
    // What Tab takes in a "/" text: the listing's completion.
    std::optional<std::string> liveSuggestion;
    std::shared_ptr<Operation> previousErrorHiliteOperation;
    QueryFieldUndoManager undoManager;
    std::string undoBaseline;
    bool isApplyingUndo = false;
    std::shared_ptr<Operation> pendingUndoCommit;
};

} // namespace tarnivo

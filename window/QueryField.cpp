/*
 * Runs a query text field on top of an attached view: it parses and colours the text, offers
 * completions, keeps undo steps and starts or stops searches through a delegate. An edit enters at
 * controlTextDidChange, which stops the current search, schedules a new one if wanted and calls
 * update. update replaces the parse, raises generation and then refreshes suggestions, colours and
 * the undo timer. Suggestions that arrive later are compared with generation and dropped when the
 * text has moved on. Delayed and queued work holds the field weakly, and the view and delegate may
 * both be absent.
 */
#include "window/QueryField.h"

#include <algorithm>

#include "core/GCDAdditions.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/Preferences.h"
#include "core/SerialQueue.h"
#include "core/StringUtils.h"
#include "query/QueryStyling.h"
#include "query/TextSupport.h"

#include <unicode/uchar.h>

namespace tarnivo {

namespace {

// Tab to carriage return and U+0085 are control characters in Unicode, not separators, so the
// category test below would miss them.
bool isWhitespaceOrNewline(int32_t c)
{
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85)
        return true;
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Positions given to the view count UTF-16 units while the text is UTF-8: "é" as one code point is
// two bytes but one unit, and most emoji are four bytes and two units.
int utf16Length(std::string_view text)
{
    return static_cast<int>(utf16OffsetFromUtf8(text, text.size()));
}

// The static queue is made at first use and shared by all fields whose environment brings no
// runInBackground.
void runOnFieldQueue(std::function<void()> work)
{
    static SerialQueue queue("QueryFieldCompletion");
    queue.addOperation(std::move(work));
}

} // namespace

// Tags other than 0 and 1, negative ones included, lead to name, which closes the cycle.
EasySearchMode nextEasySearchMode(std::int64_t tag)
{
    switch (tag) {
    case 0:
        return EasySearchMode::content;
    case 1:
        return EasySearchMode::any;
    default:
        return EasySearchMode::name;
    }
}

const char* easySearchModeTitle(EasySearchMode mode)
{
    switch (mode) {
    case EasySearchMode::name:
        return "name";
    case EasySearchMode::content:
        return "content";
    case EasySearchMode::any:
        break;
    }
    return "any";
}

// An unknown locale counts as English. "en", "en_US" and "en-GB" pass, "eng" does not; the size
// test comes before name[2], so a bare "en" is not read past its end.
bool isEnglishBasedInputSource(const std::optional<std::string>& inputLocale)
{
    if (!inputLocale)
        return true;
    const std::string_view name = *inputLocale;
    return name.substr(0, 2) == "en" && (name.size() == 2 || name[2] == '_' || name[2] == '-');
}

std::vector<TextRange> queryProblemRanges(const QueryContainer& query, TextUnit unit)
{
    SentenceComponents problems = query.invalidCommandAreaWords();
    // Taken in graphemes because the word positions it is compared with are in graphemes. The
    // requested unit applies only to the ranges returned at the end.
    const auto recognised = QueryStyling::wordRangesRecognisedByCommands(query, TextUnit::graphemes);
    const auto isCommandWord = [&](const SentenceComponent& t) {
        return std::any_of(recognised.begin(), recognised.end(), [&](const TextRange& r) {
            // The whole word has to lie inside the range: location 4 with length 5 covers a word
            // from 5 to 9, but not one from 8 to 10.
            return r.location <= t.position.lowerBound && t.position.upperBound <= r.location + r.length;
        });
    };
    const auto isOperatorWord = [&](const SentenceComponent& t) {
        // "and" counts in any case, "NOT" only in capitals, so a lower-case "not" is an ordinary
        // word here. Quoted words and words that belong to a command are no operators.
        return !t.wasInQuotes && !isCommandWord(t) && (t.textLowered == "and" || t.textOriginalCase == "NOT");
    };
    const auto isParen = [&](const SentenceComponent& t, const char* paren) {
        return t.isStructuralParen() && t.textOriginalCase == paren && !isCommandWord(t);
    };
    // A "(" that nothing closes is closed at the end, and an unmatched ")" ends the expression: neither
    // keeps the text from being searched. An operator is left without an operand when only opening
    // parentheses stand between it and the end or a ")".
    const SentenceComponents& words = query.allWords();
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!isOperatorWord(words[i]))
            continue;
        // In "a and ((" the scan skips both parentheses and reaches the end, so "and" is marked;
        // in "a and (b" it stops at "b" and nothing is. In "a and NOT" only "NOT" is marked,
        // because "and" is followed by a word.
        std::size_t next = i + 1;
        while (next < words.size() && isParen(words[next], "("))
            ++next;
        if (next == words.size() || isParen(words[next], ")"))
            problems.push_back(words[i]);
    }
    // The operators were appended after the invalid command words, so the list is put back into
    // text order before it is converted.
    std::sort(problems.begin(), problems.end(), [](const SentenceComponent& a, const SentenceComponent& b) {
        return a.position.lowerBound < b.position.lowerBound;
    });
    return partLocationsToRanges(problems, query.baseString(), unit);
}

// Works on the whole text, not just its ends: "a\nb" becomes "ab", and tabs and no-break spaces go
// too, while plain spaces stay. A cluster that also holds something other than whitespace, such as
// a space with a combining mark, is kept.
std::string trimAtNewLine(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (const auto& character : graphemeClusters(text))
        if (character == " " || !everyScalar(character, isWhitespaceOrNewline))
            kept += character;
    return kept;
}

std::shared_ptr<QueryField> QueryField::create(Environment environment)
{
    std::shared_ptr<QueryField> field(new QueryField(std::move(environment)));
    std::weak_ptr<QueryField> weak = field;
    Preferences::PreferencesDidChangeNotification([weak] {
        MainQueue::post([weak] {
            // A running search keeps its stop button; searchStopped reads the changed setting
            // later.
            if (auto self = weak.lock(); self && self->button_ != QueryFieldButton::stop)
                self->updateStartStopButton(false);
        });
    });
    // Has to run once the shared_ptr owns the field, since update hands out weak_from_this. It
    // also gives currentQuery_ its first value, which the other methods dereference without a
    // test.
    field->update(true);
    return field;
}

// defaults, historyQueries and runInBackground may be left empty and have fallbacks. suggest and
// inputLocale are called without a test, so they have to be set, already for the update in create.
QueryField::QueryField(Environment environment) : environment(std::move(environment))
{
    if (!this->environment.runInBackground)
        this->environment.runInBackground = runOnFieldQueue;
}

DefaultsStore& QueryField::defaults() const
{
    return environment.defaults ? *environment.defaults : DefaultsStore::standard();
}

bool QueryField::startsSearchesAutomatically() const
{
    return defaults().boolValue("startSearchesAutomatically");
}

// The view is held as a plain pointer, so its owner has to pass null here before destroying it.
void QueryField::setView(QueryFieldView* newView)
{
    view = newView;
    if (!view)
        return;
    // Set before update, so that the text already in the view does not become an undo step when
    // the commit timer fires.
    undoBaseline = view->text();
    update(true);
    // The button state is kept while no view is attached and is handed over here.
    view->showButton(button_);
}

std::string QueryField::stringValue() const
{
    return view ? view->text() : std::string();
}

void QueryField::setStringValue(const std::string& text, bool performSearch)
{
    // Closes the step for text typed before, which would otherwise merge with this replacement.
    // The second commit below records the replacement at once instead of after the pause.
    commitUndoState();
    if (view)
        view->setText(text);
    update(false);
    commitUndoState();
    if (performSearch)
        controlTextDidChange(true);
}

void QueryField::setSelection(TextRange range)
{
    if (view)
        view->focus(range);
}

void QueryField::makeFirstResponder()
{
    if (view)
        view->focus(std::nullopt);
}

void QueryField::parentViewWillAppear()
{
    makeFirstResponder();
    setAutoCompleteString();
}

void QueryField::searchStarted()
{
    std::weak_ptr<QueryField> weak = weak_from_this();
    // Posted, as in searchStopped, so a start and a stop reported one after the other change the
    // button in that order.
    MainQueue::post([weak] {
        if (auto self = weak.lock())
            self->showButtonState(QueryFieldButton::stop);
    });
}

void QueryField::searchStopped()
{
    std::weak_ptr<QueryField> weak = weak_from_this();
    MainQueue::post([weak] {
        if (auto self = weak.lock())
            self->updateStartStopButton(false);
    });
}

// When no search runs, the return symbol shows only if searches have to be started by hand.
void QueryField::updateStartStopButton(bool searchInProgress)
{
    if (searchInProgress)
        showButtonState(QueryFieldButton::stop);
    else
        showButtonState(startsSearchesAutomatically() ? QueryFieldButton::hidden : QueryFieldButton::returnSymbol);
}

void QueryField::showButtonState(QueryFieldButton state)
{
    button_ = state;
    if (view)
        view->showButton(state);
}

void QueryField::startStopAction()
{
    auto d = delegate_.lock();
    if (!d)
        return;
    if (button_ == QueryFieldButton::stop)
        d->stopSearch();
    else
        d->performSearch();
}

void QueryField::controlTextDidChange(bool alwaysStartSearch)
{
    // Read before the trimming below, because setting the text may move the selection.
    lastFieldSelection = view ? view->selectedRange() : TextRange{};
    if (view) {
        const std::string text = view->text();
        if (std::string trimmed = trimAtNewLine(text); trimmed != text)
            view->setText(trimmed);
    }
    // The running search is for the old text, so it stops at once, even if no new one is going to
    // start.
    if (auto d = delegate_.lock())
        d->stopSearch();
    if (alwaysStartSearch || startsSearchesAutomatically()) {
        // One key for every window: an edit anywhere replaces a start that has not begun.
        std::weak_ptr<QueryField> weak = weak_from_this();
        GCDAdditions::cancelPreviousThenPerform(startSearchDelay, [weak] {
            if (auto self = weak.lock())
                if (auto d = self->delegate_.lock())
                    d->doSearch();
        });
    }
    update(true);
}

std::shared_ptr<const QueryContainer> QueryField::parsedStringValue() const
{
    std::string text = stringValue();
    // The replacement swaps one byte for one byte, so positions in the parse still fit the field's
    // text. A text with a newline differs from the one update parsed and is parsed anew here.
    std::replace(text.begin(), text.end(), '\n', ' ');
    const DefaultsStore& defaults = environment.defaults ? *environment.defaults : DefaultsStore::standard();
    // A setting the parse read may have changed since the last edit.
    if (currentQuery_ && currentQuery_->baseString() == text && currentQuery_->preferencesHold(defaults))
        return currentQuery_;
    return std::make_shared<const QueryContainer>(text, QueryParseContext{environment.defaults, {}});
}

void QueryField::update(bool suggestAutoCompleteString)
{
    const std::string text = stringValue();
    LogFunc("query field: " + text);
    // The parse and the generation have to change before the calls below, which read both. A
    // suggestion asked for at generation 7 is dropped once an edit has made it 8.
    currentQuery_ = std::make_shared<const QueryContainer>(text, QueryParseContext{environment.defaults, {}});
    ++generation;
    if (suggestAutoCompleteString)
        setAutoCompleteString();
    else
        clearSuggestions();
    hiliteCommands();
    // A cancelled completion stays cancelled until the text is processed again.
    userCanceledCompletion_ = false;
    scheduleUndoCommit();
}

void QueryField::showLiveDirectorySuggestion()
{
    // Cleared before asking, so that Tab cannot insert the suggestion for an older text while the
    // answer is pending.
    liveSuggestion.reset();
    auto d = delegate_.lock();
    if (!d) {
        clearSuggestions();
        return;
    }
    // The answer belongs to the text it was asked for.
    d->processLiveDirectoryUpdate(*currentQuery_, [weak = weak_from_this(), asked = generation](const auto& result) {
        if (auto self = weak.lock(); self && self->generation == asked)
            self->showLiveDirectorySuggestion(result);
    });
}

void QueryField::showLiveDirectorySuggestion(const std::optional<LiveDirectory::Result>& result)
{
    if (!result || (view && view->isScrolledSideways())) {
        clearSuggestions();
        return;
    }
    const std::string input = stringValue();
    const std::string shown = result->displaySuggestionMatchingInputCase();
    if (!shown.empty() && shown != input) {
        // Tab inserts this form, while the line below the field shows the one that follows the
        // case of the input.
        liveSuggestion = result->displaySuggestion();
        // A suggestion that continues the input is shown as its extension: "/Us" with "/Users".
        // Any other is shown apart, as the extra text.
        if (shown.starts_with(input)) {
            setBelowText(shown, input);
        } else {
            // setBelowText empties the extra text, so it is filled in afterwards and shown by a
            // second call.
            setBelowText(input, input);
            below.extraTextSuggestion = shown;
            setBelow(below);
        }
        return;
    }
    below.extraTextSuggestion.clear();
    showSearchPromptPlaceholder();
}

void QueryField::setAutoCompleteString()
{
    if (currentQuery_->isLiveDirectoryPrompt()) {
        showLiveDirectorySuggestion();
        return;
    }
    if (view && view->isScrolledSideways()) {
        clearSuggestions();
        return;
    }
    const auto query = currentQuery_;
    const TextRange selection = lastFieldSelection;
    const std::uint64_t askedFor = generation;
    // Short texts, measured in bytes, get their suggestion in this call; longer ones go to the
    // background so that typing does not wait.
    if (query->baseString().size() <= completeAtOnceBytes) {
        suggestion = environment.suggest(*query, selection, historyQueries());
        suggestionGeneration = askedFor;
        showCompletion(suggestion);
        return;
    }
    // A suggestion for an older text must not show under this one.
    clearSuggestions();
    std::weak_ptr<QueryField> weak = weak_from_this();
    // The work gets the shared parse and copies of the selection and history, so it does not touch
    // the field until it is back on the main queue.
    environment.runInBackground([weak, query, selection, askedFor, suggest = environment.suggest,
                                 history = historyQueries()] {
        auto result = suggest(*query, selection, history);
        MainQueue::post([weak, askedFor, result = std::move(result)] {
            auto self = weak.lock();
            if (!self || self->generation != askedFor)
                return;
            self->suggestion = result;
            // Remembered together with the result, so that Tab can use it without asking again.
            self->suggestionGeneration = askedFor;
            self->showCompletion(result);
        });
    });
}

// A main-text result replaces the line below the field; another kind leaves the typed text there
// and goes into the extra text. Without a result the extra text is emptied first, because the
// placeholder call keeps it.
void QueryField::showCompletion(const std::optional<AutoCompleteResult>& result)
{
    const std::string input = stringValue();
    if (!result) {
        below.extraTextSuggestion.clear();
        showSearchPromptPlaceholder();
    } else if (result->isMainText) {
        setBelowText(result->text, input);
    } else {
        setBelowText(input, input);
        below.extraTextSuggestion = result->text;
        setBelow(below);
    }
    if (below.text != searchPlaceholder) {
        // One key for every window, as the typing pause.
        std::weak_ptr<QueryField> weak = weak_from_this();
        GCDAdditions::cancelPreviousThenPerform(clearAutocompleteDelay, [weak] {
            // Tested again when the delay ends, since the placeholder may have taken the
            // suggestion's place meanwhile and is meant to stay.
            if (auto self = weak.lock(); self && self->below.text != searchPlaceholder)
                self->clearSuggestions();
        });
    }
}

// Tab can come before a background answer, or after an update that asked for none; the suggestion
// is then worked out in this call. A stored empty result counts as an answer, because the
// generation is compared and not the value.
std::optional<AutoCompleteResult> QueryField::suggestionNow()
{
    if (suggestionGeneration != generation) {
        suggestion = environment.suggest(*currentQuery_, lastFieldSelection, historyQueries());
        suggestionGeneration = generation;
    }
    return suggestion;
}

std::vector<std::string> QueryField::historyQueries() const
{
    return environment.historyQueries ? environment.historyQueries() : std::vector<std::string>();
}

void QueryField::setBelow(QueryFieldBelowText value)
{
    below = std::move(value);
    if (view)
        view->showBelowText(below);
}

void QueryField::setBelowText(const std::string& belowText, const std::string& aboveText)
{
    // Hides the part that the typed text covers: "ab" above "abcd" hides 2 units. Taking the
    // shorter text keeps the hidden part within the text below.
    const std::string& shorter = characterCount(aboveText) < characterCount(belowText) ? aboveText : belowText;
    setBelow({belowText, utf16Length(shorter), {}});
}

void QueryField::clearSuggestions()
{
    setBelow({});
}

void QueryField::showSearchPromptPlaceholder()
{
    // Starts from the current value to keep its extra text. The placeholder appears only in an
    // empty field and with an English input source.
    QueryFieldBelowText shown = below;
    shown.hiddenUnits = 0;
    if (stringValue().empty())
        shown.text = isEnglishBasedInputSource(environment.inputLocale()) ? searchPlaceholder : "";
    else
        shown.text.clear();
    setBelow(std::move(shown));
}

void QueryField::hiliteCommands()
{
    // A pending marking holds ranges of the previous text and would colour the wrong characters in
    // the new one.
    if (previousErrorHiliteOperation) {
        previousErrorHiliteOperation->cancel();
        previousErrorHiliteOperation.reset();
    }
    if (!view)
        return;
    if (currentQuery_->isLiveDirectoryPrompt()) {
        view->setTextStyle({});
        return;
    }
    view->setTextStyle(QueryStyling::styleQueryString(*currentQuery_, false, TextUnit::utf16Units));
    auto marked = problemStyle();
    if (!marked)
        return;
    std::weak_ptr<QueryField> weak = weak_from_this();
    // The ordinary colours show at once and the error colours after a pause, so an unfinished "a
    // and" is not marked while typing goes on.
    previousErrorHiliteOperation =
        GCDAdditions::perform(clearBadRangesDelay, std::nullopt, [weak, runs = std::move(*marked)] {
            if (auto self = weak.lock(); self && self->view)
                self->view->setTextStyle(runs);
        });
}

// None, and not an unmarked style, when there is no problem, so the callers leave the view's
// colours as they are.
std::optional<std::vector<QueryTextStyleRun>> QueryField::problemStyle() const
{
    const auto problems = queryProblemRanges(*currentQuery_, TextUnit::utf16Units);
    if (problems.empty())
        return std::nullopt;
    auto runs = QueryStyling::styleQueryString(*currentQuery_, false, TextUnit::utf16Units);
    for (const auto& range : problems)
        runs.push_back({range, QueryStyling::errorColor()});
    return runs;
}

// Marks the problems without the pause; the delayed marking is cancelled because it would repeat
// the same.
void QueryField::showQueryProblems()
{
    if (previousErrorHiliteOperation) {
        previousErrorHiliteOperation->cancel();
        previousErrorHiliteOperation.reset();
    }
    // The window read the text it shows, so the field's parse is of the same text.
    if (view && !currentQuery_->isLiveDirectoryPrompt())
        if (auto marked = problemStyle())
            view->setTextStyle(*marked);
}

void QueryField::scheduleUndoCommit()
{
    if (isApplyingUndo)
        return;
    // Each update restarts the pause, so a burst of typing becomes one undo step.
    if (pendingUndoCommit)
        pendingUndoCommit->cancel();
    std::weak_ptr<QueryField> weak = weak_from_this();
    pendingUndoCommit = GCDAdditions::perform(undoCommitDelay, std::nullopt, [weak] {
        if (auto self = weak.lock())
            self->commitUndoState();
    });
}

void QueryField::commitUndoState()
{
    if (isApplyingUndo)
        return;
    if (pendingUndoCommit) {
        pendingUndoCommit->cancel();
        pendingUndoCommit.reset();
    }
    const std::string text = stringValue();
    // Text typed and erased again within one pause leaves no step.
    if (text == undoBaseline)
        return;
    std::weak_ptr<QueryField> weak = weak_from_this();
    // The step holds the text before the change: from baseline "a" to "abc" it restores "a", and
    // "abc" becomes the next baseline.
    undoManager.registerUndo([weak, old = undoBaseline] {
        if (auto self = weak.lock())
            self->restoreQueryValue(old);
    });
    undoBaseline = text;
}

void QueryField::restoreQueryValue(const std::string& value)
{
    std::weak_ptr<QueryField> weak = weak_from_this();
    // The current text is read before it is replaced, so this step leads back to it: going from
    // "abc" to "a" registers "abc".
    undoManager.registerUndo([weak, current = stringValue()] {
        if (auto self = weak.lock())
            self->restoreQueryValue(current);
    });
    // Keeps the update below from scheduling a commit, which would record the restored text as a
    // new edit. A commit still pending from before finds the text equal to the new baseline and
    // adds nothing.
    isApplyingUndo = true;
    if (view)
        view->setText(value);
    undoBaseline = value;
    update(false);
    isApplyingUndo = false;
}

// False does not mean that nothing was done: a newline starts a search and a cancel clears the
// suggestions, yet both return false.
bool QueryField::doCommandBy(QueryFieldCommand command)
{
    switch (command) {
    case QueryFieldCommand::insertTabIgnoringFieldEditor:
        if (auto d = delegate_.lock())
            d->tabKeyPressedFromSearchFieldWithNoCompletion();
        return false;
    case QueryFieldCommand::insertTab:
        if (currentQuery_->isLiveDirectoryPrompt()) {
            if (liveSuggestion && !userCanceledCompletion_) {
                if (view)
                    view->setText(*liveSuggestion);
                controlTextDidChange(false);
            } else if (auto d = delegate_.lock()) {
                d->tabKeyPressedFromSearchFieldWithNoCompletion();
            }
            return true;
        }
        // Clearing the line below the field leaves the stored suggestion alone, so Tab still
        // completes after the shown one has timed out. After a cancel it goes to the delegate
        // instead.
        if (auto result = suggestionNow(); result && !userCanceledCompletion_) {
            if (view)
                view->setText(result->text);
            clearSuggestions();
            // Treats the inserted text like an edit: it is parsed again, the running search stops
            // and the next suggestion is looked up.
            controlTextDidChange(false);
        } else if (auto d = delegate_.lock()) {
            d->tabKeyPressedFromSearchFieldWithNoCompletion();
        }
        return true;
    case QueryFieldCommand::insertNewline:
        clearSuggestions();
        if (auto d = delegate_.lock())
            d->performSearch();
        return false;
    case QueryFieldCommand::cancelOperation:
        clearSuggestions();
        userCanceledCompletion_ = true;
        return false;
    case QueryFieldCommand::optionDeleteBackward:
    case QueryFieldCommand::optionMoveWordLeft:
        if (auto d = delegate_.lock(); d && currentQuery_->isLiveDirectoryPrompt() && view) {
            const std::string upper = d->moveUpLive(stringValue());
            // When there is no higher folder text to move to, the parse stays and only the caret
            // goes to the end.
            if (upper != stringValue()) {
                view->setText(upper);
                update(false);
            }
            const int end = utf16Length(upper);
            view->focus(TextRange{end, 0});
        }
        clearSuggestions();
        // Set after the update above, which resets the flag.
        userCanceledCompletion_ = true;
        return true;
    case QueryFieldCommand::moveDown:
        if (auto d = delegate_.lock())
            d->tabKeyPressedFromSearchFieldWithNoCompletion();
        return true;
    case QueryFieldCommand::other:
        break;
    }
    return false;
}

} // namespace tarnivo

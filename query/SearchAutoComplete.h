#pragma once

#include "query/LanguageParse.h"
#include "query/QueryContainer.h"
#include "query/SentenceComponent.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// One suggestion for the query field.
struct AutoCompleteResult {
    std::string text;        // the whole suggested query text
    bool isMainText = false; // completes the word being typed in the command area
    bool operator==(const AutoCompleteResult&) const = default;
};

// Where completion takes the candidates that other parts of the program own: the names of the known
// applications and the query history, newest first. An empty source gives nothing.
struct AutoCompleteSources {
    using Source = std::function<std::vector<std::string>()>;
    Source applicationNames;
    Source historyQueries;

    // The program's application names, nothing until the show-apps engine registers them at start-up.
    // The history comes with each request (the query field has it from its window's environment).
    static AutoCompleteSources shared();
    static void registerApplicationNames(Source source);
};

// The parts of a text around its first colon.
struct SplitAtColon {
    std::string before;
    std::string after;
    bool hadColon = false;
    bool operator==(const SplitAtColon&) const = default;
};

// The one suggestion the query field shows while the user types.
class SearchAutoComplete {
  public:
    // The suggestion for the field's text and selection, from the program's application names and the
    // given history (newest first). The selection counts UTF-16 units, as the field does; it is read in
    // characters through the text's offsets.
    static std::optional<AutoCompleteResult> suggestCompletion(const QueryContainer& query,
                                                               TextRange selectedRange,
                                                               std::vector<std::string> historyQueries = {});
    static std::optional<AutoCompleteResult> suggestCompletion(const QueryContainer& query,
                                                               TextRange selectedRange,
                                                               const AutoCompleteSources& sources,
                                                               const LanguageTables& tables);
    // The candidate that resembles the typed text best (isMainText false); nothing when the typed text is
    // shorter than two characters without its punctuation, or already is a candidate.
    static std::optional<AutoCompleteResult> suggestCompletion(const std::vector<std::string>& strings,
                                                               std::string_view input);
    // The typed text with its last word completed from the suggestion, in lower case; nothing when the
    // suggestion has no word that begins with it. The position is not read.
    static std::optional<std::string> nextWordFor(std::string_view suggestion, std::string_view current,
                                                  TextRange cursorPosition);
    static SplitAtColon splitStringAtColon(std::string_view text);

  private:
    // Whether the location (in characters) lies in, or just after, a word before the colon.
    static bool locationInRange(int location, const SentenceComponents& parts);
};

} // namespace tarnivo

#pragma once

#include "query/BooleanExpr.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

class QueryContainer;
class WildcardWords;

// The name test of one search: the parsed query's name expression and match flags, or, for a search that
// matches by sound, the sound-alike codes of its words. Made once; then read from any thread without locks.
class QueryNameMatcher {
  public:
    // Matches what the empty query matches.
    QueryNameMatcher() = default;
    QueryNameMatcher(const QueryContainer& query, bool soundex);

    // The name test of every engine and of the search manager; a path is tested by its last component. An
    // asterisk word counts only where it stands as the query's asterisk words ask.
    bool fsItemNameStringIncludesWordsFromQuery(std::string_view name, bool diacriticInsensitive) const;
    // The engines' quick pre-test: passes every name when commands may accept what the words do not.
    bool isPossibleMatch(std::string_view name, bool diacriticInsensitive) const;
    // A context that reads this matcher's asterisk words: it must not outlive the matcher.
    EvalContext makeEvalContext(bool diacriticInsensitive, std::function<bool(int)> evaluateCommand) const;
    bool booleanTreeMatches(std::string_view name, bool diacriticInsensitive,
                            std::function<bool(int)> evaluateCommand) const;
    // Cuts a name at whitespace, punctuation and symbols, dropping empty pieces.
    static std::vector<std::string> wholeWordsFromFileName(std::string_view name);

  private:
    BooleanExpr matchExpr_;
    bool caseSensitive_ = false;
    bool wholeWords_ = false;
    bool exactName_ = false;
    bool diacriticInsensitive_ = false;
    bool soundex_ = false;
    std::vector<std::string> soundexValues_;
    // The query's asterisk words, which place each of them where it is found.
    std::shared_ptr<const WildcardWords> wildcards_;
    bool hasCommands_ = false;
    bool hasSearchWords_ = false;
    // Commands under an "or", or joined to the words by one: the words alone never exclude a name.
    bool commandsMayAcceptAnyName_ = false;
};

} // namespace tarnivo

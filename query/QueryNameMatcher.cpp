/*
 * Decides whether a file name fits a query, either by evaluating the query's boolean expression or
 * by comparing sound codes. The constructor takes what it needs from the parsed query, and the
 * const methods then just read it. isPossibleMatch settles the cases that words cannot decide and
 * leaves the rest to the name test. booleanTreeMatches evaluates the expression with the caller's
 * command callback, even when the matcher was made for sound.
 */
#include "query/QueryNameMatcher.h"

#include "core/StringUtils.h"
#include "platform/fs/PathText.h"
#include "query/QueryContainer.h"
#include "query/Soundex.h"
#include "query/TextSupport.h"
#include "query/WildcardWords.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace tarnivo {

namespace {

// Cuts a text at the characters whose first scalar passes the test, dropping empty pieces.
template <typename Pred> std::vector<std::string> splitAt(std::string_view text, Pred isSeparator)
{
    std::vector<std::string> pieces;
    std::string current;
    // Walking whole characters keeps a letter and its combining marks in one piece.
    for (const std::string& c : graphemeClusters(text)) {
        if (isSeparator(scalarAt(c, 0).first)) {
            if (!current.empty())
                pieces.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it must be cleared before the next
            // piece is collected.
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        pieces.push_back(std::move(current));
    return pieces;
}

bool isWholeWordSeparator(UChar32 c)
{
    if (c < 0)
        return false;
    if (u_isUWhiteSpace(c) || u_ispunct(c))
        return true;
    // u_ispunct leaves out the symbol categories, so these cases are needed to cut "a+b" into "a"
    // and "b".
    switch (u_charType(c)) {
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
        return true;
    default:
        return false;
    }
}

} // namespace

QueryNameMatcher::QueryNameMatcher(const QueryContainer& query, bool soundex)
    : matchExpr_(query.matchExpr()), caseSensitive_(query.matchIsCaseSensitive()),
      wholeWords_(query.matchWholeWords()), exactName_(query.matchExactName()),
      diacriticInsensitive_(query.wantsDiacriticInsensitiveSearch()), soundex_(soundex),
      hasCommands_(!query.commandsFoundInQuery().empty()), hasSearchWords_(!query.searchWords().empty()),
      commandsMayAcceptAnyName_(query.isORCommandSearch() || query.booleanExprUsesCommandOr())
{
    // The codes are worked out once because every tested name is compared with the same list.
    if (soundex_)
        for (const std::string& w : query.searchWords())
            soundexValues_.push_back(Soundex::value(w));
    wildcards_ = query.findCommand<WildcardWords>();
}

std::vector<std::string> QueryNameMatcher::wholeWordsFromFileName(std::string_view name)
{
    return splitAt(name, isWholeWordSeparator);
}

EvalContext QueryNameMatcher::makeEvalContext(bool diacriticInsensitive,
                                              std::function<bool(int)> evaluateCommand) const
{
    EvalContext ctx;
    ctx.caseSensitive = caseSensitive_;
    ctx.wholeWords = wholeWords_;
    ctx.exactName = exactName_;
    // The caller can switch diacritic insensitivity on but cannot switch off what the query asks
    // for.
    ctx.diacriticInsensitive = diacriticInsensitive || diacriticInsensitive_;
    ctx.splitWholeWords = &QueryNameMatcher::wholeWordsFromFileName;
    ctx.evaluateCommand = std::move(evaluateCommand);
    // The callback holds a plain pointer, kept valid by this matcher's wildcards_. A word that the
    // asterisk words do not hold passes; a held one counts only if they accept the name. Without
    // asterisk words the callback stays unset.
    if (wildcards_)
        ctx.placesWildcardWord = [wildcards = wildcards_.get()](const BooleanWord& word,
                                                                std::string_view name) {
            return !wildcards->holds(word.textLowered, word.wildcard) ||
                   wildcards->checkWildCardsForPath(name) == CommandApplyResult::accept;
        };
    return ctx;
}

bool QueryNameMatcher::booleanTreeMatches(std::string_view name, bool diacriticInsensitive,
                                          std::function<bool(int)> evaluateCommand) const
{
    return matchExpr_.matches(name, makeEvalContext(diacriticInsensitive, std::move(evaluateCommand)));
}

bool QueryNameMatcher::fsItemNameStringIncludesWordsFromQuery(std::string_view name,
                                                              bool diacriticInsensitive) const
{
    if (!soundex_)
        return matchExpr_.matches(name, makeEvalContext(diacriticInsensitive, nullptr));
    // Cuts at fewer characters than wholeWordsFromFileName: "my-file.txt" gives "my-file" and
    // "txt". One piece that sounds like one query word is enough, and the diacritic flag plays no
    // part here.
    const std::vector<std::string> pieces =
        splitAt(lastPathComponent(name), [](UChar32 c) { return c == ' ' || c == '.' || c == '/'; });
    for (const std::string& piece : pieces) {
        const std::string code = Soundex::value(piece);
        // A word too short for a code sounds like nothing.
        if (!code.empty() &&
            std::find(soundexValues_.begin(), soundexValues_.end(), code) != soundexValues_.end())
            return true;
    }
    return false;
}

bool QueryNameMatcher::isPossibleMatch(std::string_view name, bool diacriticInsensitive) const
{
    // Must come before the word test, which could turn away a name that a command under an "or"
    // accepts.
    if (hasCommands_ && commandsMayAcceptAnyName_)
        return true;
    // With neither commands nor words the answer is no, without asking the expression.
    if (!hasCommands_ && !hasSearchWords_)
        return false;
    return fsItemNameStringIncludesWordsFromQuery(name, diacriticInsensitive);
}

} // namespace tarnivo

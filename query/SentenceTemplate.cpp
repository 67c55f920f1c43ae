/*
 * Matches typed text against sentence templates, either to recognise a whole command or to
 * complete a half-typed one. A template line becomes keywords and "~" slots plus a command name
 * with flags, and the typed tokens become one TemplateScanText cut into characters. scanTemplate
 * walks that text with a single index, offering keywords one character and slots whole tokens, and
 * keeps a state for each template word. The entry points differ in how much of the template they
 * demand before the scan is turned into a result. Slots may read from a buffer that is reused, so
 * whatever a slot takes is copied.
 */
#include "query/SentenceTemplate.h"

#include "query/TextSupport.h"

#include <algorithm>
#include <numeric>

namespace tarnivo {

namespace {

// Empty pieces are dropped: "a//b" gives "a" and "b", and a text of separators alone gives an
// empty list.
std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        // The clamp makes a missing separator mean the end of the text; start then becomes size +
        // 1, which ends the loop.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace

namespace {

// The two keys of "~parser/~completor", or absent when the word is not exactly two non-empty names.
std::optional<std::pair<std::string, std::string>> splitVariableWord(std::string_view word)
{
    const std::size_t slash = word.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == word.size() ||
        word.find('/', slash + 1) != std::string_view::npos)
        return std::nullopt;
    return std::pair{std::string(word.substr(0, slash)), std::string(word.substr(slash + 1))};
}

} // namespace

std::string variableKey(std::string_view word)
{
    const auto keys = splitVariableWord(word);
    return keys ? keys->first : std::string(word);
}

std::string completorKey(std::string_view word)
{
    const auto keys = splitVariableWord(word);
    return keys ? keys->second : std::string(word);
}

TemplateWordStatistics::TemplateWordStatistics(SentenceComponent w) : word(std::move(w))
{
    // A slot keeps no characters: it is matched through add, and findCharIn would fail on it at
    // once.
    if (!isVariable())
        characters_ = graphemeClusters(word.textLowered);
}

bool TemplateWordStatistics::isVariable() const
{
    return word.textOriginalCase.starts_with("~");
}

// Moves on only when the character equals the one at currentOffset, so a failure leaves earlier
// progress counted. For the keyword "big", offering "b", "i", "g" returns inProgress, inProgress,
// keywordMatched; one more call fails because the offset has reached the end.
FindCharInResult TemplateWordStatistics::findCharIn(std::string_view character)
{
    if (currentOffset >= static_cast<int>(characters_.size()) || characters_[currentOffset] != character)
        return {FindCharInResult::Kind::failed, 0, 0};
    ++currentOffset;
    ++charactersMatched;
    return {currentOffset == static_cast<int>(characters_.size()) ? FindCharInResult::Kind::keywordMatched
                                                                  : FindCharInResult::Kind::inProgress,
            0, 0};
}

// A slot without a parser fails even when it has a completor. Otherwise the completor, if one is
// passed, is asked first, and the parser runs only when it gives nothing. A completed slot fills
// variableCompletion; a parsed one fills variableParserResult and consumedParts.
FindCharInResult TemplateWordStatistics::add(SentenceComponentsView tokens,
                                             const VariableParsers& variableParsers,
                                             const VariableCompletors& completors)
{
    const auto parser = variableParsers.find(variableKey(word.textOriginalCase));
    if (parser == variableParsers.end() || !parser->second)
        return {FindCharInResult::Kind::failed, 0, 0};
    if (!completors.empty()) {
        const auto completor = completors.find(completorKey(word.textOriginalCase));
        if (completor != completors.end() && completor->second) {
            if (auto completion = completor->second(tokens)) {
                variableCompletion = *completion;
                charactersMatched = characterCount(variableCompletion);
                return {FindCharInResult::Kind::completed, characterCount(word.textOriginalCase), 0};
            }
        }
    }
    auto result = parser->second(tokens);
    if (!result)
        return {FindCharInResult::Kind::failed, 0, 0};
    // A parser that claims more than it was offered is held to what it was offered.
    const int taken = std::clamp(result->numberOfConsumedWords, 0, static_cast<int>(tokens.size()));
    result->numberOfConsumedWords = taken;
    // The tokens may be a view into the scratch buffer of TemplateScanText, which its next
    // tokensFrom call can overwrite, so the ones taken are copied.
    consumedParts.assign(tokens.begin(), tokens.begin() + taken);
    variableParserResult = std::move(result);
    charactersMatched = 0;
    for (const auto& t : consumedParts)
        charactersMatched += characterCount(t.textLowered);
    return {FindCharInResult::Kind::parsed, charactersMatched, taken};
}

// The last token carries the command and its flags, the tokens before it are the template's words.
// "big photos show/limit=5,sort=date" gives the words "big" and "photos", the command "show", and
// the flags limit=5 and sort=date.
std::optional<SentenceTemplate> SentenceTemplate::fromLine(std::string_view line)
{
    SentenceComponents tokens = SentenceComponent::parseWords(line, std::nullopt, false);
    if (tokens.empty())
        return std::nullopt;
    const std::string last = tokens.back().textOriginalCase;
    const auto pieces = split(last, '/');
    if (pieces.empty())
        return std::nullopt;
    SentenceTemplate t;
    t.debugTemplate = std::string(line);
    tokens.pop_back();
    t.components = std::move(tokens);
    for (const auto& c : t.components)
        t.words.push_back(c.textOriginalCase);
    t.command = pieces.front();
    // Slots are counted as well as keywords, because fullMatch compares this number with a count
    // that includes satisfied slots.
    t.numberOfKeywords = static_cast<int>(t.components.size());
    if (last.find('/') != std::string::npos) {
        // Flags come from the piece after the last slash. A part that does not split into exactly
        // a name and a value, such as "limit" or "limit=", is dropped, and a repeated name keeps
        // its last value.
        for (const auto& part : split(pieces.back(), ',')) {
            const auto kv = split(part, '=');
            if (kv.size() == 2)
                t.flags[kv[0]] = kv[1];
        }
    }
    return t;
}

// bounds_ holds one entry more than there are characters, so character i spans bounds_[i] to
// bounds_[i + 1]. The tokens "big" and "cat" give the text "big cat" with 7 characters and
// tokenStarts_ 0 and 4.
TemplateScanText::TemplateScanText(SentenceComponentsView tokens) : tokens_(tokens)
{
    bounds_.push_back(0);
    tokenStarts_.reserve(tokens.size());
    for (const auto& token : tokens) {
        // Looking at tokenStarts_ too keeps the separator after an empty first token, so no two
        // tokens start at the same character.
        if (!text_.empty() || !tokenStarts_.empty()) {
            text_ += ' ';
            bounds_.push_back(static_cast<int>(text_.size()));
        }
        // Taken after the separator's bound is added; earlier, the token would appear to start on
        // the space.
        tokenStarts_.push_back(characterCount());
        // Each token is cut on its own, so that a mark at the start of a token never joins the space before.
        const int base = static_cast<int>(text_.size());
        text_ += token.textLowered;
        const auto cut = graphemeClusters(token.textLowered);
        int offset = base;
        for (const auto& c : cut) {
            offset += static_cast<int>(c.size());
            bounds_.push_back(offset);
        }
    }
}

// Requires 0 <= i < characterCount(); the index is not checked.
std::string_view TemplateScanText::character(int i) const
{
    return std::string_view(text_).substr(bounds_[i], bounds_[i + 1] - bounds_[i]);
}

// A separator belongs to the token before it: with starts 0 and 4, character 3 gives token 0 and
// character 4 gives token 1. An index past the end gives the last token, and without tokens the
// result is absent.
std::optional<std::size_t> TemplateScanText::tokenAt(int i) const
{
    const auto after = std::upper_bound(tokenStarts_.begin(), tokenStarts_.end(), i);
    if (after == tokenStarts_.begin())
        return std::nullopt;
    return static_cast<std::size_t>(after - tokenStarts_.begin()) - 1;
}

// A slot at a token's start gets a plain view. Inside a token, the cut words replace that token in
// a copy: for "photosof" and "cats" with i = 6, "of" is written over "photosof" in scratch_, and
// the view returned reads "of", "cats".
SentenceComponentsView TemplateScanText::tokensFrom(int i) const
{
    const auto at = std::lower_bound(tokenStarts_.begin(), tokenStarts_.end(), i);
    if (at != tokenStarts_.end() && *at == i)
        return tokens_.subspan(static_cast<std::size_t>(at - tokenStarts_.begin()));
    const auto inside = tokenAt(i);
    if (!inside)
        return {};
    const std::size_t t = *inside;
    const SentenceComponent& token = tokens_[t];
    // A token ends at the separator before the next one: with starts 0 and 9 the first ends at 8.
    // Limiting i to that end below keeps the substring length from wrapping around.
    const int end = t + 1 < tokenStarts_.size() ? tokenStarts_[t + 1] - 1 : characterCount();
    const std::size_t from = bounds_[std::min(i, end)];
    SentenceComponents cut = SentenceWords(std::string_view(text_).substr(from, bounds_[end] - from));
    // The cut words stand where they are in the query, inside the token they came from.
    const int shift = token.position.lowerBound + (i - tokenStarts_[t]);
    for (auto& word : cut)
        word.position = {std::min(shift + word.position.lowerBound, token.position.upperBound),
                         std::min(shift + word.position.upperBound, token.position.upperBound)};
    const std::size_t followers = tokens_.size() - t - 1;
    // The cut words must end at index t, so at most t + 1 of them fit. A quoted phrase in the
    // first token can leave two words for one place; such a list is built separately.
    if (cut.size() > t + 1) {
        cutRest_ = std::move(cut);
        cutRest_.insert(cutRest_.end(), tokens_.begin() + t + 1, tokens_.end());
        return cutRest_;
    }
    if (scratch_.empty())
        scratch_.assign(tokens_.begin(), tokens_.end());
    // Undoes the previous call's write first; otherwise a slot in an earlier token would find old
    // cut words among its followers. On first use both bounds are 0 and nothing is copied.
    std::copy(tokens_.begin() + writtenFrom_, tokens_.begin() + writtenTo_, scratch_.begin() + writtenFrom_);
    writtenFrom_ = t + 1 - cut.size();
    writtenTo_ = t + 1;
    std::move(cut.begin(), cut.end(), scratch_.begin() + writtenFrom_);
    return SentenceComponentsView(scratch_).subspan(writtenFrom_, (writtenTo_ - writtenFrom_) + followers);
}

namespace {

// The word states of one scan and where it ended.
struct Scan {
    // Holds one entry for each template word once the scan ends, including words it never reached.
    std::vector<TemplateWordStatistics> stats;
    int matched = 0;
    int end = 0; // characters read, counted from the scan's first token
};

// The template scan over the suffix of `text` that begins at token firstToken.
std::optional<Scan> scanTemplate(const SentenceComponents& components, bool fullkeywordsOnly,
                                 const TemplateScanText& text, std::size_t firstToken,
                                 const VariableParsers& variableParsers,
                                 const VariableCompletors& variableCompletors)
{
    const int n = text.characterCount();
    // A firstToken past the last token is read as an empty text.
    const int base = firstToken < text.tokens().size() ? text.tokenStart(firstToken) : n;
    int i = base;
    while (i < n && text.isSpace(i))
        ++i;
    // Most templates fail on the first character; they are turned away before any word state is made.
    if (!components.empty() && !components.front().textOriginalCase.starts_with("~") &&
        (i >= n || !components.front().textLowered.starts_with(text.character(i))))
        return std::nullopt;

    Scan scan;
    auto& stats = scan.stats;
    stats.reserve(components.size());
    const VariableCompletors noCompletors;
    std::size_t k = 0;
    int& matched = scan.matched;
    bool stop = false;
    bool wordsRanOut = false;
    int keywordStart = i; // where the keyword being matched began
    while (i < n && !stop) {
        // This also runs in the middle of a keyword, which is what lets a keyword be typed over
        // several tokens.
        while (i < n && text.isSpace(i))
            ++i;
        if (i >= n)
            break;
        if (k >= components.size()) {
            wordsRanOut = true;
            break;
        }
        // k grows by one at a time, so it is never beyond stats.size() and one new state is
        // enough.
        if (k == stats.size())
            stats.emplace_back(components[k]);
        TemplateWordStatistics& word = stats[k];
        if (!word.isVariable() && word.currentOffset == 0)
            keywordStart = i;
        // Command-making mode passes an empty completor map, so only a parser can satisfy a slot
        // there.
        const FindCharInResult outcome = word.isVariable()
                                             ? word.add(text.tokensFrom(i), variableParsers,
                                                        fullkeywordsOnly ? noCompletors : variableCompletors)
                                             : word.findCharIn(text.character(i));
        switch (outcome.kind) {
        case FindCharInResult::Kind::failed:
            // There is no backtracking: the first word that rejects the text ends the scan.
            stop = true;
            ++i;
            break;
        case FindCharInResult::Kind::inProgress:
            ++i;
            break;
        case FindCharInResult::Kind::keywordMatched:
            ++matched;
            ++k;
            // A keyword typed over several tokens ("big ger") uses each of them.
            if (const auto last = text.tokenAt(i)) {
                // For "big ger" the match runs from character 0 to 6, so tokens 0 and 1 are
                // recorded. A keyword that ends inside a token still records the whole token.
                const std::size_t first = text.tokenAt(keywordStart).value_or(*last);
                word.consumedParts.assign(text.tokens().begin() + static_cast<std::ptrdiff_t>(first),
                                          text.tokens().begin() + static_cast<std::ptrdiff_t>(*last) + 1);
            }
            ++i;
            break;
        case FindCharInResult::Kind::parsed:
            ++k;
            // A slot that took no tokens counts as satisfied here only in command-making mode. The
            // index then stays put, and the next word is offered the same text.
            if (outcome.advance >= 1 || fullkeywordsOnly)
                ++matched;
            // The extra step per token covers the separators: taking "last" and "week" moves 8 + 2
            // characters, to where the next token would start.
            i += outcome.advance + outcome.tokensTaken;
            break;
        case FindCharInResult::Kind::completed:
            // A completed slot is not added to matched; completor allows for that by asking for
            // only n - 1 matched words.
            ++k;
            i += outcome.advance + 1;
            break;
        }
    }
    // predict also shows the first word that matched nothing, so words the scan did not reach need
    // a state too.
    while (stats.size() < components.size())
        stats.emplace_back(components[stats.size()]);
    if (!stop && !wordsRanOut) {
        // Slots left when the text ran out may accept nothing (a slot with a default).
        for (; k < stats.size(); ++k) {
            // A keyword cannot be satisfied by nothing, so an untouched or half-typed one ends the
            // search.
            if (!stats[k].isVariable())
                break;
            const auto outcome = stats[k].add({}, variableParsers, variableCompletors);
            if (outcome.kind != FindCharInResult::Kind::parsed || outcome.advance != 0)
                break;
            ++matched;
        }
    }
    scan.end = i - base;
    return scan;
}

int charactersMatched(const std::vector<TemplateWordStatistics>& stats)
{
    return std::accumulate(stats.begin(), stats.end(), 0,
                           [](int sum, const auto& s) { return sum + s.charactersMatched; });
}

TemplateWordStatsResult makeResult(const SentenceTemplate& sentenceTemplate, Scan&& scan, int characters,
                                   int startPosition)
{
    TemplateWordStatsResult result;
    result.sentenceTemplate = sentenceTemplate;
    result.numberOfKeywordsMatched = scan.matched;
    result.numberOfCharactersMatched = characters;
    result.position = {startPosition, startPosition + scan.end};
    // Has to run before the states are moved into the result.
    result.prediction = SentenceTemplate::predict(scan.stats);
    result.stats = std::move(scan.stats);
    return result;
}

} // namespace

std::optional<TemplateWordStatsResult>
SentenceTemplate::processInput(int startPosition, bool fullkeywordsOnly, SentenceComponentsView input,
                               const VariableParsers& variableParsers,
                               const VariableCompletors& variableCompletors) const
{
    // The temporary scan text lives until the call returns, and the result keeps copies of tokens
    // rather than views into it.
    return processInput(startPosition, fullkeywordsOnly, TemplateScanText(input), 0, variableParsers,
                        variableCompletors);
}

std::optional<TemplateWordStatsResult>
SentenceTemplate::processInput(int startPosition, bool fullkeywordsOnly, const TemplateScanText& text,
                               std::size_t firstToken, const VariableParsers& variableParsers,
                               const VariableCompletors& variableCompletors) const
{
    auto scan =
        scanTemplate(components, fullkeywordsOnly, text, firstToken, variableParsers, variableCompletors);
    if (!scan)
        return std::nullopt;
    const int characters = charactersMatched(scan->stats);
    // Command-making mode counts words, since a slot may be satisfied without any characters.
    // Completion mode counts characters, so a half-typed keyword is enough.
    if (fullkeywordsOnly ? scan->matched < 1 : characters < 1)
        return std::nullopt;
    return makeResult(*this, std::move(*scan), characters, startPosition);
}

std::optional<TemplateWordStatsResult>
SentenceTemplate::fullMatch(int startPosition, const TemplateScanText& text, std::size_t firstToken,
                            const VariableParsers& variableParsers,
                            const VariableCompletors& variableCompletors) const
{
    // Most scans satisfy only part of the template: they are dropped before a result is made.
    auto scan = scanTemplate(components, true, text, firstToken, variableParsers, variableCompletors);
    // Text left over after the last template word does not prevent a match. The test against 1
    // turns away a template without words, where 0 would equal 0.
    if (!scan || scan->matched < 1 || scan->matched != numberOfKeywords)
        return std::nullopt;
    const int characters = charactersMatched(scan->stats);
    return makeResult(*this, std::move(*scan), characters, startPosition);
}

// Unlike add, this asks the parser first, and a slot without a parser can still be accepted
// through its completor. A parser result that consumes no words counts as acceptance.
bool SentenceTemplate::slotAccepts(const SentenceComponent& slot, SentenceComponentsView tokens,
                                   const VariableParsers& variableParsers,
                                   const VariableCompletors& variableCompletors)
{
    const auto parser = variableParsers.find(variableKey(slot.textOriginalCase));
    if (parser != variableParsers.end() && parser->second && parser->second(tokens))
        return true;
    const auto completion = variableCompletors.find(completorKey(slot.textOriginalCase));
    return completion != variableCompletors.end() && completion->second && completion->second(tokens);
}

std::optional<TemplateWordStatsResult>
SentenceTemplate::completor(SentenceComponentsView input, const VariableParsers& variableParsers,
                            const VariableCompletors& variableCompletors) const
{
    return completor(
        input,
        [&](const SentenceComponent& slot) {
            // last(1) needs a non-empty input; the overload called here returns on an empty one
            // before it asks about any slot.
            return slotAccepts(slot, input.last(1), variableParsers, variableCompletors);
        },
        variableParsers, variableCompletors);
}

std::optional<TemplateWordStatsResult> SentenceTemplate::completor(
    SentenceComponentsView input, const std::function<bool(const SentenceComponent&)>& slotCouldBeLast,
    const VariableParsers& variableParsers, const VariableCompletors& variableCompletors) const
{
    if (input.empty())
        return std::nullopt;
    const std::string& last = input.back().textLowered;
    // The first template word, counted from 1, that the last token could be.
    const auto word = std::find_if(components.begin(), components.end(), [&](const SentenceComponent& w) {
        return w.textOriginalCase.starts_with("~") ? slotCouldBeLast(w) : w.textLowered.starts_with(last);
    });
    if (word == components.end())
        return std::nullopt;
    // For the template "photos from ~date" and the input "big photos fr", "fr" begins the second
    // word, so n is 2 and only "photos fr" is scanned. "photos" matches, "from" stays in progress,
    // and 1 matched word meets the required n - 1.
    const auto n = static_cast<std::size_t>(word - components.begin()) + 1;
    auto match =
        processInput(0, false, input.last(std::min(n, input.size())), variableParsers, variableCompletors);
    if (!match || match->numberOfKeywordsMatched < static_cast<int>(n) - 1)
        return std::nullopt;
    return match;
}

// Keywords are written whole even when half typed, which is what completes them; slots show their
// completion or else the tokens they took.
std::string SentenceTemplate::predict(const std::vector<TemplateWordStatistics>& stats)
{
    std::string text;
    for (const auto& word : stats) {
        if (!text.empty())
            text += ' ';
        const bool active = word.charactersMatched > 0;
        if (!word.isVariable()) {
            text += word.word.textLowered;
        } else if (!word.variableCompletion.empty()) {
            text += word.variableCompletion;
        } else {
            for (std::size_t j = 0; j < word.consumedParts.size(); ++j)
                text += (j ? " " : "") + word.consumedParts[j].textLowered;
        }
        // Checked after the word is written, so "photos" scanned against "photos from" predicts
        // "photos from". A slot satisfied by nothing has no characters and ends the text as well.
        if (!active)
            break;
    }
    return text;
}

// The lists can overlap: when two keywords match inside one token, that token appears once for
// each.
SentenceComponents TemplateWordStatsResult::consumedParts() const
{
    SentenceComponents parts;
    for (const auto& s : stats)
        parts.insert(parts.end(), s.consumedParts.begin(), s.consumedParts.end());
    return parts;
}

// Slots without a value are skipped, so an index here is not a slot number: if the first of two
// slots has none, the second slot's value comes first.
std::vector<std::any> TemplateWordStatsResult::args() const
{
    std::vector<std::any> values;
    for (const auto& s : stats)
        if (s.isVariable() && s.variableParserResult && s.variableParserResult->value.has_value())
            values.push_back(s.variableParserResult->value);
    return values;
}

} // namespace tarnivo

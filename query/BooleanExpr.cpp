/*
 * Turns a query's parts into a tree of words and commands joined by and, or and not, and tests
 * item names against it. tokenizeUnified flattens the parts into tokens, parseExpr and parsePrefix
 * call each other to build the tree, and BooleanExpr::matches walks it, handing words to
 * BooleanWord::matches and command indices to the caller's evaluateCommand. Nodes do not change
 * once built, so copies of an expression share them. Operators without an operand are dropped
 * instead of reported, so a malformed query gives a smaller tree, not an error.
 */
#include "query/BooleanExpr.h"

#include "core/StringUtils.h"
#include "platform/fs/PathText.h"
#include "query/TextSupport.h"

#include <algorithm>

namespace tarnivo {

using Wildcard = SentenceComponent::Wildcard;

// The kind decides which fields count: word for a word, command for a command, left and right for
// and/or, and left alone for not. The operands can be held by value because a BooleanExpr is just
// a pointer to its own node.
struct BooleanExpr::Node {
    Kind kind = Kind::empty;
    std::optional<BooleanWord> word;
    int command = -1;
    BooleanExpr left;
    BooleanExpr right;
};

namespace {

// Case, diacritics and width ignored.
std::string foldCI(std::string_view text)
{
    return foldCase(foldDiacriticsAndWidth(text));
}

// Gives left(), right() and inner() something to refer to when there is no node; a temporary would
// leave their callers with a dangling reference.
const BooleanExpr& emptyExpr()
{
    static const BooleanExpr e;
    return e;
}

} // namespace

// MARK: BooleanWord

BooleanWord::BooleanWord(std::string_view text, Wildcard wildcard_)
    : BooleanWord(lowercased(text), std::string(text), wildcard_)
{
}

BooleanWord::BooleanWord(const SentenceComponent& token)
    : BooleanWord(token.textLowered, token.textOriginalCase, token.wildcard)
{
}

// The folded forms are computed from the members, since the parameters have been moved from by
// then. This relies on textOriginalCase being declared before textFoldedCI and textFoldedDW_ in
// the class.
BooleanWord::BooleanWord(std::string textLowered_, std::string textOriginalCase_, Wildcard wildcard_)
    : textLowered(std::move(textLowered_)), textOriginalCase(std::move(textOriginalCase_)),
      wildcard(wildcard_), textFoldedCI(foldCI(textOriginalCase)),
      textFoldedDW_(foldDiacriticsAndWidth(textOriginalCase))
{
}

bool BooleanWord::matches(std::string_view name, const EvalContext& ctx) const
{
    const std::string* needle = nullptr;
    // Names are tested by the million in a crawl: the lowered copy reuses one buffer per thread.
    thread_local std::string lowered;
    // Declared outside the branches because haystack is only a view and may point into it until
    // the end of the method.
    std::string folded;
    std::string_view haystack;
    // Each branch picks a needle and a haystack folded in the same way; mixing two forms would
    // miss names. A word typed as "Café" is compared as "Cafe", "cafe", "Café" or "café", in the
    // order of the branches.
    if (ctx.diacriticInsensitive && ctx.caseSensitive) {
        needle = &textFoldedDW_;
        folded = foldDiacriticsAndWidth(name);
        haystack = folded;
    } else if (ctx.diacriticInsensitive) {
        needle = &textFoldedCI;
        folded = foldCI(name);
        haystack = folded;
    } else if (ctx.caseSensitive) {
        needle = &textOriginalCase;
        haystack = name;
    } else {
        needle = &textLowered;
        // Names are at most a few hundred bytes: an ASCII one is lowered on the stack.
        char buffer[256];
        // The shortcut covers only the plain substring test, so every mode that needs path
        // components or whole words is excluded. A name that is too long or not ASCII takes the
        // general route below.
        if (wildcard == Wildcard::none && !ctx.exactName && !ctx.wholeWords && name.size() <= sizeof buffer &&
            asciiLoweredInto(name, buffer))
            return std::string_view(buffer, name.size()).find(textLowered) != std::string_view::npos;
        lowercased(name, lowered);
        haystack = lowered;
    }

    // An asterisk word judged by the query's asterisk words only where it was found, so that it
    // rules out nothing another branch of an "or" matched.
    const auto placed = [&](bool found) {
        // The callback runs only after the word's own test has succeeded, and it gets the name as
        // passed in, not the folded haystack.
        return found &&
               (wildcard == Wildcard::none || !ctx.placesWildcardWord || ctx.placesWildcardWord(*this, name));
    };
    // Tested before the switch, so with exactName set neither wholeWords nor the wildcard's prefix
    // or suffix test has a say.
    if (ctx.exactName)
        return placed(lastPathComponent(haystack) == *needle);

    const auto wholeWordsOf = [&](std::string_view text) {
        // Without a splitter the whole text counts as one single word.
        return ctx.splitWholeWords ? ctx.splitWholeWords(text) : std::vector<std::string>{std::string(text)};
    };
    // The last path component, or one of its whole words, passes `test`.
    const auto lastNameOrOneOfItsWords = [&](auto test) {
        // Asterisk words look at the last component only, while a plain word is sought in the
        // whole haystack: on "docs/report.txt" the word "docs" is found, but "docs*" is not.
        const std::string last = lastPathComponent(haystack);
        if (test(last))
            return true;
        const auto words = wholeWordsOf(last);
        return std::any_of(words.begin(), words.end(), test);
    };
    switch (wildcard) {
    case Wildcard::none:
        // A word must equal one of the pieces here; containing the text is not enough.
        if (ctx.wholeWords) {
            const auto words = wholeWordsOf(haystack);
            return std::find(words.begin(), words.end(), *needle) != words.end();
        }
        return haystack.find(*needle) != std::string_view::npos;
    // The word was typed with the asterisk behind it, as "rep*"; the suffix case is "*rep".
    // Neither consults ctx.wholeWords, as single words are tried anyway.
    case Wildcard::prefix:
        return placed(lastNameOrOneOfItsWords([&](std::string_view w) { return w.starts_with(*needle); }));
    case Wildcard::suffix:
        return placed(lastNameOrOneOfItsWords([&](std::string_view w) { return w.ends_with(*needle); }));
    }
    return false;
}

// MARK: BooleanExpr construction and access

BooleanExpr BooleanExpr::makeWord(BooleanWord word)
{
    auto n = std::make_shared<Node>();
    n->kind = Kind::word;
    n->word = std::move(word);
    return BooleanExpr(std::move(n));
}

BooleanExpr BooleanExpr::makeCommand(int index)
{
    auto n = std::make_shared<Node>();
    n->kind = Kind::command;
    n->command = index;
    return BooleanExpr(std::move(n));
}

BooleanExpr BooleanExpr::makeBinary(Kind kind, BooleanExpr left, BooleanExpr right)
{
    auto n = std::make_shared<Node>();
    n->kind = kind;
    n->left = std::move(left);
    n->right = std::move(right);
    return BooleanExpr(std::move(n));
}

BooleanExpr BooleanExpr::makeAnd(BooleanExpr left, BooleanExpr right)
{
    return makeBinary(Kind::and_, std::move(left), std::move(right));
}

BooleanExpr BooleanExpr::makeOr(BooleanExpr left, BooleanExpr right)
{
    return makeBinary(Kind::or_, std::move(left), std::move(right));
}

BooleanExpr BooleanExpr::makeNot(BooleanExpr inner)
{
    auto n = std::make_shared<Node>();
    n->kind = Kind::not_;
    n->left = std::move(inner);
    return BooleanExpr(std::move(n));
}

BooleanExpr::Kind BooleanExpr::kind() const
{
    // The factories each set another kind, so a null node is the one form an empty expression
    // takes.
    return node_ ? node_->kind : Kind::empty;
}

// Call it only when kind() is word: unlike the other accessors it has no fallback for a missing
// node or word.
const BooleanWord& BooleanExpr::word() const
{
    return *node_->word;
}

int BooleanExpr::commandIndex() const
{
    return node_ ? node_->command : -1;
}

const BooleanExpr& BooleanExpr::left() const
{
    return node_ ? node_->left : emptyExpr();
}

const BooleanExpr& BooleanExpr::right() const
{
    return node_ ? node_->right : emptyExpr();
}

const BooleanExpr& BooleanExpr::inner() const
{
    return node_ ? node_->left : emptyExpr();
}

// MARK: Tokenizing

namespace {

// Collects the tokens and remembers whether the colon has been crossed, so that at most one
// colonAnd is put in, in front of the first token from behind the colon.
struct UnifiedTokenizer {
    std::vector<BoolToken> tokens;
    bool colonPassed = false;

    void append(BoolToken token, bool postColon)
    {
        using K = BoolToken::Kind;
        if (postColon && !colonPassed) {
            colonPassed = true;
            // An "and" or "or" right behind the colon already says how the two sides join, so no
            // colonAnd is added, and none is added later since colonPassed is now set.
            if (token.kind != K::and_ && token.kind != K::or_) {
                // After an open parenthesis, a NOT or another operator the next token is the
                // awaited operand, and a colonAnd would cut it off. With no tokens yet one is
                // added all the same; parsePrefix skips it.
                const bool operandBefore = tokens.empty() || tokens.back().kind == K::word ||
                                           tokens.back().kind == K::command ||
                                           tokens.back().kind == K::rparen;
                if (operandBefore)
                    tokens.push_back(BoolToken{K::colonAnd, std::nullopt, -1});
            }
        }
        tokens.push_back(std::move(token));
    }

    void appendKind(BoolToken::Kind kind, bool postColon)
    {
        append(BoolToken{kind, std::nullopt, -1}, postColon);
    }

    void appendWord(BooleanWord word, bool postColon)
    {
        append(BoolToken{BoolToken::Kind::word, std::move(word), -1}, postColon);
    }

    // A plain word before the colon: parentheses inside it become tokens, a leading "-" becomes NOT.
    void appendSplittingOnParens(const SentenceComponent& part)
    {
        const std::string& text = part.textOriginalCase;
        const bool hasParen = text.find_first_of("()") != std::string::npos;
        // Once the part is split at parentheses the asterisk can no longer be assigned to one of
        // the pieces, so all of them become plain words.
        const Wildcard wildcard = hasParen ? Wildcard::none : part.wildcard;
        std::string run;
        const auto flush = [&] {
            if (run.empty())
                return;
            std::string r = std::move(run);
            // A moved-from string has no guaranteed content, so it is cleared before the next run
            // is collected.
            run.clear();
            // A lone dash must not fall through to the next case: it would leave an empty word,
            // which is found in every name.
            if (r == "-") {
                tokens.push_back(BoolToken{BoolToken::Kind::not_, std::nullopt, -1});
                return;
            }
            // Only one dash is taken off, and only at the start of a run: "(-a)" gives a
            // parenthesis, NOT, "a" and a parenthesis, while "a-b" stays one word.
            if (r[0] == '-') {
                tokens.push_back(BoolToken{BoolToken::Kind::not_, std::nullopt, -1});
                r.erase(0, 1);
            }
            tokens.push_back(BoolToken{BoolToken::Kind::word, BooleanWord(r, wildcard), -1});
        };
        // Going by grapheme clusters keeps a parenthesis that carries a combining mark inside the
        // word.
        for (const std::string& c : graphemeClusters(text)) {
            if (c == "(") {
                flush();
                tokens.push_back(BoolToken{BoolToken::Kind::lparen, std::nullopt, -1});
            } else if (c == ")") {
                flush();
                tokens.push_back(BoolToken{BoolToken::Kind::rparen, std::nullopt, -1});
            } else {
                run += c;
            }
        }
        flush();
    }
};

} // namespace

std::vector<BoolToken> BooleanParser::tokenizeUnified(
    const SentenceComponents& parts, const std::function<bool(const SentenceComponent&)>& isRecognised,
    const std::function<std::optional<int>(const SentenceComponent&)>& commandForPart)
{
    using K = BoolToken::Kind;
    UnifiedTokenizer t;
    std::set<int> emitted;
    for (const SentenceComponent& part : parts) {
        if (t.tokens.size() >= BooleanParser::maxTokens)
            break;
        // Asked first, so a command that stands in the expression is not lost to the isRecognised
        // test. Several parts may map to the same index; the first one places the token and the
        // rest add nothing. Commands are passed as post-colon wherever they stand.
        if (const std::optional<int> index = commandForPart ? commandForPart(part) : std::nullopt) {
            if (emitted.insert(*index).second)
                t.append(BoolToken{K::command, std::nullopt, *index}, true);
            continue;
        }
        if (isRecognised && isRecognised(part))
            continue;
        const bool post = part.isAfterAColon;
        // Quoted text is literal: a quoted "or" or "(" is a word to look for, and is neither read
        // as an operator nor split.
        if (part.wasInQuotes) {
            t.appendWord(BooleanWord(part), post);
            continue;
        }
        if (part.textOriginalCase == "(") {
            t.appendKind(K::lparen, post);
        } else if (part.textOriginalCase == ")") {
            t.appendKind(K::rparen, post);
        } else if (part.textLowered == "or") {
            t.appendKind(K::or_, post);
        } else if (part.textLowered == "and") {
            // "or" and "and" count in any case, but NOT must be in capitals; a lowercase "not"
            // before the colon is a name word.
            t.appendKind(K::and_, post);
        } else if (part.textOriginalCase == "NOT") {
            t.appendKind(K::not_, post);
        } else if (post) {
            continue; // an unrecognised plain word after the colon takes no part
        } else {
            t.appendSplittingOnParens(part);
        }
    }
    // The test in the loop runs between parts, and one part can add several tokens: 1,023 tokens
    // and a part "(a)" make 1,026. The cut then leaves "(" as the last token, which parses as
    // nothing.
    if (t.tokens.size() > maxTokens)
        t.tokens.resize(maxTokens);
    return std::move(t.tokens);
}

// MARK: Parsing

BooleanExpr BooleanParser::parseExpr(int minimumStrength)
{
    using K = BoolToken::Kind;
    BooleanExpr left = parsePrefix();
    while (pos < tokens.size()) {
        int strength = 2;
        bool consumed = false;
        bool isOr = false;
        switch (tokens[pos].kind) {
        case K::and_:
            consumed = true;
            break;
        case K::colonAnd:
            strength = 0;
            consumed = true;
            break;
        case K::or_:
            strength = 1;
            consumed = true;
            isOr = true;
            break;
        // Two operands side by side are an implicit and: strength stays 2 and the token is not
        // consumed, because it begins the right operand.
        case K::word:
        case K::command:
        case K::not_:
        case K::lparen:
            break;
        case K::rparen:
            // Left unconsumed for the parsePrefix call that opened the parenthesis, which steps
            // over it.
            return left;
        }
        if (strength < minimumStrength)
            return left;
        if (consumed)
            ++pos;
        // One more than the operator's own strength makes equal operators group to the left: "a b
        // c" becomes ((a and b) and c).
        BooleanExpr right = parseExpr(strength + 1);
        // An operator with nothing behind it changes nothing, so "a and" is just a.
        if (!right.isEmpty())
            left = isOr ? BooleanExpr::makeOr(std::move(left), std::move(right))
                        : BooleanExpr::makeAnd(std::move(left), std::move(right));
    }
    return left;
}

BooleanExpr BooleanParser::parsePrefix()
{
    using K = BoolToken::Kind;
    // These have no left operand here, as in "or a" or the second "or" of "a or or b", and are
    // skipped.
    while (pos < tokens.size() && (tokens[pos].kind == K::colonAnd || tokens[pos].kind == K::or_))
        ++pos;
    if (pos >= tokens.size())
        return {};
    const BoolToken& token = tokens[pos];
    switch (token.kind) {
    case K::word:
        ++pos;
        return BooleanExpr::makeWord(*token.word);
    case K::command:
        ++pos;
        return BooleanExpr::makeCommand(token.command);
    case K::not_: {
        ++pos;
        if (nesting >= maxNesting)
            return {};
        ++nesting;
        // Strength 3 is above every operator, so NOT takes just the next operand: "NOT a b" is
        // ((not a) and b).
        BooleanExpr operand = parseExpr(3);
        --nesting;
        // An empty expression accepts everything, so negating one would reject every name; a NOT
        // without an operand vanishes instead.
        return operand.isEmpty() ? BooleanExpr() : BooleanExpr::makeNot(std::move(operand));
    }
    case K::lparen: {
        ++pos;
        if (nesting >= maxNesting)
            return {};
        ++nesting;
        // Strength 0 lets every operator join again inside the parentheses, whatever surrounds
        // them.
        BooleanExpr inner = parseExpr(0);
        --nesting;
        // The closing parenthesis is optional, so "(a or b" reads like "(a or b)".
        if (pos < tokens.size() && tokens[pos].kind == K::rparen)
            ++pos;
        return inner;
    }
    // Nothing is consumed here; parseExpr's loop moves on. In "a and and b" the first "and" gets
    // an empty right side, and the second then joins a and b.
    case K::and_:
    case K::rparen:
    case K::colonAnd:
    case K::or_:
        break;
    }
    return {};
}

BooleanExpr
BooleanExpr::parseUnified(const SentenceComponents& parts,
                          const std::function<bool(const SentenceComponent&)>& isRecognised,
                          const std::function<std::optional<int>(const SentenceComponent&)>& commandForPart)
{
    BooleanParser parser{BooleanParser::tokenizeUnified(parts, isRecognised, commandForPart), 0};
    return parser.parseExpr(0);
}

// MARK: Evaluation

bool BooleanExpr::matches(std::string_view name, const EvalContext& ctx) const
{
    switch (kind()) {
    case Kind::word:
        return node_->word->matches(name, ctx);
    case Kind::command:
        // Without an evaluator a command counts as true, which a NOT above it turns into false.
        return ctx.evaluateCommand ? ctx.evaluateCommand(node_->command) : true;
    case Kind::and_:
        return node_->left.matches(name, ctx) && node_->right.matches(name, ctx);
    case Kind::or_:
        return node_->left.matches(name, ctx) || node_->right.matches(name, ctx);
    case Kind::not_:
        return !node_->left.matches(name, ctx);
    case Kind::empty:
        return true;
    }
    return true;
}

BooleanExpr BooleanExpr::collapsedForExact() const
{
    switch (kind()) {
    case Kind::and_: {
        // The operands are collapsed first, so longer chains join step by step: ((a and b) and c)
        // becomes ("a b" and c), then "a b c". A command or NOT in between stops this, and the
        // joined word has no asterisk.
        BooleanExpr l = node_->left.collapsedForExact();
        BooleanExpr r = node_->right.collapsedForExact();
        if (l.kind() == Kind::word && r.kind() == Kind::word)
            return makeWord(BooleanWord(l.word().textLowered + " " + r.word().textLowered,
                                        l.word().textOriginalCase + " " + r.word().textOriginalCase,
                                        Wildcard::none));
        return makeAnd(std::move(l), std::move(r));
    }
    case Kind::or_:
        return makeOr(node_->left.collapsedForExact(), node_->right.collapsedForExact());
    case Kind::not_:
        return makeNot(node_->left.collapsedForExact());
    case Kind::word:
    case Kind::command:
    case Kind::empty:
        break;
    }
    return *this;
}

// MARK: Structure questions

std::set<int> BooleanExpr::commandLeafIndices() const
{
    switch (kind()) {
    case Kind::command:
        return {node_->command};
    case Kind::and_:
    case Kind::or_: {
        std::set<int> s = node_->left.commandLeafIndices();
        // merge leaves indices that s already holds behind, so each index is returned once.
        s.merge(node_->right.commandLeafIndices());
        return s;
    }
    case Kind::not_:
        return node_->left.commandLeafIndices();
    case Kind::word:
    case Kind::empty:
        break;
    }
    return {};
}

bool BooleanExpr::anyCommandLeafIn(const std::set<int>* in) const
{
    switch (kind()) {
    case Kind::command:
        // A null set means that any command counts.
        return !in || in->count(node_->command) > 0;
    case Kind::and_:
    case Kind::or_:
        return node_->left.anyCommandLeafIn(in) || node_->right.anyCommandLeafIn(in);
    case Kind::not_:
        return node_->left.anyCommandLeafIn(in);
    case Kind::word:
    case Kind::empty:
        break;
    }
    return false;
}

namespace {

// Finds a leaf that some "or" makes optional, so that its verdict alone cannot rule an item out.
// Below an "or" the whole subtree counts, hence hasLeaf takes over there. For ((a or cmd0) and
// cmd1) a search for 0 gives true and one for 1 gives false.
bool underOr(const BooleanExpr& e, const std::function<bool(const BooleanExpr&)>& hasLeaf)
{
    using Kind = BooleanExpr::Kind;
    switch (e.kind()) {
    case Kind::or_:
        return hasLeaf(e.left()) || hasLeaf(e.right());
    case Kind::and_:
        return underOr(e.left(), hasLeaf) || underOr(e.right(), hasLeaf);
    case Kind::not_:
        return underOr(e.inner(), hasLeaf);
    case Kind::word:
    case Kind::command:
    case Kind::empty:
        break;
    }
    return false;
}

} // namespace

bool BooleanExpr::hasCommandUnderOr() const
{
    return underOr(*this, [](const BooleanExpr& e) { return e.anyCommandLeafIn(nullptr); });
}

bool BooleanExpr::hasCommandLeafUnderOr(const std::set<int>& in) const
{
    return underOr(*this, [&in](const BooleanExpr& e) { return e.anyCommandLeafIn(&in); });
}

bool BooleanExpr::needsOpenUniverse(const std::set<int>& dataSourceLeaves) const
{
    switch (kind()) {
    // A name word can match any item, wherever it came from.
    case Kind::word:
        return true;
    case Kind::command:
        return dataSourceLeaves.count(node_->command) == 0;
    case Kind::and_:
    case Kind::or_:
        return node_->left.needsOpenUniverse(dataSourceLeaves) ||
               node_->right.needsOpenUniverse(dataSourceLeaves);
    // A negated data source accepts exactly the items it did not supply.
    case Kind::not_:
        return true;
    case Kind::empty:
        break;
    }
    return false;
}

// Every and, or and not gets its own parentheses, so the grouping the parser chose is visible: "a
// or b*" followed by command 3 behind the colon gives "((a or b*) and cmd3)".
std::string BooleanExpr::description() const
{
    switch (kind()) {
    case Kind::word: {
        std::string w = node_->word->textOriginalCase;
        if (node_->word->wildcard == Wildcard::prefix)
            w += "*";
        else if (node_->word->wildcard == Wildcard::suffix)
            w = "*" + w;
        return w;
    }
    case Kind::command:
        return "cmd" + std::to_string(node_->command);
    case Kind::and_:
        return "(" + node_->left.description() + " and " + node_->right.description() + ")";
    case Kind::or_:
        return "(" + node_->left.description() + " or " + node_->right.description() + ")";
    case Kind::not_:
        return "(not " + node_->left.description() + ")";
    case Kind::empty:
        break;
    }
    return "empty";
}

} // namespace tarnivo

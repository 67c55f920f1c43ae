#pragma once

#include "query/SentenceComponent.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

struct EvalContext;

// One name word of a boolean expression, with the compared forms computed once.
struct BooleanWord {
    std::string textLowered;
    std::string textOriginalCase;
    SentenceComponent::Wildcard wildcard = SentenceComponent::Wildcard::none;
    std::string textFoldedCI; // case, diacritics and width folded

    BooleanWord(std::string_view text, SentenceComponent::Wildcard wildcard);
    explicit BooleanWord(const SentenceComponent& token);
    BooleanWord(std::string textLowered, std::string textOriginalCase, SentenceComponent::Wildcard wildcard);

    bool matches(std::string_view name, const EvalContext& ctx) const;

  private:
    std::string textFoldedDW_; // diacritics and width folded, case kept
};

// What one evaluation of an expression compares with.
struct EvalContext {
    bool caseSensitive = false;
    bool wholeWords = false;
    bool exactName = false;
    bool diacriticInsensitive = false;
    // Cuts a text into its whole words.
    std::vector<std::string> (*splitWholeWords)(std::string_view) = nullptr;
    // The verdict of one command for the item being tested; empty when there is none.
    std::function<bool(int)> evaluateCommand;
    // Where the name holds an asterisk word, whether it stands where the query's asterisk words ask
    // (their own, stricter test of the whole name); empty: anywhere the word's own test finds it.
    std::function<bool(const BooleanWord&, std::string_view name)> placesWildcardWord;
};

struct BoolToken {
    enum class Kind { word, command, and_, colonAnd, or_, not_, lparen, rparen };
    Kind kind = Kind::and_;
    std::optional<BooleanWord> word;
    int command = -1;
};

// A boolean expression over name words and command indices: a tree of shared immutable nodes.
class BooleanExpr {
  public:
    enum class Kind { word, command, and_, or_, not_, empty };

    BooleanExpr() = default; // empty
    static BooleanExpr makeWord(BooleanWord word);
    static BooleanExpr makeCommand(int index);
    static BooleanExpr makeAnd(BooleanExpr left, BooleanExpr right);
    static BooleanExpr makeOr(BooleanExpr left, BooleanExpr right);
    static BooleanExpr makeNot(BooleanExpr inner);

    // The whole query's tokens (parentheses split); isRecognised: a command consumed the token;
    // commandForPart: the index of the command that stands for the token in the expression.
    static BooleanExpr
    parseUnified(const SentenceComponents& parts,
                 const std::function<bool(const SentenceComponent&)>& isRecognised,
                 const std::function<std::optional<int>(const SentenceComponent&)>& commandForPart);

    Kind kind() const;
    bool isEmpty() const { return kind() == Kind::empty; }
    const BooleanWord& word() const;  // kind word
    int commandIndex() const;         // kind command
    const BooleanExpr& left() const;  // kind and_, or_
    const BooleanExpr& right() const; // kind and_, or_
    const BooleanExpr& inner() const; // kind not_

    bool matches(std::string_view name, const EvalContext& ctx) const;

    // The form used when the whole name must match: adjacent and-ed words joined by one space.
    BooleanExpr collapsedForExact() const;

    std::set<int> commandLeafIndices() const;
    bool hasCommandUnderOr() const;
    bool hasCommandLeafUnderOr(const std::set<int>& in) const;
    bool hasDataSourceUnderOr(const std::set<int>& dataSourceLeaves) const
    {
        return hasCommandLeafUnderOr(dataSourceLeaves);
    }
    // Whether the expression can accept an item that none of the given data-source commands supplied.
    bool needsOpenUniverse(const std::set<int>& dataSourceLeaves) const;

    // A readable form, e.g. "((not a) and b)", for logs and tests.
    std::string description() const;

  private:
    struct Node;
    explicit BooleanExpr(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    static BooleanExpr makeBinary(Kind kind, BooleanExpr left, BooleanExpr right);
    bool anyCommandLeafIn(const std::set<int>* in) const;

    std::shared_ptr<const Node> node_;
};

// Precedence climbing over boolean tokens: colon-and 0, or 1, and 2 (also implicit), NOT tightest.
// Queries come from users and peers: the expression takes part of at most maxTokens tokens, and NOTs and
// parentheses nested deeper than maxNesting are dropped (their operands join the enclosing level), so that
// parsing and evaluating never recurse without bound.
struct BooleanParser {
    static constexpr std::size_t maxTokens = 1024;
    static constexpr int maxNesting = 64;

    std::vector<BoolToken> tokens;
    std::size_t pos = 0;
    int nesting = 0;

    static std::vector<BoolToken>
    tokenizeUnified(const SentenceComponents& parts,
                    const std::function<bool(const SentenceComponent&)>& isRecognised,
                    const std::function<std::optional<int>(const SentenceComponent&)>& commandForPart);

    BooleanExpr parseExpr(int minimumStrength);
    BooleanExpr parsePrefix();
};

} // namespace tarnivo

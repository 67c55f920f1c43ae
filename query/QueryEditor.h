#pragma once

#include "query/Command.h"
#include "query/QueryContainer.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// Changes a query by writing new query text and parsing it again: inserting and removing commands,
// replacing the words before the colon or the minus words, and writing edited commands back. Everything
// else of the text (words, operators, parentheses, quoted phrases, wildcards, unused command-area words)
// stays as typed. Parses use no location, no sound-alike codes and the context's preferences.
class QueryEditor {
  public:
    explicit QueryEditor(std::string_view query, const QueryParseContext& context = {});
    explicit QueryEditor(QueryContainer initial, const QueryParseContext& context = {});

    const QueryContainer& current() const { return current_; }
    const std::string& string() const { return current_.baseString(); }

    // Adds the command at the end of the command area; commands of its kind that are replaceable by it go.
    // With useExample, it and every command of its kind are written as their example text.
    void insert(const std::shared_ptr<Command>& command, bool useExample);
    // Removes the command (or, when it is not in the query, the commands of its kind replaceable by it),
    // and the operators and parentheses that are left dangling.
    void remove(const Command& command);
    // Replaces the words before the colon, keeping the minus words and the commands.
    void replaceSearchWords(std::string_view words);
    // Replaces the minus words ("old -tmp" gives "-old -tmp"), keeping the other words and the commands.
    void replaceNotWords(std::string_view text);

    // The query written back from its own commands, as they are now, and parsed again.
    static QueryContainer changedQuery(const QueryContainer& initial, const QueryParseContext& context = {});
    // The words before the colon without the minus words.
    static std::string searchWordsText(const QueryContainer& query);

  private:
    struct Tok {
        enum class Kind { word, op, lparen, rparen };
        Kind kind = Kind::word;
        std::string text; // word and op
    };
    using Commands = std::vector<std::shared_ptr<Command>>;

    static std::string serialize(const QueryContainer& from, const Commands& commands,
                                 const std::optional<std::string>& preColonOverride,
                                 const Command* exampleForCommand);
    static Commands removeCommand(const Command& command, const Commands& from);
    static std::string preColonText(const QueryContainer& from, bool dropMinusWords);
    static std::string wordToken(const SentenceComponent& token);
    static std::vector<Tok> collapseBooleans(std::vector<Tok> tokens);
    static bool isOpenBoundary(const Tok& token);
    static bool isCloseBoundary(const Tok& token);
    static std::string renderTokens(const std::vector<Tok>& tokens);
    static bool isSyntheticCommand(const Command& command);
    // A token of the query text as the editor's working token.
    static std::optional<Tok> structuralToken(const SentenceComponent& token);

    void parse(const std::string& text);

    QueryParseContext context_;
    QueryContainer current_;
};

} // namespace tarnivo

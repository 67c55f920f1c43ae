#pragma once

#include "query/BooleanExpr.h"
#include "query/Command.h"
#include "query/CommandRoles.h"
#include "query/LanguageParse.h"
#include "query/QuerySearchArguments.h"
#include "query/SearchLocation.h"
#include "query/SentenceComponent.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace tarnivo {

class DefaultsStore;

// Where a parse reads its preferences and volumes and how it recognises commands; empty members take
// the application's standard defaults, the shared volume model and the shared templates and factories.
struct QueryParseContext {
    const DefaultsStore* defaults = nullptr;
    std::function<CommandRecogniserResult(const SentenceComponents&)> makeCommands;
    std::shared_ptr<const VolumeModel> volumes;
};

// The parsed form of one query text. Built in one pass on the caller's thread, then read from any thread
// without locks: nothing in it changes after the constructor. Where to search and matching by sound are
// not part of it: a search binds them (SearchQuery). Its commands are shared objects, which is why each
// search works on copyCommandsFoundInQuery().
class QueryContainer {
  public:
    // The empty query.
    explicit QueryContainer(const QueryParseContext& context = {});
    explicit QueryContainer(std::string_view text, const QueryParseContext& context = {});

    // Equal when the texts are; nothing else is compared.
    bool operator==(const QueryContainer& other) const { return baseString_ == other.baseString_; }

    // The volumes the parse was given, else the shared model as it is now; commands judge by them.
    std::shared_ptr<const VolumeModel> volumes() const { return volumes_ ? volumes_ : VolumeModel::shared(); }
    const SentenceComponents& allWords() const { return allWords_; }
    const SentenceComponents& searchWordParts() const { return searchWordParts_; }
    bool includesORStatement() const { return includesORStatement_; }
    const SentenceComponents& wordsBeforeColon() const { return wordsBeforeColon_; }
    const std::vector<std::string>& searchWords() const { return searchWords_; }
    const std::vector<std::string>& searchWordsOriginalCase() const { return searchWordsOriginalCase_; }
    const std::vector<std::vector<std::string>>& orStringGroups() const { return orStringGroups_; }
    const std::vector<std::string>& searchWordsHighlightStrings() const
    {
        return searchWordsHighlightStrings_;
    }
    const SentenceComponents& invalidCommandAreaWords() const { return invalidCommandAreaWords_; }
    // The command area holds more words than a query may (BooleanParser::maxTokens): none of them was
    // read as a command, all are invalid words, and a search reports the query as invalid.
    bool commandAreaIsTooLong() const { return commandAreaIsTooLong_; }
    const SentenceComponents& booleanOperatorWords() const { return booleanOperatorWords_; }
    const SentenceComponents& structuralParenWords() const { return structuralParenWords_; }
    const std::optional<std::string>& shortcutKeywordName() const { return shortcutKeywordName_; }
    const QuerySearchArguments& querySearchArguments() const { return querySearchArguments_; }
    const SentenceComponents& searchWordsWithMinus() const { return searchWordsWithMinus_; }
    const SentenceComponents& searchWordsWithoutMinus() const { return searchWordsWithoutMinus_; }
    const std::vector<std::shared_ptr<Command>>& commandsFoundInQuery() const
    {
        return commandsFoundInQuery_;
    }
    const BooleanExpr& booleanExpr() const { return booleanExpr_; }
    const BooleanExpr& matchExpr() const { return matchExpr_; }
    bool matchIsCaseSensitive() const { return matchIsCaseSensitive_; }
    bool matchWholeWords() const { return matchWholeWords_; }
    bool matchExactName() const { return matchExactName_; }
    bool wantsDiacriticInsensitiveSearch() const { return wantsDiacriticInsensitiveSearch_; }
    // An application whose name is the whole query is found on any disk.
    bool showAppsFromAnywhere() const { return showAppsFromAnywhere_; }
    // The preferences the parse read have the same values in `defaults` now.
    bool preferencesHold(const DefaultsStore& defaults) const;
    const std::string& baseString() const { return baseString_; }
    const std::string& baseStringLowercase() const { return baseStringLowercase_; }
    // The command-area tokens the template matcher recognised, each once.
    const SentenceComponents& recognisedCommandAreaWords() const { return allRecoginsedParts_; }
    // The command-area tokens not recognised and not boolean operators.
    const SentenceComponents& unusedCommandAreaWords() const { return unusedCommandAreaWords_; }

    // MARK: Derived values

    const std::string& rawString() const { return baseString_; }
    const std::string& string() const { return baseStringLowercase_; }
    bool isEmpty() const { return searchWords_.empty() && commandsFoundInQuery_.empty(); }
    // The text begins with "/" after spaces and tabs: the window browses that path instead.
    bool isLiveDirectoryPrompt() const;
    bool isCaseSensitive() const { return matchIsCaseSensitive_; }
    bool wantsInvisibleItems() const { return holdsCommandWithRole(CommandRole::showInvisibleItems); }
    bool holdsCommandWithRole(CommandRole role) const { return commandWithRole(role) != nullptr; }
    // The first command of that role, or null.
    std::shared_ptr<Command> commandWithRole(CommandRole role) const;
    // The first command whose class is exactly T.
    template <typename T> std::shared_ptr<T> findCommand() const
    {
        for (const auto& c : commandsFoundInQuery_)
            if (const Command* command = c.get(); command && typeid(*command) == typeid(T))
                return std::static_pointer_cast<T>(c);
        return nullptr;
    }
    std::vector<std::shared_ptr<SearchDataSource>> suppliedDataSources() const;
    std::vector<std::shared_ptr<Command>> copyCommandsFoundInQuery() const;
    // The minus words without their "-", joined by spaces.
    std::string searchWordsWithMinusString() const;
    std::string debugDescription() const;

    // MARK: The boolean expression

    bool isWordBasedSearch() const;
    // Name words joined to the command area by an "or" written just before the colon.
    bool isORCommandSearch() const;
    bool hasWordFilter() const { return !booleanExpr_.isEmpty(); }
    std::set<int> commandTreeLeafIndices() const { return booleanExpr_.commandLeafIndices(); }
    std::set<int> dataSourceLeafIndices() const;
    static bool commandIsDataSourceLeaf(const Command& command) { return command.traits().bringsEngines; }
    bool commandIsHandledByBooleanTree(const Command& command, int index) const;
    bool booleanExprUsesCommandOr() const { return booleanExpr_.hasCommandUnderOr(); }
    bool booleanExprUsesDataSourceOr() const;
    bool booleanTreeNeedsOpenUniverse() const
    {
        return booleanExpr_.needsOpenUniverse(dataSourceLeafIndices());
    }

  private:
    void parse(const QueryParseContext& context);
    void computeQuerySearchArguments();

    std::shared_ptr<const VolumeModel> volumes_; // null: the shared model
    SentenceComponents allWords_;
    SentenceComponents searchWordParts_;
    bool includesORStatement_ = false;
    SentenceComponents wordsBeforeColon_;
    std::vector<std::string> searchWords_;
    std::vector<std::string> searchWordsOriginalCase_;
    std::vector<std::vector<std::string>> orStringGroups_;
    std::vector<std::string> searchWordsHighlightStrings_;
    SentenceComponents invalidCommandAreaWords_;
    SentenceComponents booleanOperatorWords_;
    SentenceComponents structuralParenWords_;
    std::optional<std::string> shortcutKeywordName_;
    QuerySearchArguments querySearchArguments_;
    SentenceComponents searchWordsWithMinus_;
    SentenceComponents searchWordsWithoutMinus_;
    std::vector<std::shared_ptr<Command>> commandsFoundInQuery_;
    BooleanExpr booleanExpr_;
    BooleanExpr matchExpr_;
    bool matchIsCaseSensitive_ = false;
    bool matchWholeWords_ = false;
    bool matchExactName_ = false;
    bool wantsDiacriticInsensitiveSearch_ = false;
    bool showAppsFromAnywhere_ = false;
    bool commandAreaIsTooLong_ = false;
    std::string baseString_;
    std::string baseStringLowercase_;
    SentenceComponents allRecoginsedParts_;
    SentenceComponents unusedCommandAreaWords_;
};

// The path a live directory prompt names: the text from its first "/" on, without the spaces and tabs
// before it; none when the text is no such prompt.
std::optional<std::string_view> liveDirectoryPromptPath(std::string_view text);

} // namespace tarnivo

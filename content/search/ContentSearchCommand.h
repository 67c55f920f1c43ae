#pragma once

#include "content/search/ContentFileActivity.h"
#include "content/search/ContentSearchType.h"
#include "query/Command.h"
#include "query/CommandFactory.h"
#include "query/CommandRoles.h"
#include "query/VariableParserResult.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnivo {

class ContentSearchCancellation;
class ScrivletXPC;

// The search words of a content text: split at every comma, trimmed, one outer quote pair dropped.
// Empty pieces between commas are left out; a piece of blanks becomes an empty word.
std::vector<std::string> searchWordParts(std::string_view text);
// Without one leading and one trailing double quote.
std::string dequote(std::string_view text);

// "content": finds files by the words inside them.
class ContentSearchCommand final : public CommandBase, public CommandWithRole, public ContentSearchingCommand {
  public:
    std::string wordsToSearchForString;
    std::string wordsToExcludeString;
    bool allWords = false;
    bool caseSensitive = false;
    bool wholeWord = false;
    bool searchBinaryFiles = false; // "all files": also files no importer reads, as raw text
    bool useOCR = false;
    bool wasExistingCommand = false;
    bool removeCommand = false;
    // The categories this command never searches, read from the settings when the command is made.
    const std::set<ContentSearchType> disabledContentTypes;

    // `extraction`: the client that reads document text for this command and its copies (the
    // application's one).
    ContentSearchCommand(const ContentSearchTypeSettings& settings, std::shared_ptr<ScrivletXPC> extraction);

    // The search words for one query, lower-cased unless the command or the query is case-sensitive.
    std::vector<std::string> searchWords(const QueryContainer& query) const;
    std::vector<std::string> excludeWords() const { return searchWordParts(wordsToExcludeString); }
    // The query text; the example form marks the search text with "**" on both sides.
    std::string commandToText(bool example) const;

    CommandRole commandRole() const override { return CommandRole::contentSearch; }
    std::vector<std::string> wordsToSearchFor() const override { return searchWordParts(wordsToSearchForString); }
    // The cancel word of the extraction channel; a failing read goes to the channel's error callback.
    bool isTextExtractionCancelPending() const override;
    std::string commandToString() const override { return commandToText(false); }
    std::string commandExample() const override { return commandToText(true); }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    // Another content command that has exclusion words exactly when this one does.
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::optional<AvailableHelpFileNames> helpFileName() const override
    {
        return AvailableHelpFileNames::textContent;
    }
    std::string debugDescription() const override { return commandToString(); }

    // The Activity window's item of this command's file reading, the search's own once the command
    // has read a file for it.
    ContentFileActivity& currentFileActivity(const SearchDataSourceDelegate* feedback);
    // The skips of the search that reports to `feedback` (its own when there is none).
    ContentSearchCancellation& currentCancellation(const SearchDataSourceDelegate* feedback);

    // The matcher's verdicts on a type identifier with an extension, worked out once per pair: a
    // search judges thousands of files of a few types. Kept per copy, which one thread uses at a time.
    struct FileKind {
        bool isArchive = false;
        std::optional<ContentSearchType> category;
        bool canImport = false;
    };
    std::unordered_map<std::string, FileKind> fileKinds;

    ScrivletXPC& extractionClient() const { return *extraction; }

  private:
    std::shared_ptr<ScrivletXPC> extraction;
    std::shared_ptr<ContentFileActivity> fileActivity;
    const SearchDataSourceDelegate* cancellationSearch = nullptr;
    std::shared_ptr<ContentSearchCancellation> cancellation;
    static std::set<ContentSearchType> disabledTypes(const ContentSearchTypeSettings& settings);
    // Where disabledContentTypes came from; copies read it afresh.
    const ContentSearchTypeSettings* settings;
};

class ContentSearchFactory final : public CommandFactory {
  public:
    // Its commands read document text through `extraction` and the categories searched from `contentTypes`.
    ContentSearchFactory(std::shared_ptr<ScrivletXPC> extraction,
                         std::shared_ptr<const ContentSearchTypeSettings> contentTypes)
        : extraction(std::move(extraction)), contentTypes(std::move(contentTypes))
    {
    }

    // The switches of the command, read in this order by contentSearchVariable.
    enum class Flag { wholeWords, allWords, allFiles, useOCR, caseSensitive };
    using Flags = std::vector<Flag>;

    std::vector<std::string> commandNames() const override { return {"textContent"}; }
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
    // A content command without words, as the Text Search panel starts one.
    std::shared_ptr<ContentSearchCommand> makeCommand() const;

    // ~contentSearchFlags: the switch phrases, each at most once and only in their fixed order.
    static std::optional<VariableParserResult> contentSearchVariable(SentenceComponentsView input);

  private:
    std::shared_ptr<ScrivletXPC> extraction;
    std::shared_ptr<const ContentSearchTypeSettings> contentTypes;
};

} // namespace tarnivo

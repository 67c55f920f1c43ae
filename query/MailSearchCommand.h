#pragma once

#include "core/Locked.h"
#include "protocol/SearchDataSource.h"
#include "query/Command.h"
#include "query/CommandFactory.h"
#include "query/SentenceComponent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo {

class DefaultsStore;

// Lists the message files of the user's mail folder (the "mailFolder" setting: Maildir, mbox or
// ".emlx" files) without opening any; the command's verdict reads each.
class MailSearchDataSource final : public SearchDataSource {
  public:
    static constexpr const char* mailFolderKey = "mailFolder";
    static constexpr const char* adviceShownKey = "shownFullDiskAccessAdvice_1";

    std::string debugDescription() const override { return "MailSearchDataSource"; }
    SearchResultSupplier type() const override { return SearchResultSupplier::MailSearchDataSource; }
    void search(const SearchQuery& query, SearchDataSourceDelegate& handler) override;
    // The listing asks its handler before each item.
    void searchShouldStop() override {}

    // The advice to choose a mail folder, shown on the main queue when a search finds none, until the
    // user asks not to see it again ("shownFullDiskAccessAdvice_1"). Inert until the program sets it.
    static void setNoMailAccessAlert(std::function<void()> alert);
    // The folder the setting names, when it can be listed and holds a visible item.
    static std::optional<std::string> mailFolder(const DefaultsStore& store);
};

// Finds mail messages holding all of its comma-separated words in their header values or text parts.
class MailSearchCommand final : public CommandBase {
  public:
    explicit MailSearchCommand(std::string content, std::string to = {}, std::string from = {});

    // Bound to the editor row (main thread); read by the verdicts on the filter queues.
    std::string content() const { return content_.value(); }
    void setContent(std::string content)
    {
        content_.access([&](auto& c) { c = std::move(content); });
    }
    // `content` cut at every comma, empty pieces dropped, the rest as they are (spaces included).
    std::vector<std::string> wordsToSearchFor() const;
    // The recipient and sender the query named; kept and copied, not yet read by the search.
    const std::string to, from;

    // The words' own double quotes are escaped, so that they read back as these words and nothing more.
    std::string commandToString() const override { return "mailsearch " + quotedPhrase(content()); }
    std::string commandExample() const override { return "mailsearch \"**" + escapedQuotes(content()) + "**\""; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    std::vector<std::shared_ptr<SearchDataSource>> suppliedDataSources() const override
    {
        return {std::make_shared<MailSearchDataSource>()};
    }
    bool isReplaceableWith(const Command& otherCmd) const override
    {
        return dynamic_cast<const MailSearchCommand*>(&otherCmd) != nullptr;
    }
    std::shared_ptr<Command> copy() const override
    {
        return std::make_shared<MailSearchCommand>(content(), to, from);
    }
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override
    {
        return AvailableHelpFileNames::mailSearch;
    }
    std::string debugDescription() const override { return commandToString(); }

  private:
    Locked<std::string> content_;
};

class MailSearchCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"mailSearch"}; }
    // The words come as the first value; "to" and "from" flags name the later values they take.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo

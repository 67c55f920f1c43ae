#include "query/MailSearchCommand.h"

#include "core/DefaultsStore.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "platform/fs/DirectoryIterator.h"
#include "protocol/SearchDataSourceDelegate.h"
#include "protocol/SearchResult.h"
#include "query/QueryContainer.h"
#include "query/SearchQuery.h"
#include "query/emlxParse.h"

#include <deque>
#include <filesystem>

namespace tarnivo {

namespace {

std::function<void()>& noMailAccessAlert()
{
    static std::function<void()> alert;
    return alert;
}

// Files that may hold mail: ".emlx" messages, Maildir messages (in "cur" and "new"), and mbox files,
// which have no extension or ".mbox", ".mbx" or ".eml". Mail programs' indexes and databases are not.
bool mayHoldMail(const std::string& folder, const std::string& name)
{
    if (name.ends_with(".emlx"))
        return true;
    const std::string parent = folder.substr(folder.rfind('/') + 1);
    if (parent == "cur" || parent == "new")
        return true;
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return true;
    const std::string extension = name.substr(dot + 1);
    return extension == "mbox" || extension == "mbx" || extension == "eml";
}

} // namespace

void MailSearchDataSource::setNoMailAccessAlert(std::function<void()> alert)
{
    noMailAccessAlert() = std::move(alert);
}

std::optional<std::string> MailSearchDataSource::mailFolder(const DefaultsStore& store)
{
    auto folder = store.string(mailFolderKey);
    if (!folder || folder->empty())
        return std::nullopt;
    while (folder->size() > 1 && folder->back() == '/')
        folder->pop_back();
    bool anyItem = false;
    DirectoryIterator().forEachEntry(*folder, [&](const DirectoryEntry& entry) {
        anyItem = anyItem || entry.name()[0] != '.';
    });
    if (!anyItem)
        return std::nullopt;
    return folder;
}

void MailSearchDataSource::search(const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    const auto command = query.parsed().findCommand<MailSearchCommand>();
    if (!command || command->wordsToSearchFor().empty())
        return;
    const DefaultsStore& store = DefaultsStore::standard();
    const auto folder = mailFolder(store);
    if (!folder) {
        LogFunc("Cannot find mail folder!");
        if (noMailAccessAlert() && !store.boolValue(adviceShownKey))
            MainQueue::post(noMailAccessAlert());
        return;
    }

    std::deque<std::string> folders{*folder};
    DirectoryIterator iterator;
    while (!folders.empty()) {
        const std::string current = std::move(folders.front());
        folders.pop_front();
        const auto listing = iterator.contentsOfDirectoryAtPath_galb(current);
        const bool isMaildir = std::any_of(listing.items.begin(), listing.items.end(),
                                           [](const auto& item) { return item.isDirectory && item.name == "cur"; });
        for (const auto& item : listing.items) {
            if (handler.shouldStop())
                return;
            if (item.name.starts_with("."))
                continue;
            if (item.isDirectory) {
                // Mail's own data, and messages still being delivered into a Maildir, are not entered.
                if (item.name != "MailData" && !(isMaildir && item.name == "tmp"))
                    folders.push_back(item.fullPath);
                continue;
            }
            if (!item.isRegularFile || !mayHoldMail(current, item.name))
                continue;
            handler.supplyIncreaseNumberOfFilesContentSearched(1);
            SearchResult result(SearchResultSupplier::MailSearchDataSource, item, std::nullopt, true);
            result.lastAccessDate = 0;
            result.tryCollectSummaryLines = true;
            handler.supplySearchResults({std::move(result)}, *this);
            handler.waitWhileBacklogged();
        }
    }
}

MailSearchCommand::MailSearchCommand(std::string content, std::string to, std::string from)
    : CommandBase({.stopsWordBasedSearches = true, .bringsEngines = true, .readsFiles = true}),
      to(std::move(to)), from(std::move(from)), content_(std::move(content))
{
}

std::vector<std::string> MailSearchCommand::wordsToSearchFor() const
{
    std::vector<std::string> words;
    const std::string text = content();
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = std::min(text.find(',', start), text.size());
        if (comma > start)
            words.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return words;
}

CommandApplyResult MailSearchCommand::commandImpApply(SearchResult& to, SearchDataSourceDelegate*,
                                                      const QueryContainer&)
{
    if (to.searchResultSuppliedBy != SearchResultSupplier::MailSearchDataSource)
        return CommandApplyResult::exclude;
    return emlxParse::fileContainsWords(to.path, wordsToSearchFor()) ? CommandApplyResult::accept
                                                                      : CommandApplyResult::exclude;
}

std::shared_ptr<CommandRowEditorView> MailSearchCommand::commandRowEditorView()
{
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::label("Mail message contains"),
        BoundCommandRow::textField(
            "", "", 200, 0, [this] { return content(); }, [this](std::string text) { setContent(std::move(text)); }),
    });
}

std::shared_ptr<Command> MailSearchCommandFactory::create(const std::string&, const CommandArgs& args,
                                                          const CommandFlags& flags) const
{
    const auto* words = firstSentenceComponent(args);
    if (!words)
        return nullptr;
    const auto valueAt = [&](std::size_t index) {
        const auto* value = index < args.size() ? std::any_cast<SentenceComponent>(&args[index]) : nullptr;
        return value ? value->textOriginalCase : std::string();
    };
    std::string to, from;
    if (flags.contains("to_from") && args.size() >= 3) {
        to = valueAt(1);
        from = valueAt(2);
    } else if (args.size() >= 2) {
        if (flags.contains("to"))
            to = valueAt(1);
        if (flags.contains("from"))
            from = valueAt(1);
    }
    return std::make_shared<MailSearchCommand>(words->textLowered, std::move(to), std::move(from));
}

} // namespace tarnivo

#pragma once

#include "query/Command.h"
#include "query/CommandFactory.h"
#include "query/CommandRowEditorView.h"
#include "query/SentenceComponent.h"

#include "core/ChangeObservers.h"
#include "core/Locked.h"

#include <any>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarnivo {

// What the metadata-index commands share: the text the user gave, edited by the row editor on the main
// thread and read by the command's engine on its own thread.
class SpotlightContentCommand : public CommandBase {
  public:
    std::string content() const { return content_.value(); }
    // Tells the observers (main thread only).
    void setContent(std::string content);
    ChangeObservers& contentObservers() { return observers; }

    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return commandToString(); }

  protected:
    // The editor row: a label and one text field bound to the content.
    struct RowLayout {
        const char* label;
        const char* placeholder;
        double width;
        double minimumWidth;
    };
    std::shared_ptr<CommandRowEditorView> contentRow(const RowLayout& layout);

    SpotlightContentCommand(std::string content, CommandTraits traits)
        : CommandBase(traits), content_(std::move(content))
    {
    }

  private:
    Locked<std::string> content_;
    ChangeObservers observers;
};

// The shape of the three metadata-index commands: each brings one engine of its own, made when its
// search first asks, writes itself as `<text> "<content>"`, stops word-based searches and is replaced by
// another of its kind. `Derived` names its command word `text` and lays out its row in `row`.
template <class Derived, class DataSource> class SpotlightEngineCommand : public SpotlightContentCommand {
  public:
    std::string commandToString() const override
    {
        return std::string(Derived::text) + " " + quotedPhrase(content());
    }
    std::string commandExample() const override
    {
        return std::string(Derived::text) + " \"**" + escapedQuotes(content()) + "**\"";
    }
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override { return contentRow(Derived::row); }
    std::vector<std::shared_ptr<SearchDataSource>> suppliedDataSources() const override
    {
        std::call_once(dataSourceMade, [this] { dataSource = std::make_shared<DataSource>(); });
        return {dataSource};
    }
    bool isReplaceableWith(const Command& otherCmd) const override
    {
        return dynamic_cast<const Derived*>(&otherCmd) != nullptr;
    }
    std::shared_ptr<Command> copy() const override { return std::make_shared<Derived>(content()); }

  protected:
    explicit SpotlightEngineCommand(std::string content)
        : SpotlightContentCommand(std::move(content), {.stopsWordBasedSearches = true, .bringsEngines = true})
    {
    }

  private:
    mutable std::once_flag dataSourceMade;
    mutable std::shared_ptr<DataSource> dataSource;
};

// Makes `CommandType` from the first value, a SentenceComponent: its text as typed when the command
// `keepsCase`, else lowered; nothing without such a value. Flags are not read.
template <class CommandType> class SpotlightEngineCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {CommandType::commandName}; }
    std::shared_ptr<Command> create(const std::string&, const CommandArgs& args,
                                    const CommandFlags&) const override
    {
        const auto* component = firstSentenceComponent(args);
        if (!component)
            return nullptr;
        return std::make_shared<CommandType>(CommandType::keepsCase ? component->textOriginalCase
                                                                    : component->textLowered);
    }
};

} // namespace tarnivo

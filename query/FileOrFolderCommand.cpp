#include "query/FileOrFolderCommand.h"

#include "protocol/SearchResult.h"

namespace tarnivo {

namespace {

enum class FileOrFolderType { file, folder };

class FileOrFolderCommand final : public CommandBase {
  public:
    explicit FileOrFolderCommand(FileOrFolderType type)
        : CommandBase({.supportsBooleanCombination = true}), type(type)
    {
    }

    // Bound to the editor row.
    FileOrFolderType type;

    std::string commandToString() const override
    {
        return type == FileOrFolderType::folder ? "is folder" : "is file";
    }
    std::string commandExample() const override { return "is **folder**"; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate*, const QueryContainer&) override
    {
        if (!to.isDirectory)
            return type == FileOrFolderType::file ? CommandApplyResult::accept : CommandApplyResult::exclude;
        if (to.path.ends_with(".app"))
            return CommandApplyResult::exclude;
        return type == FileOrFolderType::folder ? CommandApplyResult::accept : CommandApplyResult::exclude;
    }
    bool isReplaceableWith(const Command& otherCmd) const override
    {
        return dynamic_cast<const FileOrFolderCommand*>(&otherCmd) != nullptr;
    }
    std::shared_ptr<Command> copy() const override { return std::make_shared<FileOrFolderCommand>(type); }
    std::optional<AvailableHelpFileNames> helpFileName() const override { return std::nullopt; }
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override
    {
        return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
            BoundCommandRow::choice(
                "", {"is file", "is folder"}, 0, [this] { return std::int64_t(type); },
                [this](std::int64_t index) { type = FileOrFolderType(index); }),
        });
    }
    std::string debugDescription() const override { return commandToString(); }
};

} // namespace

std::shared_ptr<Command> FileOrFolderCommandFactry::create(const std::string& commandName, const CommandArgs&,
                                                           const CommandFlags&) const
{
    if (commandName == "isFile")
        return std::make_shared<FileOrFolderCommand>(FileOrFolderType::file);
    if (commandName == "isFolder")
        return std::make_shared<FileOrFolderCommand>(FileOrFolderType::folder);
    return nullptr;
}

} // namespace tarnivo

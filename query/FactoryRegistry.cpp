/*
 * Builds the list of command factories in a fixed order. Most entries are factories of their own
 * type; the four made by pending() hold the place of a factory through its name and the commands
 * it stands for. Each call makes new factory objects, so two lists do not share theirs.
 */
#include "query/FactoryRegistry.h"

#include "query/CaseSensitive.h"
#include "query/DateCommandCreator.h"
#include "query/ExactNameCommand.h"
#include "query/ExcludeFolderCommand.h"
#include "query/ExtensionCommand.h"
#include "query/FileOrFolderCommand.h"
#include "query/ImageVisionCommand.h"
#include "query/InsideCommand.h"
#include "query/KnownDirectoriesCommand.h"
#include "query/LabelCommand.h"
#include "query/LengthCommand.h"
#include "query/LockedCommand.h"
#include "query/MailSearchCommand.h"
#include "query/MaxDepth.h"
#include "query/PendingCommandFactory.h"
#include "query/RegexCommand.h"
#include "query/ScriptCommand.h"
#include "query/ShowAllFiles.h"
#include "query/ShowAppsCommand.h"
#include "query/ShowInvisibleItems.h"
#include "query/SizeCommand.h"
#include "query/UTICommand.h"
#include "query/WholeWords.h"

namespace tarnivo {

namespace {

// The first argument names the factory, the second its commands, such as
// "SpotlightAuthorSearchFactory" with "author". The base-class return type hides the placeholder's
// own type from the list.
std::shared_ptr<const CommandFactory> pending(std::string name, std::vector<std::string> commandNames)
{
    return std::make_shared<PendingCommandFactory>(std::move(name), std::move(commandNames));
}

} // namespace

// A factory that is built replaces its pending() line here, in place, keeping the order.
// Factories of libraries that build on tarnivo_query replace theirs with LanguageParse::registerFactory.
FactoryList builtInFactories()
{
    // The order is not alphabetical: ExtensionCommandFactory stands before
    // ExactNameCommandFactory, so sorting the entries would change it. There are 27 entries, 23
    // built and 4 pending. Replacing a pending() line keeps that number, while adding or removing
    // an entry makes the count given in the header out of date.
    return {
        std::make_shared<CaseSensitiveFactory>(),
        pending("ContentSearchFactory", {"textContent"}),
        std::make_shared<DateCommandCreator>(),
        std::make_shared<ExcludeFolderFactory>(),
        std::make_shared<ExtensionCommandFactory>(),
        std::make_shared<ExactNameCommandFactory>(),
        std::make_shared<FileOrFolderCommandFactry>(),
        std::make_shared<ImageVisionFactory>(),
        std::make_shared<InsideCommandFactory>(),
        std::make_shared<KnownDirectoriesFactory>(),
        std::make_shared<LabelCommandFactory>(),
        std::make_shared<LockedCommandFactory>(),
        std::make_shared<NameLengthCommandFactory>(),
        std::make_shared<MailSearchCommandFactory>(),
        std::make_shared<PathLengthCommandFactory>(),
        std::make_shared<MaxDepthFactory>(),
        std::make_shared<RegexCommandFactory>(),
        std::make_shared<ScriptCommandFactory>(),
        std::make_shared<SizeCommandFactory>(),
        std::make_shared<ShowAppsCommandFactory>(),
        std::make_shared<ShowAllFilesFactory>(),
        std::make_shared<ShowInvisibleItemsFactory>(),
        pending("SpotlightMetadataSearchCommandFactory", {"spotlightMetadata"}),
        pending("SpotlightAuthorSearchFactory", {"author"}),
        pending("SpotlightUserQueryCommandFactory", {"spotlightUserQuery"}),
        std::make_shared<UTICommandFactory>(),
        std::make_shared<WholeWordsFactory>(),
    };
}

} // namespace tarnivo

#include "query/FactoryRegistry.h"

#include "query/CaseSensitive.h"
#include "query/DateCommandCreator.h"
#include "query/ExactNameCommand.h"
#include "query/ExtensionCommand.h"
#include "query/LengthCommand.h"
#include "query/MaxDepth.h"
#include "query/PendingCommandFactory.h"
#include "query/ShowAllFiles.h"
#include "query/SizeCommand.h"
#include "query/WholeWords.h"

namespace tarnivo {

namespace {

std::shared_ptr<const CommandFactory> pending(std::string name, std::vector<std::string> commandNames)
{
    return std::make_shared<PendingCommandFactory>(std::move(name), std::move(commandNames));
}

} // namespace

// A factory that is built replaces its pending() line here, in place, keeping the order.
// Factories of libraries that build on tarnivo_query replace theirs with LanguageParse::registerFactory.
FactoryList builtInFactories()
{
    return {
        std::make_shared<CaseSensitiveFactory>(),
        pending("ContentSearchFactory", {"textContent"}),
        std::make_shared<DateCommandCreator>(),
        pending("ExcludeFolderFactory", {"excludingFolder"}),
        std::make_shared<ExtensionCommandFactory>(),
        std::make_shared<ExactNameCommandFactory>(),
        pending("FileOrFolderCommandFactry", {"isFile", "isFolder"}),
        pending("ImageVisionFactory", {"ImageVision", "ImageVisionAllItems"}),
        pending("InsideCommandFactory", {"inside"}),
        pending("KnownDirectoriesFactory", {"remembered", "rememberedShallow"}),
        pending("LabelCommandFactory", {"label", "labelExcluding"}),
        pending("LockedCommandFactory", {"locked", "lockedExcluding"}),
        std::make_shared<NameLengthCommandFactory>(),
        pending("MailSearchCommandFactory", {"mailSearch"}),
        std::make_shared<PathLengthCommandFactory>(),
        std::make_shared<MaxDepthFactory>(),
        pending("RegexCommandFactory", {"regex", "regexNot"}),
        pending("ScriptCommandFactory", {"scriptCommand"}),
        std::make_shared<SizeCommandFactory>(),
        pending("ShowAppsCommandFactory", {"listGames", "listApps"}),
        std::make_shared<ShowAllFilesFactory>(),
        pending("ShowInvisibleItemsFactory", {"showInvisibleItems"}),
        pending("SpotlightMetadataSearchCommandFactory", {"spotlightMetadata"}),
        pending("SpotlightAuthorSearchFactory", {"author"}),
        pending("SpotlightUserQueryCommandFactory", {"spotlightUserQuery"}),
        pending("UTICommandFactory", {"uti"}),
        std::make_shared<WholeWordsFactory>(),
    };
}

} // namespace tarnivo

/*
 * Registers two engines as makers in search engine slots and three commands as factories with the
 * language parser.
 */
#include "search/metadata/SpotlightEngines.h"

#include "protocol/SearchEngineRegistry.h"
#include "search/metadata/SpotlightAuthorSearch.h"
#include "search/metadata/SpotlightContentSearch.h"
#include "search/metadata/SpotlightFileSearch.h"
#include "search/metadata/SpotlightMetadataSearch.h"
#include "search/metadata/SpotlightUserQueryCommand.h"

#include "query/LanguageParse.h"

namespace tarnivo {

void SpotlightEngines::registerAll()
{
    // A maker builds a fresh engine per call, which matters because an engine that was told to
    // stop keeps its stopped flag.
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::spotlightFile,
                                         [] { return std::make_shared<SpotlightFileSearch>(); });
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::spotlightContent,
                                         [] { return std::make_shared<SpotlightContentSearch>(); });
    // The metadata command hands out its own engine through suppliedDataSources, so that engine
    // takes no slot here.
    LanguageParse::registerFactory(std::make_shared<SpotlightMetadataSearchCommandFactory>());
    LanguageParse::registerFactory(std::make_shared<SpotlightAuthorSearchFactory>());
    LanguageParse::registerFactory(std::make_shared<SpotlightUserQueryCommandFactory>());
}

} // namespace tarnivo

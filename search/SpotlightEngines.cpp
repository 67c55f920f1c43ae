/*
 * Makes the metadata-index searches available: one engine goes into a registry slot, three command
 * factories go to the query parser.
 */
#include "search/SpotlightEngines.h"

#include "search/SearchEngineRegistry.h"
#include "search/SpotlightAuthorSearch.h"
#include "search/SpotlightFileSearch.h"
#include "search/SpotlightMetadataSearch.h"
#include "search/SpotlightUserQueryCommand.h"

#include "query/LanguageParse.h"

namespace tarnivo {

void SpotlightEngines::registerAll()
{
    // The slot holds a function, so each call makes a fresh engine; the factories below are single
    // shared instances.
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::spotlightFile,
                                         [] { return std::make_shared<SpotlightFileSearch>(); });
    LanguageParse::registerFactory(std::make_shared<SpotlightMetadataSearchCommandFactory>());
    LanguageParse::registerFactory(std::make_shared<SpotlightAuthorSearchFactory>());
    LanguageParse::registerFactory(std::make_shared<SpotlightUserQueryCommandFactory>());
}

} // namespace tarnivo

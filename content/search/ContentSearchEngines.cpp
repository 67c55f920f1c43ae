/*
 * Connects content search to the query language: one call gives LanguageParse the command factory
 * and the parser for its flags variable, then lets ArchiveBrowsers register its own readers.
 */
#include "content/search/ContentSearchEngines.h"

#include "content/search/ArchiveBrowsers.h"
#include "content/search/ContentSearchCommand.h"
#include "query/LanguageParse.h"

namespace tarnivo {

void ContentSearchEngines::registerAll(std::shared_ptr<ScrivletXPC> extraction,
                                       std::shared_ptr<const ContentSearchTypeSettings> contentTypes)
{
    LanguageParse::registerFactory(
        std::make_shared<ContentSearchFactory>(std::move(extraction), std::move(contentTypes)));
    LanguageParse::registerVariableParser("~contentSearchFlags", ContentSearchFactory::contentSearchVariable);
    ArchiveBrowsers::registerAll();
}

} // namespace tarnivo

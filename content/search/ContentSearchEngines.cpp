#include "content/search/ContentSearchEngines.h"

#include "content/search/ArchiveBrowsers.h"
#include "content/search/ContentSearchCommand.h"
#include "query/LanguageParse.h"

namespace tarnivo {

void ContentSearchEngines::registerAll()
{
    LanguageParse::registerFactory(std::make_shared<ContentSearchFactory>());
    LanguageParse::registerVariableParser("~contentSearchFlags", ContentSearchFactory::contentSearchVariable);
    ArchiveBrowsers::registerAll();
}

} // namespace tarnivo

#include "content/search/ContentSearchEngines.h"

#include "content/search/ArchiveBrowsers.h"
#include "content/search/ContentSearchCommand.h"
#include "content/HTMLReader.h"
#include "query/LanguageParse.h"
#include "query/emlxParse.h"

namespace tarnivo {

void ContentSearchEngines::registerAll(std::shared_ptr<ScrivletXPC> extraction)
{
    LanguageParse::registerFactory(std::make_shared<ContentSearchFactory>(std::move(extraction)));
    LanguageParse::registerVariableParser("~contentSearchFlags", ContentSearchFactory::contentSearchVariable);
    ArchiveBrowsers::registerAll();
    emlxParse::setHTMLText([](std::string_view html) {
        return HTMLReader::text({reinterpret_cast<const std::uint8_t*>(html.data()), html.size()});
    });
}

} // namespace tarnivo

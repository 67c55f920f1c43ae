#pragma once

#include <memory>

namespace tarnivo {

class ContentSearchTypeSettings;
class ScrivletXPC;

// Registers the "content" command's factory, its "~contentSearchFlags" variable parser and the
// archive readers that browsing uses. The commands read document text through `extraction` and the
// categories searched from `contentTypes`.
namespace ContentSearchEngines {
void registerAll(std::shared_ptr<ScrivletXPC> extraction,
                 std::shared_ptr<const ContentSearchTypeSettings> contentTypes);
} // namespace ContentSearchEngines

} // namespace tarnivo

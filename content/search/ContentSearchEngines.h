#pragma once

#include <memory>

namespace tarnivo {

class ScrivletXPC;

// Registers the "content" command's factory, its "~contentSearchFlags" variable parser and the
// archive readers that browsing uses. The commands read document text through `extraction`.
namespace ContentSearchEngines {
void registerAll(std::shared_ptr<ScrivletXPC> extraction);
} // namespace ContentSearchEngines

} // namespace tarnivo

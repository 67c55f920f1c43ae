#pragma once

namespace tarnivo {

// Registers the "content" command's factory, its "~contentSearchFlags" variable parser and the
// archive readers that browsing uses.
namespace ContentSearchEngines {
void registerAll();
} // namespace ContentSearchEngines

} // namespace tarnivo

#pragma once

namespace tarnivo {

// Registers the "content" command's factory and its "~contentSearchFlags" variable parser.
namespace ContentSearchEngines {
void registerAll();
} // namespace ContentSearchEngines

} // namespace tarnivo

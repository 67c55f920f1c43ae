#pragma once

namespace tarnivo {

// Start-up wiring of the metadata-index engines, before the first query is parsed or searched: the
// default file search joins the search manager's engines, and the "metadata", "spotlight" and "author"
// factories take their places in the command factory registry.
struct SpotlightEngines {
    static void registerAll();
};

} // namespace tarnivo
